// The state file of a standalone sandbox (orvanta-sandbox --state-file):
// {"inbound": the inbound world, "listings": the listings accepted feeds made,
// "tickets": the shelves and tickets of the maker's ticket service,
// "feeds": the feeds API's feeds, documents and id counters (FeedsService.cpp)},
// written whole after every change, so a workflow survives a restart.
#include "InboundWorld.h"
#include "SandboxState.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

void Sandbox::State::loadState() {
    if (stateFile.isEmpty()) return;
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly)) return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("sandbox: the state file %s cannot be read (%s); starting afresh", qPrintable(stateFile),
                 qPrintable(error.errorString()));
        return;
    }
    const QJsonObject root = document.object();
    inbound->load(root.value(QLatin1String("inbound")).toObject());
    loadTicketDesk(root.value(QLatin1String("tickets")).toObject());
    // A state file written before feeds were kept has none.
    loadFeeds(root.value(QLatin1String("feeds")).toObject());
    // The listings that feeds made carry "appearsAfterSearches" (FeedsService.cpp).
    for (const QJsonValue& v : root.value(QLatin1String("listings")).toArray()) {
        const QJsonObject listing = v.toObject();
        const QString sku = listing.value(QLatin1String("sku")).toString();
        listings.erase(std::remove_if(listings.begin(), listings.end(),
                                      [&](const QJsonObject& l) {
                                          return l.value(QLatin1String("sku")).toString() == sku &&
                                                 l.contains(QLatin1String("appearsAfterSearches"));
                                      }),
                       listings.end());
        listings.append(listing);
        // The FNSKUs a feed hands out count on from the kept ones ("X00SBX0003").
        const QString fnSku = listing.value(QLatin1String("fnSku")).toString();
        if (fnSku.startsWith(QLatin1String("X00SBX"))) serial = std::max(serial, fnSku.mid(6).toInt());
    }
}

void Sandbox::State::saveState() const {
    if (stateFile.isEmpty()) return;
    QJsonArray made;
    for (const QJsonObject& listing : listings) {
        if (listing.contains(QLatin1String("appearsAfterSearches"))) made.append(listing);
    }
    const QJsonObject root{{QStringLiteral("inbound"), inbound->save()},
                           {QStringLiteral("listings"), made},
                           {QStringLiteral("tickets"), saveTicketDesk()},
                           {QStringLiteral("feeds"), saveFeeds()}};
    QSaveFile file(stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("sandbox: the state file %s cannot be written", qPrintable(stateFile));
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) qWarning("sandbox: the state file %s cannot be written", qPrintable(stateFile));
}

void Sandbox::setStateFile(const QString& path) {
    std::lock_guard lock(d->mutex);
    d->stateFile = path;
    d->loadState();
}
