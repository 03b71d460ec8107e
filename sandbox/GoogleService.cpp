// Google's Address Validation API, as the ship-from form calls it:
//   POST /google/addressvalidation/v1:validateAddress
// Body (Google's published request shape): {"address": {"regionCode",
// "postalCode", "administrativeArea", "locality", "addressLines": [..]},
// "enableUspsCass": bool}. The API key comes in the X-Goog-Api-Key header or
// the `key` query parameter; it must be the sandbox's (Sandbox::googleApiKey()).
//
// Answers {"result": {"verdict", "address": {"formattedAddress",
// "postalAddress", "addressComponents": [{"componentName": {"text",
// "languageCode"}, "componentType", "confirmationLevel"}, ..],
// "missingComponentTypes"}, "uspsData" (US with CASS asked)}, "responseId"}.
// The components come from the address itself, in address order:
// street_number and route from the first line (a leading house number),
// subpremise from the second, locality, the administrative area,
// postal_code and country. Fixtures:
// - every component CONFIRMED: a complete address whose state (US, CA, MX,
//   AU) is a known code and whose postal code has the country's form;
// - a US, CA, MX or AU state that is no known code: two unconfirmed
//   administrative areas, administrative_area_level_2 ("<city> County") and
//   then administrative_area_level_1 (the state as sent), both
//   UNCONFIRMED_BUT_PLAUSIBLE;
// - a US or CA postal code of the wrong form: postal_code
//   UNCONFIRMED_AND_SUSPICIOUS;
// - errors in Google's shape {"error": {"code", "message", "status"}}: no key
//   403 PERMISSION_DENIED; another key 400 INVALID_ARGUMENT (API_KEY_INVALID);
//   a body that is not JSON, no address line, or a region code the service
//   does not cover (anything outside the list below) 400 INVALID_ARGUMENT.
#include "SandboxState.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

using namespace SandboxText;

