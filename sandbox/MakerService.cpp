// The maker's server: the token service and the usage upload.
//
//   GET  /OrvantaClientAPI/Token/ExchangeToken/   header refresh_token = authorisation code
//   GET  /OrvantaClientAPI/Token/RefreshToken/    header refresh_token = refresh token
//     200 {"access_token":"Atza|...","refresh_token":"Atzr|...","token_type":"bearer","expires_in":3600}
//     400 {"error":"invalid_request"|"invalid_grant","error_description":"..."}
//   POST /OrvantaClientAPI/APIUsage/usage/        body: the usage summary (JSON)
//     200 {"status":"OK"}; 400 {"error":"..."} for a body of another shape;
//     415 when Content-Type is not application/json
// Every request needs the api_key header equal to the configured key (else
// 401 {"error":"..."}) and the maker's conventions: Accept and Content-Type
// "application/json" (415 for another Content-Type), ov_os and ov_version
// present (else 400 {"error":"The <name> header is missing"}). A trailing "/"
// on the paths is optional.
#include "SandboxState.h"

using namespace SandboxText;

namespace {

bool checkConventions(Sandbox::State& s, const httplib::Request& req, httplib::Response& res) {
    QString expected;
    {
        std::lock_guard lock(s.mutex);
        expected = s.makerApiKey;
    }
    const QString sent = fromStd(req.get_header_value("api_key"));
    if (sent.isEmpty() || sent != expected) {
        answerJson(res, 401, {{"error", "The api_key header is missing or not valid"}});
        return false;
    }
    for (const char* name : {"Accept", "Content-Type", "ov_os", "ov_version"}) {
        if (req.get_header_value(name).empty()) {
            answerJson(res, 400, {{"error", QStringLiteral("The %1 header is missing").arg(QLatin1String(name))}});
            return false;
        }
    }
    if (fromStd(req.get_header_value("Accept")) != QLatin1String("application/json")) {
        answerJson(res, 400, {{"error", "The Accept header must be application/json"}});
        return false;
    }
    if (fromStd(req.get_header_value("Content-Type")).section(';', 0, 0).trimmed() != "application/json") {
        answerJson(res, 415, {{"error", "Content-Type must be application/json"}});
        return false;
    }
    return true;
}

QJsonObject tokenReply(const QString& access, const QString& refresh, int expiresIn) {
    return {{"access_token", access}, {"refresh_token", refresh}, {"token_type", "bearer"}, {"expires_in", expiresIn}};
}

void badGrant(httplib::Response& res, const QString& error, const QString& description) {
    answerJson(res, 400, {{"error", error}, {"error_description", description}});
}

// The usage summary: three texts and seven lists of texts, all present.
QString usageShapeError(const QJsonObject& body) {
    for (const char* key : {"MarketplaceId", "SellerId", "OrvantaKey"}) {
        if (!body.value(QLatin1String(key)).isString()) return QStringLiteral("%1 must be a text").arg(key);
    }
    for (const char* key :
         {"APINamesOK", "Failed400", "Failed403", "Failed404", "Failed429", "Failed500", "APINamesFailed"}) {
        const QJsonValue list = body.value(QLatin1String(key));
        if (!list.isArray()) return QStringLiteral("%1 must be a list of texts").arg(key);
        for (const QJsonValue& name : list.toArray()) {
            if (!name.isString()) return QStringLiteral("%1 must be a list of texts").arg(key);
        }
    }
    return {};
}

}  // namespace

void Sandbox::State::installMakerService() {
    serve(
        "GET", "/OrvantaClientAPI/Token/ExchangeToken/?", [this](const httplib::Request& req, httplib::Response& res) {
            if (!checkConventions(*this, req, res)) return;
            const QString code = fromStd(req.get_header_value("refresh_token"));
            if (code.isEmpty()) {
                badGrant(res, "invalid_request", "The refresh_token header with the authorization code is missing");
                return;
            }
            std::lock_guard lock(mutex);
            const auto found = codes.find(code);
            if (found == codes.end() || found->second.expiry <= Clock::instance().now()) {
                badGrant(res, "invalid_grant", "The authorization code is not valid, has expired or was already used");
                return;
            }
            const QString seller = found->second.sellerId;
            codes.erase(found);  // one use only
            const QString refresh = newRefreshToken(seller);
            const QString access = newAccessToken(accessTokenLifetime, seller);
            answerJson(res, 200, tokenReply(access, refresh, accessTokenLifetime));
        });

    serve("GET", "/OrvantaClientAPI/Token/RefreshToken/?", [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkConventions(*this, req, res)) return;
        const QString refresh = fromStd(req.get_header_value("refresh_token"));
        if (refresh.isEmpty()) {
            badGrant(res, "invalid_request", "The refresh_token header is missing");
            return;
        }
        std::lock_guard lock(mutex);
        const auto found = refreshTokens.find(refresh);
        if (found == refreshTokens.end()) {
            badGrant(res, "invalid_grant", "The refresh token is not valid or was revoked");
            return;
        }
        const QString access = newAccessToken(accessTokenLifetime, found->second);
        answerJson(res, 200, tokenReply(access, refresh, accessTokenLifetime));
    });

    serve("POST", "/OrvantaClientAPI/APIUsage/usage/?", [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkConventions(*this, req, res)) return;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            answerJson(res, 400, {{"error", "The body is not a JSON object"}});
            return;
        }
        const QString shapeError = usageShapeError(doc.object());
        if (!shapeError.isEmpty()) {
            answerJson(res, 400, {{"error", shapeError}});
            return;
        }
        {
            std::lock_guard lock(mutex);
            usageUploads.append(doc.object());
        }
        answerJson(res, 200, {{"status", "OK"}});
    });
}
