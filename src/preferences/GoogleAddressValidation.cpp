#include "preferences/GoogleAddressValidation.h"

#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "preferences/ShipFromSettings.h"
#include "spapi/json/ReplyModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kValidationTimeoutSeconds = 300;

// The service's error text ({"error": {"message": ...}}), if the body has one.
QString googleServiceMessage(const QByteArray& body) {
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
    return error.value(QLatin1String("message")).toString();
}

}  // namespace

QString GoogleAddressValidation::notConfigured() {
    return QStringLiteral("Address validation is not configured");
}

QByteArray GoogleAddressValidation::requestBody(const Address& address) {
    QJsonArray lines{address.addressLine1};
    if (!address.addressLine2.isEmpty()) lines.append(address.addressLine2);
    const QJsonObject postal{{QStringLiteral("addressLines"), lines},
                             {QStringLiteral("locality"), address.city},
                             {QStringLiteral("administrativeArea"), address.state},
                             {QStringLiteral("postalCode"), address.postalCode},
                             {QStringLiteral("regionCode"), address.countryCode}};
    const QJsonObject body{{QStringLiteral("address"), postal}, {QStringLiteral("enableUspsCass"), true}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

GoogleAddressValidation::Result GoogleAddressValidation::validate(const Address& address) {
    const ShipFromSettings settings;
    const QString key = settings.googleAddressValidationAPIKey();
    const QString base = settings.googleAddressValidationURL();
    const QUrl url(base + QStringLiteral("/v1:validateAddress"));
    if (key.isEmpty() || base.isEmpty() || !url.isValid() || !Http::isAllowedAddress(url)) {
        return Result{notConfigured(), {}};
    }
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = requestBody(address);
    request.timeoutSeconds = kValidationTimeoutSeconds;
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"Content-Length", QByteArray::number(request.body.size())},
                       {"X-Goog-Api-Key", key.toUtf8()}};
    const HttpResponse response =
        Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
    if (response.isTransportFailure()) {
        Log::write(QStringLiteral("Address validation failed: %1").arg(response.error));
    }
    return readReply(response);
}

GoogleAddressValidation::Result GoogleAddressValidation::readReply(const HttpResponse& response) {
    if (response.isTransportFailure()) return Result{response.error, {}};
    if (response.status != 200) {
        const QString message = googleServiceMessage(response.body);
        return Result{message.isEmpty() ? QStringLiteral("The service answered with status %1").arg(response.status)
                                        : QStringLiteral("The service answered with status %1: %2")
                                              .arg(response.status)
                                              .arg(message),
                      {}};
    }
    // Read by its model: a part it requires missing, null or of another
    // type (a component without its confirmation among them) is a check
    // that failed, never an address whose every part was confirmed.
    if (!ReplyModels::shared().reads(QStringLiteral("validateAddress"), response.status, response.body,
                                     QStringLiteral("Address validation"))) {
        return Result{QStringLiteral("The service sent a reply that could not be read"), {}};
    }
    const QJsonValue components = QJsonDocument::fromJson(response.body)
                                      .object()
                                      .value(QLatin1String("result"))
                                      .toObject()
                                      .value(QLatin1String("address"))
                                      .toObject()
                                      .value(QLatin1String("addressComponents"));
    if (!components.isArray()) return Result{QStringLiteral("The service sent a reply that could not be read"), {}};

    Result result;
    for (const QJsonValue& value : components.toArray()) {
        const QJsonObject component = value.toObject();
        const QJsonValue type = component.value(QLatin1String("componentType"));
        const QJsonValue text = component.value(QLatin1String("componentName")).toObject().value(QLatin1String("text"));
        const QJsonValue level = component.value(QLatin1String("confirmationLevel"));
        if (!type.isString() || !text.isString() || !level.isString()) continue;
        if (level.toString().compare(QLatin1String("CONFIRMED"), Qt::CaseInsensitive) == 0) continue;
        QString kind = type.toString();
        if (kind.startsWith(QLatin1String("administrative_area_level"))) kind = QStringLiteral("State");
        bool replaced = false;
        for (auto& entry : result.unconfirmed) {
            if (entry.first == kind) {
                entry.second = text.toString();
                replaced = true;
                break;
            }
        }
        if (!replaced) result.unconfirmed.append({kind, text.toString()});
    }
    return result;
}
