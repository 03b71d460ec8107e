/*
 * Turns a product code into an ASIN with one HTTP GET. asinForCode builds the address from the
 * packing settings and passes the answer to readReply, which does no network work itself and sorts
 * it into an ASIN, an empty Result or a failure text. An empty Result also comes back when the
 * address or key is not set up, so callers cannot tell that case from an unknown code.
 */
#include "boxpacking/KeepaProductLookup.h"

#include "app/Utilities.h"
#include "boxpacking/PackingSettings.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "spapi/json/ReplyModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kOperation = QStringLiteral("getKeepaProduct");

// The service's own error text ({"error": {"message": ..}}), if the body has one.
QString keepaMessage(const QByteArray& body) {
    // A body that is not JSON gives a null document, and each further step then gives an empty
    // object, so the result is an empty string and needs no error path.
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
    return error.value(QLatin1String("message")).toString();
}

}  // namespace

KeepaProductLookup::Result KeepaProductLookup::readReply(const HttpResponse& reply) {
    if (reply.isTransportFailure()) {
        Log::write(QStringLiteral("Keepa product lookup: %1").arg(reply.error));
        return Result{std::nullopt, QStringLiteral("Keepa cannot be reached: %1").arg(reply.error)};
    }
    if (reply.status < 200 || reply.status >= 300) {
        const QString message = keepaMessage(reply.body);
        Log::write(QStringLiteral("Keepa product lookup: status %1 %2").arg(reply.status).arg(message));
        return Result{std::nullopt, message.isEmpty()
                                        ? QStringLiteral("Keepa answered with status %1").arg(reply.status)
                                        : QStringLiteral("Keepa answered with status %1: %2").arg(reply.status).arg(message)};
    }
    if (!ReplyModels::shared().reads(kOperation, reply.status, reply.body, QStringLiteral("Keepa product lookup"))) {
        return Result{std::nullopt, QStringLiteral("Keepa sent a reply that could not be read")};
    }
    const QJsonArray products =
        QJsonDocument::fromJson(reply.body).object().value(QLatin1String("products")).toArray();
    if (products.isEmpty()) return Result{};
    const QString asin = products.first().toObject().value(QLatin1String("asin")).toString();
    static const QRegularExpression tenAlnum(QStringLiteral("^[A-Za-z0-9]{10}$"));
    // A missing asin reads as an empty string and fails here too, so it counts as an unknown code
    // and not as a failure.
    if (!tenAlnum.match(asin).hasMatch()) return Result{};
    return Result{asin, QString()};
}

KeepaProductLookup::Result KeepaProductLookup::asinForCode(const QString& code) {
    // Trailing slashes are cut so that the joined path has a single slash before "product".
    QString base = PackingSettings::keepaApiBaseUrl();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QUrl url(base + QStringLiteral("/product"));
    // Without an address or an access key there is no lookup to make (the
    // service refuses every call without a key).
    if (!url.isValid() || url.host().isEmpty() || PackingSettings::keepaAccessKey().isEmpty()) return Result{};
    QUrlQuery query;
    const auto encode = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // One arg call fills the three places in a single pass. With chained calls, an escape such as
    // %2B inside a value already inserted could be taken for the placeholder %2.
    query.setQuery(QStringLiteral("key=%1&domain=%2&code=%3")
                       .arg(encode(PackingSettings::keepaAccessKey()), encode(Utilities::getKeepaDomainID()), encode(code)));
    url.setQuery(query);
    const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([url] { return Http::get(url, {}, 60); });
    return readReply(reply);
}
