/*
 * Sends one token request to the maker's server and turns the outcome into a
 * GetAccessTokenResponse. GetAccessToken supplies the exchange path, and the code travels in a
 * header. Transport failures, statuses other than 200 and unreadable replies come back as a
 * response carrying an error, while an exception gives nullopt, so a caller has to check for both.
 */
#include "spapi/AuthToken.h"
#include "app/ExceptionDelegate.h"

#include "app/Utilities.h"
#include "spapi/json/ReplyModels.h"
#include "platform/Log.h"
#include "spapi/HttpReasonPhrase.h"
#include "spapi/MakerServer.h"

#include <exception>

QString TokenService::unreadableReplyText() {
    return QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
}

std::optional<GetAccessTokenResponse> TokenService::requestToken(const QString& path, const QString& token) {
    try {
        MakerServerRequest request;
        request.path = path;
        request.extraHeaders.append(HttpHeaders::value_type("refresh_token", token.toUtf8()));
        const HttpResponse reply = MakerServer::send(request);
        // Tested before the status, so that the caller gets the transport's own error text.
        if (reply.isTransportFailure()) {
            Log::write(reply.error);
            return GetAccessTokenResponse::withError(reply.error);
        }
        if (reply.status == 200) {
            const QString operation =
                ReplyModels::shared().operationAt(QStringLiteral("makerServer.json"), request.method, path);
            std::optional<GetAccessTokenResponse> parsed;
            // The body is parsed only if it passes the check for this operation; a refused body
            // and a failed parse both leave parsed empty and share one error text.
            if (ReplyModels::shared().reads(operation, reply.status, reply.body, path)) {
                parsed = GetAccessTokenResponse::fromJson(reply.body);
            }
            if (!parsed) return GetAccessTokenResponse::withError(unreadableReplyText());
            return parsed;
        }
        return GetAccessTokenResponse::withError(HttpReasonPhrase::forStatus(reply.status));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        return std::nullopt;
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
        return std::nullopt;
    }
}

std::optional<GetAccessTokenResponse> AuthToken::GetAccessToken(const QString& authorizationCode) {
    return TokenService::requestToken(QStringLiteral("/Token/ExchangeToken/"), authorizationCode);
}
