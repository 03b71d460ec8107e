#include "boxpacking/KeepaProductLookup.h"

#include "app/Utilities.h"
#include "boxpacking/PackingSettings.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

std::optional<QString> KeepaProductLookup::asinFromReply(const QByteArray& body) {
    if (body.isEmpty()) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonArray products = document.object().value(QStringLiteral("products")).toArray();
    if (products.isEmpty()) return std::nullopt;
    const QString asin = products.first().toObject().value(QStringLiteral("asin")).toString();
    static const QRegularExpression tenAlnum(QStringLiteral("^[A-Za-z0-9]{10}$"));
    if (!tenAlnum.match(asin).hasMatch()) return std::nullopt;
    return asin;
}

std::optional<QString> KeepaProductLookup::asinForCode(const QString& code) {
    QString base = PackingSettings::keepaApiBaseUrl();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QUrl url(base + QStringLiteral("/product"));
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    QUrlQuery query;
    const auto encode = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    query.setQuery(QStringLiteral("key=%1&domain=%2&code=%3")
                       .arg(encode(PackingSettings::keepaAccessKey()), encode(Utilities::getKeepaDomainID()), encode(code)));
    url.setQuery(query);
    const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([url] { return Http::get(url, {}, 60); });
    if (reply.status < 200 || reply.status >= 300) {
        Log::write(QStringLiteral("Keepa product lookup: status %1 %2").arg(reply.status).arg(reply.error));
        return std::nullopt;
    }
    return asinFromReply(reply.body);
}
