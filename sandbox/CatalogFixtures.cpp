// The catalog the sandbox starts with, read from the compiled-in
// sandbox/data/catalog.json (its format is described in sandbox/data/README.md).
// Every per-marketplace part of a fixture product is answered for the
// marketplace asked for.
#include "SandboxState.h"

#include <QFile>

// Q_INIT_RESOURCE must be used outside any namespace. orv_sandbox is a static
// library: registering the data explicitly keeps the linker from dropping it.
static void registerSandboxData() { Q_INIT_RESOURCE(sandbox_data); }

QString Sandbox::dataFolder() {
    static std::once_flag once;
    std::call_once(once, registerSandboxData);
    return QStringLiteral(":/sandbox/");
}

Sandbox::State::CatalogEntry Sandbox::State::entryOfProduct(const QJsonObject& product) {
    return {product.value(QLatin1String("item")).toObject(), true, product};
}

QList<Sandbox::State::CatalogEntry> Sandbox::State::catalogFixtures() {
    QFile file(dataFolder() + QStringLiteral("catalog.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the catalog fixture %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("sandbox: the catalog fixture is not JSON (%s at offset %d)", qPrintable(error.errorString()),
                 int(error.offset));
        return {};
    }
    QList<CatalogEntry> entries;
    for (const QJsonValue& product : doc.object().value(QLatin1String("products")).toArray()) {
        entries.append(entryOfProduct(product.toObject()));
    }
    return entries;
}

std::optional<Sandbox::State::CatalogEntry> Sandbox::State::findProduct(const QString& asin) const {
    std::lock_guard lock(mutex);
    for (const CatalogEntry& entry : catalog) {
        if (entry.asin().compare(asin, Qt::CaseInsensitive) == 0) return entry;
    }
    return std::nullopt;
}

QList<Sandbox::State::CatalogEntry> Sandbox::State::catalogCopy() const {
    std::lock_guard lock(mutex);
    return catalog;
}