namespace {

void googleError(httplib::Response& res, int code, const QString& status, const QString& message,
                 const QJsonArray& details = {}) {
    QJsonObject error{{"code", code}, {"message", message}, {"status", status}};
    if (!details.isEmpty()) error.insert("details", details);
    answerJson(res, code, QJsonObject{{"error", error}});
}

const QSet<QString>& coveredRegions() {
    static const QSet<QString> regions{"US", "PR", "CA", "MX", "GB", "DE", "ES", "FR", "IT", "NL", "AU", "AT",
                                       "BE", "CH", "DK", "FI", "IE", "NO", "PL", "PT", "SE", "NZ", "JP", "SG"};
    return regions;
}

// Known state and province codes of the regions whose codes the sandbox checks.
const QSet<QString>* knownStates(const QString& region) {
    static const QSet<QString> us{"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL",
                                  "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE",
                                  "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD",
                                  "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "PR"};
    static const QSet<QString> ca{"AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT"};
    static const QSet<QString> mx{"AGU", "BCN", "BCS", "CAM", "CHP", "CHH", "CMX", "COA", "COL", "DUR", "GUA",
                                  "GRO", "HID", "JAL", "MEX", "MIC", "MOR", "NAY", "NLE", "OAX", "PUE", "QUE",
                                  "ROO", "SLP", "SIN", "SON", "TAB", "TAM", "TLA", "VER", "YUC", "ZAC"};
    static const QSet<QString> au{"ACT", "NSW", "NT", "QLD", "SA", "TAS", "VIC", "WA"};
    if (region == QLatin1String("US")) return &us;
    if (region == QLatin1String("CA")) return &ca;
    if (region == QLatin1String("MX")) return &mx;
    if (region == QLatin1String("AU")) return &au;
    return nullptr;
}

bool postalCodeHasForm(const QString& region, const QString& postalCode) {
    static const QRegularExpression us(QStringLiteral("^[0-9]{5}(-[0-9]{4})?$"));
    static const QRegularExpression ca(QStringLiteral("^[A-Za-z][0-9][A-Za-z] ?[0-9][A-Za-z][0-9]$"));
    if (region == QLatin1String("US")) return us.match(postalCode).hasMatch();
    if (region == QLatin1String("CA")) return ca.match(postalCode).hasMatch();
    return true;
}

QJsonObject component(const QString& type, const QString& text, const char* level) {
    return {{"componentName", QJsonObject{{"text", text}, {"languageCode", "en"}}},
            {"componentType", type},
            {"confirmationLevel", QLatin1String(level)}};
}

QString responseIdFor(const QByteArray& body) {
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("%1-%2-4%3-8%4-%5")
        .arg(QString::fromLatin1(hash.mid(0, 8)), QString::fromLatin1(hash.mid(8, 4)),
             QString::fromLatin1(hash.mid(12, 3)), QString::fromLatin1(hash.mid(15, 3)),
             QString::fromLatin1(hash.mid(18, 12)));
}

}  // namespace

void Sandbox::State::installGoogleService() {
    serve("POST", "/google/addressvalidation/v1:validateAddress", [this](const httplib::Request& req,
                                                                        httplib::Response& res) {
        QString sentKey = fromStd(req.get_header_value("X-Goog-Api-Key"));
        if (sentKey.isEmpty()) {
            if (const auto raw = rawQueryValue(req.target, QStringLiteral("key"))) sentKey = decoded(*raw);
        }
        QString expected;
        {
            std::lock_guard lock(mutex);
            expected = googleApiKey;
        }
        if (sentKey.isEmpty()) {
            googleError(res, 403, "PERMISSION_DENIED",
                        "Method doesn't allow unregistered callers (callers without established identity). Please "
                        "use API Key or other form of API consumer identity to call this API.");
            return;
        }
        if (sentKey != expected) {
            googleError(res, 400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key.",
                        QJsonArray{QJsonObject{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                                               {"reason", "API_KEY_INVALID"},
                                               {"domain", "googleapis.com"}}});
            return;
        }

        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            googleError(res, 400, "INVALID_ARGUMENT", "Invalid JSON payload received.");
            return;
        }
        const QJsonObject body = document.object();
        const QJsonObject address = body.value("address").toObject();
        QStringList lines;
        for (const QJsonValue& line : address.value("addressLines").toArray()) {
            if (!line.toString().trimmed().isEmpty()) lines << line.toString().trimmed();
        }
        if (lines.isEmpty()) {
            googleError(res, 400, "INVALID_ARGUMENT", "Address lines are missing from the request.");
            return;
        }
        const QString region = text(address, "regionCode").trimmed().toUpper();
        if (!region.isEmpty() && !coveredRegions().contains(region)) {
            googleError(res, 400, "INVALID_ARGUMENT", QStringLiteral("Unsupported region code: %1.").arg(region));
            return;
        }
        const QString locality = text(address, "locality").trimmed();
        const QString state = text(address, "administrativeArea").trimmed();
        const QString postalCode = text(address, "postalCode").trimmed();

        QJsonArray components;
        QJsonArray missing;
        static const QRegularExpression houseNumber(QStringLiteral("^([0-9]+[A-Za-z]?)\\s+(.+)$"));
        const QRegularExpressionMatch street = houseNumber.match(lines.first());
        if (street.hasMatch()) {
            components.append(component("street_number", street.captured(1), "CONFIRMED"));
            components.append(component("route", street.captured(2), "CONFIRMED"));
        } else {
            components.append(component("route", lines.first(), "CONFIRMED"));
            missing.append("street_number");
        }
        if (lines.size() > 1) components.append(component("subpremise", lines.mid(1).join(", "), "CONFIRMED"));
        if (locality.isEmpty()) {
            missing.append("locality");
        } else {
            components.append(component("locality", locality, "CONFIRMED"));
        }
        if (state.isEmpty()) {
            if (knownStates(region)) missing.append("administrative_area_level_1");
        } else {
            const QSet<QString>* states = knownStates(region);
            if (!states || states->contains(state.toUpper())) {
                components.append(component("administrative_area_level_1", state, "CONFIRMED"));
            } else {
                const QString county = (locality.isEmpty() ? QStringLiteral("Unknown") : locality) +
                                       QStringLiteral(" County");
                components.append(component("administrative_area_level_2", county, "UNCONFIRMED_BUT_PLAUSIBLE"));
                components.append(component("administrative_area_level_1", state, "UNCONFIRMED_BUT_PLAUSIBLE"));
            }
        }
        if (postalCode.isEmpty()) {
            missing.append("postal_code");
        } else {
            components.append(component("postal_code", postalCode,
                                        postalCodeHasForm(region, postalCode) ? "CONFIRMED"
                                                                              : "UNCONFIRMED_AND_SUSPICIOUS"));
        }
        if (!region.isEmpty()) components.append(component("country", region, "CONFIRMED"));

        bool unconfirmed = false;
        for (const QJsonValue& c : components) {
            if (c.toObject().value("confirmationLevel").toString() != QLatin1String("CONFIRMED")) unconfirmed = true;
        }
        QStringList formatted = lines;
        QString cityLine = locality;
        if (!state.isEmpty()) cityLine += (cityLine.isEmpty() ? QString() : QStringLiteral(", ")) + state;
        if (!postalCode.isEmpty()) cityLine += (cityLine.isEmpty() ? QString() : QStringLiteral(" ")) + postalCode;
        if (!cityLine.isEmpty()) formatted << cityLine;
        if (!region.isEmpty()) formatted << region;

        QJsonObject postalAddress{{"addressLines", QJsonArray::fromStringList(lines)}};
        if (!region.isEmpty()) postalAddress.insert("regionCode", region);
        if (!postalCode.isEmpty()) postalAddress.insert("postalCode", postalCode);
        if (!state.isEmpty()) postalAddress.insert("administrativeArea", state);
        if (!locality.isEmpty()) postalAddress.insert("locality", locality);
        QJsonObject resultAddress{{"formattedAddress", formatted.join(", ")},
                                  {"postalAddress", postalAddress},
                                  {"addressComponents", components}};
        if (!missing.isEmpty()) resultAddress.insert("missingComponentTypes", missing);
        const bool complete = missing.isEmpty() && !unconfirmed;
        QJsonObject result{
            {"verdict", QJsonObject{{"inputGranularity", "PREMISE"},
                                    {"validationGranularity", complete ? "PREMISE" : "ROUTE"},
                                    {"geocodeGranularity", "PREMISE"},
                                    {"addressComplete", complete},
                                    {"hasUnconfirmedComponents", unconfirmed}}},
            {"address", resultAddress}};
        if (body.value("enableUspsCass").toBool() && (region == QLatin1String("US") || region == QLatin1String("PR"))) {
            result.insert("uspsData",
                          QJsonObject{{"standardizedAddress",
                                       QJsonObject{{"firstAddressLine", lines.first().toUpper()},
                                                   {"city", locality.toUpper()},
                                                   {"state", state.toUpper()},
                                                   {"zipCode", postalCode.left(5)}}}});
        }
        answerJson(res, 200,
                   QJsonObject{{"result", result}, {"responseId", responseIdFor(QByteArray::fromStdString(req.body))}});
    });
}
