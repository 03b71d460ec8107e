/*
 * Trades a credential's refresh token for new tokens and writes them into the credential only
 * after the reply has arrived, names no error and carries an access token, so a failed renewal
 * leaves the old tokens in place.
 */
#include "spapi/RefreshToken.h"

#include "platform/Clock.h"

QString RefreshToken::generateErrorText() { return QStringLiteral("There is an error while generate Access Token"); }

std::optional<GetAccessTokenResponse> RefreshToken::GetAccessToken() {
    const QString token = credential ? credential->refresh_token : QString();
    return TokenService::requestToken(QStringLiteral("/Token/RefreshToken/"), token);
}

QString RefreshToken::Authenticate() {
    const std::optional<GetAccessTokenResponse> reply = GetAccessToken();
    if (!reply) return generateErrorText();
    if (reply->hasError()) return reply->errorText();
    if (reply->access_token.isEmpty()) return generateErrorText();
    if (credential) {
        credential->access_token = reply->access_token;
        credential->refresh_token = reply->refresh_token;
        // The lifetime is counted from the moment the reply is handled: an expires_in of 3600
        // gives an expiry one hour from now.
        credential->totenExpireDateUTC = Clock::instance().now().addSecs(reply->expires_in);
    }
    return QString();
}
