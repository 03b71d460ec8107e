// Google's sign-in page and token service, as an installed application uses
// them (OAuth 2.0 for desktop apps: a loopback redirect, PKCE):
//
//   GET  /google/accounts/o/oauth2/v2/auth
//        query: client_id, redirect_uri (http://127.0.0.1:PORT/..., localhost or [::1]),
//        response_type=code, scope (space-separated; must hold
//        https://www.googleapis.com/auth/drive.file), state, code_challenge,
//        code_challenge_method (S256, or plain, as when it is left out)
//        -> 200 the consent page of the demo account, with an "Allow" link
//           (id="approve") and a "Cancel" link (id="deny");
//           400 an error page for an unknown client, a redirect that is not
//           loopback, another response type or a scope without Drive.
//   GET  /google/accounts/o/oauth2/v2/auth/approve?request=ID[&deny=1]
//        -> 302 to redirect_uri?state=..&code=..&scope=.. (a code for ten
//           minutes, for one exchange), or ?error=access_denied&state=..
//   POST /google/oauth2/token   (application/x-www-form-urlencoded)
//        grant_type=authorization_code: code, client_id, client_secret,
//          redirect_uri (as on the sign-in page), code_verifier (when the
//          sign-in carried a challenge)
//        grant_type=refresh_token: refresh_token, client_id, client_secret
//        -> 200 {"access_token","expires_in":3599,"refresh_token" (the first
//           exchange only),"scope","token_type":"Bearer","id_token"}
//           (the id token's payload carries the account's "email");
//           401 {"error":"invalid_client"}; 400 {"error":"invalid_grant" |
//           "redirect_uri_mismatch" | "unsupported_grant_type" |
//           "invalid_request", "error_description"}
//   POST /google/oauth2/revoke?token=..  (or token=.. in a form body)
//        -> 200 {}: the grant of that token ends, every token of it is
//           refused from then on; 400 {"error":"invalid_token"}.
// Token expiry follows the process clock.
#include "GoogleSandboxState.h"

#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

using namespace SandboxText;

namespace SandboxGoogle {

// Plus signs become spaces before the percent decoding, since the other order would also turn an
// encoded plus into a space. "a+b%2Bc" first becomes "a b%2Bc" and then "a b+c". The steps must
// stay in this order for codes and verifiers to come through unchanged.
QString formValue(const QByteArray& raw) {
    QByteArray plus = raw;
    plus.replace('+', ' ');
    return QUrl::fromPercentEncoding(plus);
}

// Splits on the raw '&' and '=' and decodes afterwards, so an encoded %26 or %3D inside a value
// does not cut it in two. The first of several equal keys wins: "a=1&a=2" gives a = "1". A part
// without '=' becomes a key with an empty value, and empty parts, as in "a=1&&b=2", are skipped.
std::map<QString, QString> formFields(const QByteArray& body) {
    std::map<QString, QString> fields;
    for (const QByteArray& part : body.split('&')) {
        if (part.isEmpty()) continue;
        const qsizetype eq = part.indexOf('=');
        const QString key = formValue(eq < 0 ? part : part.left(eq));
        if (!fields.count(key)) fields[key] = eq < 0 ? QString() : formValue(part.mid(eq + 1));
    }
    return fields;
}

// Builds the nested error shape of the Drive API, where the message stands both at the top and in
// the one entry of "errors". The HTTP status is repeated as "code" in the body. The token service
// answers in the flat shape of tokenError instead, so the two are not interchangeable for a
// client.
void apiError(httplib::Response& res, int code, const QString& status, const QString& reason, const QString& message) {
    const QJsonObject detail{{"message", message}, {"domain", "global"}, {"reason", reason}};
    answerJson(res, code,
               QJsonObject{{"error", QJsonObject{{"code", code},
                                                 {"message", message},
                                                 {"errors", QJsonArray{detail}},
                                                 {"status", status}}}});
}

}  // namespace SandboxGoogle

using namespace SandboxGoogle;

// Goes from the access token to its grant and returns the grant's id, or 0 when the token is
// unknown, expired or its grant is revoked. Callers test for 0, so no grant may have that id. It
// takes no lock itself: the caller must hold the state's mutex, as the Drive service does.
int Sandbox::State::Google::grantOf(const QString& accessToken) const {
    const auto token = accessTokens.find(accessToken);
    // The end of the lifetime is exclusive: a token whose expiry equals the present moment is
    // already refused.
    if (token == accessTokens.end() || token->second.expiry <= Clock::instance().now()) return 0;
    const auto grant = grants.find(token->second.grant);
    return grant == grants.end() || grant->second.revoked ? 0 : token->second.grant;
}

namespace {

// Seconds. The answer's expires_in, the stored expiry and the id token's "exp" all use this value,
// so what the client is told agrees with what grantOf enforces.
constexpr int kAccessTokenLifetime = 3599;
const QString kDriveScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");

// Returns the random tail of codes and tokens. The length counts bytes before encoding: 24 bytes
// give 32 characters, 32 give 43 and 64 give 86. The URL alphabet without padding adds no '+', '/'
// or '=' to the text.
QString randomPart(int bytes) {
    QByteArray data(bytes, '\0');
    QRandomGenerator::global()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The unpadded URL form is what both JWT segments and S256 challenges use. A SHA-256 digest of 32
// bytes becomes 43 characters; with a trailing '=' the comparison with the client's challenge
// would fail.
QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Google accepts a loopback address of any port (and path) for an installed application.
bool isLoopbackRedirect(const QString& redirect) {
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
    const QUrl url(redirect, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() <= 0) return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// Both texts go into one arg() call, which fills the placeholders in a single pass. A "%2" inside
// the first text would therefore stay as it is; two chained calls would take it for a placeholder.
void errorPage(httplib::Response& res, const QString& error, const QString& details) {
    answerHtml(res, 400,
               QStringLiteral("<html><head><title>Error 400: %1</title></head><body><h1>Access blocked: "
                              "authorization error</h1><p>Error 400: %1</p><p>%2</p></body></html>")
                   .arg(htmlEscape(error), htmlEscape(details)));
}

// The flat OAuth error shape: a machine-readable "error" that clients branch on and a description
// for people.
void tokenError(httplib::Response& res, int status, const QString& error, const QString& description) {
    answerJson(res, status, QJsonObject{{"error", error}, {"error_description", description}});
}

// An id token as Google signs it (the signature is not one anybody can check here).
QString idToken(const QString& clientId, const QString& email) {
    const qint64 now = Clock::instance().now().toSecsSinceEpoch();
    const QJsonObject header{{"alg", "RS256"}, {"kid", "sandbox-key-1"}, {"typ", "JWT"}};
    const QJsonObject payload{{"iss", "https://accounts.google.com"},
                              {"azp", clientId},
                              {"aud", clientId},
                              {"sub", "107691503500061507151"},
                              {"email", email},
                              {"email_verified", true},
                              {"iat", now},
                              {"exp", now + kAccessTokenLifetime}};
    return QString::fromLatin1(base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                               base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.') +
           randomPart(64);
}

QString withQuery(const QString& address, const QList<QPair<QString, QString>>& items) {
    QString out = address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i) out += QLatin1Char('&');
        out += items[i].first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(items[i].second));
    }
    return out;
}

}  // namespace

// Creates the Google state and registers the sign-in, token and revoke handlers. The Drive
// handlers and the Sandbox methods below use the same object without creating it, so this has to
// run before them. A second call would replace the object and with it the requests, codes, grants
// and files held there.
void Sandbox::State::installGoogleAccountsService() {
    google = std::make_shared<Google>();

    serve("GET", "/google/accounts/o/oauth2/v2/auth", [this](const httplib::Request& req, httplib::Response& res) {
        // A parameter that is left out reads as an empty string, so the checks below treat missing
        // and empty alike.
        auto param = [&](const char* key) {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            return raw ? formValue(*raw) : QString();
        };
        // The values are positional and must keep the order of Request's fields. The whole request
        // is stored later, because the token exchange compares against what was asked here.
        Google::Request request{param("client_id"), param("redirect_uri"), param("state"),
                                param("scope"),     param("code_challenge"), param("code_challenge_method")};
        // Held to the end of the handler, as the client id, the serial, the request map and the
        // account are all shared with other handlers and with the Sandbox methods.
        std::lock_guard lock(mutex);
        // The checks run from client to redirect to the rest, and a failure is shown as a page
        // here. Nothing is sent to the redirect address before the user has answered the consent
        // page.
        if (request.clientId != google->clientId) {
            errorPage(res, QStringLiteral("invalid_client"), QStringLiteral("The OAuth client was not found."));
            return;
        }
        if (!isLoopbackRedirect(request.redirectUri)) {
            errorPage(res, QStringLiteral("redirect_uri_mismatch"),
                      QStringLiteral("The redirect URI in the request does not match the ones authorized."));
            return;
        }
        if (param("response_type") != QLatin1String("code")) {
            errorPage(res, QStringLiteral("unsupported_response_type"), QStringLiteral("Only code is supported."));
            return;
        }
        // Compares whole entries, so further scopes may stand beside the Drive one: "openid email"
        // plus the Drive scope passes, while a longer address that merely begins like it does not.
        // The scope text is kept as sent, and the grant later receives it unchanged.
        if (!request.scope.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(kDriveScope)) {
            errorPage(res, QStringLiteral("invalid_scope"), QStringLiteral("Some requested scopes were invalid."));
            return;
        }
        // Filled in before the request is stored, so the token exchange finds either S256 or plain
        // whenever there is a challenge. Without a challenge the method is neither checked nor
        // used.
        if (!request.challenge.isEmpty() && request.challengeMethod.isEmpty()) request.challengeMethod = QStringLiteral("plain");
        if (!request.challenge.isEmpty() && request.challengeMethod != QLatin1String("S256") &&
            request.challengeMethod != QLatin1String("plain")) {
            errorPage(res, QStringLiteral("invalid_request"), QStringLiteral("Invalid code_challenge_method."));
            return;
        }
        // One serial numbers requests, codes, grants, access tokens, files and upload sessions. If
        // it stands at 4, this request is "req5" and the code made from it, with nothing in
        // between, carries 6. Gaps within one kind are therefore normal.
        const QString id = QStringLiteral("req%1").arg(++google->serial);
        google->requests[id] = request;
        // The page carries nothing but the request id; the redirect address and the challenge stay
        // in the stored request. The address already has a query, which is why the Cancel link can
        // simply append "&deny=1" to it.
        const QString approve = QStringLiteral("/google/accounts/o/oauth2/v2/auth/approve?request=%1").arg(id);
        answerHtml(res, 200,
                   QStringLiteral("<html><head><title>Sign in - Google Accounts</title></head><body>"
                                  "<h1>Sign in with Google</h1><p>Signed in as <b>%1</b></p>"
                                  "<p>Orvanta wants to access your Google Account:</p><ul>"
                                  "<li>See, edit, create and delete only the specific Google Drive files you use "
                                  "with this app</li><li>See your primary Google Account email address</li></ul>"
                                  "<p><a id=\"approve\" href=\"%2\">Allow</a> &nbsp; "
                                  "<a id=\"deny\" href=\"%2&amp;deny=1\">Cancel</a></p></body></html>")
                       .arg(htmlEscape(google->account), htmlEscape(approve)));
    });

    serve("GET", "/google/accounts/o/oauth2/v2/auth/approve", [this](const httplib::Request& req, httplib::Response& res) {
        const auto id = rawQueryValue(req.target, QStringLiteral("request"));
        std::lock_guard lock(mutex);
        // A missing id and an unknown one both end at end(), so a single test below covers them.
        const auto found = id ? google->requests.find(formValue(*id)) : google->requests.end();
        if (found == google->requests.end()) {
            errorPage(res, QStringLiteral("invalid_request"), QStringLiteral("This sign-in is no longer open."));
            return;
        }
        // Copied first, since erase destroys the element the iterator points to. Erasing it for
        // Allow and Cancel alike means one answer per request: following either link a second time
        // gives the error page.
        const Google::Request request = found->second;
        google->requests.erase(found);
        QString location;
        // The presence of the parameter decides, not its value. A refusal creates no code and
        // returns the state, so the application can match the answer to its request.
        if (rawQueryValue(req.target, QStringLiteral("deny"))) {
            location = withQuery(request.redirectUri, {{"error", "access_denied"}, {"state", request.state}});
        } else {
            // Google's codes begin "4/" and need encoding in an address.
            const QString code = QStringLiteral("4/0Asbx%1-%2").arg(++google->serial).arg(randomPart(24));
            // The code keeps the complete request, from which the exchange later takes the
            // redirect address, the challenge and the scope.
            google->codes[code] = {request, Clock::instance().now().addSecs(600)};
            location = withQuery(request.redirectUri, {{"state", request.state}, {"code", code}, {"scope", request.scope}});
        }
        res.status = 302;
        res.set_header("Location", location.toStdString());
        res.set_content("", "text/html");
    });

    serve("POST", "/google/oauth2/token", [this](const httplib::Request& req, httplib::Response& res) {
        const auto fields = formFields(QByteArray::fromStdString(req.body));
        auto field = [&](const char* key) {
            const auto it = fields.find(QLatin1String(key));
            return it == fields.end() ? QString() : it->second;
        };
        std::lock_guard lock(mutex);
        // Comes before the grant type is looked at, so both kinds of exchange need the client's id
        // and secret. A wrong secret stops here and leaves a code unspent.
        if (field("client_id") != google->clientId || field("client_secret") != google->clientSecret) {
            tokenError(res, 401, QStringLiteral("invalid_client"), QStringLiteral("Unauthorized"));
            return;
        }
        const QString grantType = field("grant_type");
        if (grantType == QLatin1String("authorization_code")) {
            const auto found = google->codes.find(field("code"));
            if (found == google->codes.end() || found->second.expiry <= Clock::instance().now()) {
                tokenError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Bad Request"));
                return;
            }
            // A code is good for one exchange, whatever its outcome.
            const Google::Code code = found->second;
            google->codes.erase(found);
            if (field("redirect_uri") != code.request.redirectUri) {
                tokenError(res, 400, QStringLiteral("redirect_uri_mismatch"), QStringLiteral("Bad Request"));
                return;
            }
            // A sign-in without a challenge skips this block, and a code_verifier sent anyway is
            // ignored.
            if (!code.request.challenge.isEmpty()) {
                const QString verifier = field("code_verifier");
                if (verifier.isEmpty()) {
                    tokenError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Missing code verifier."));
                    return;
                }
                // For S256 the challenge must equal base64url(SHA-256(verifier)); for plain it is
                // the verifier itself. Computing the challenge again from the verifier is the one
                // way to compare, as the hash cannot be undone.
                const QString expected =
                    code.request.challengeMethod == QLatin1String("S256")
                        ? QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)))
                        : verifier;
                if (expected != code.request.challenge) {
                    tokenError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier."));
                    return;
                }
            }
            // Both tokens store the grant's id and not the scope or a revoked flag of their own.
            // Revoking therefore changes one flag and takes effect for each token of the grant at
            // once.
            const int grant = ++google->serial;
            google->grants[grant] = {code.request.scope, false};
            const QString refresh = QStringLiteral("1//sbx%1-%2").arg(grant).arg(randomPart(32));
            google->refreshTokens[refresh] = grant;
            // The access token takes its own number from the serial. With the serial at 6 before
            // this exchange, the grant and its refresh token carry 7 and the access token 8.
            const QString access = QStringLiteral("ya29.sbx%1-%2").arg(++google->serial).arg(randomPart(32));
            google->accessTokens[access] = {grant, Clock::instance().now().addSecs(kAccessTokenLifetime)};
            answerJson(res, 200,
                       QJsonObject{{"access_token", access},
                                   {"expires_in", kAccessTokenLifetime},
                                   {"refresh_token", refresh},
                                   {"scope", code.request.scope},
                                   {"token_type", "Bearer"},
                                   {"id_token", idToken(google->clientId, google->account)}});
            return;
        }
        if (grantType == QLatin1String("refresh_token")) {
            const auto found = google->refreshTokens.find(field("refresh_token"));
            // Follows refresh token to grant id to grant. An unknown token yields grants.end(), so
            // the next line refuses unknown and revoked tokens with the same answer.
            const auto grant = found == google->refreshTokens.end() ? google->grants.end() : google->grants.find(found->second);
            if (grant == google->grants.end() || grant->second.revoked) {
                tokenError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Token has been expired or revoked."));
                return;
            }
            // The refresh token stays valid and is not sent again, so the client must keep the one
            // it has. Access tokens issued earlier also remain usable until their own expiry or
            // the end of the grant.
            const QString access = QStringLiteral("ya29.sbx%1-%2").arg(++google->serial).arg(randomPart(32));
            google->accessTokens[access] = {grant->first, Clock::instance().now().addSecs(kAccessTokenLifetime)};
            answerJson(res, 200,
                       QJsonObject{{"access_token", access},
                                   {"expires_in", kAccessTokenLifetime},
                                   {"scope", grant->second.scope},
                                   {"token_type", "Bearer"},
                                   {"id_token", idToken(google->clientId, google->account)}});
            return;
        }
        // A missing grant_type arrives here too, as an empty string.
        tokenError(res, 400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Invalid grant_type: %1").arg(grantType));
    });

    serve("POST", "/google/oauth2/revoke", [this](const httplib::Request& req, httplib::Response& res) {
        QString token;
        // The query has precedence; the form body is read when the query gives no token or an
        // empty one.
        if (const auto raw = rawQueryValue(req.target, QStringLiteral("token"))) token = formValue(*raw);
        if (token.isEmpty()) {
            const auto fields = formFields(QByteArray::fromStdString(req.body));
            if (const auto it = fields.find(QStringLiteral("token")); it != fields.end()) token = it->second;
        }
        std::lock_guard lock(mutex);
        // Stays 0 when neither map knows the token, and no grant is then found below. An access
        // token leads to its grant even after its expiry, since that is not looked at here.
        int grant = 0;
        if (const auto r = google->refreshTokens.find(token); r != google->refreshTokens.end()) grant = r->second;
        if (const auto a = google->accessTokens.find(token); a != google->accessTokens.end()) grant = a->second.grant;
        const auto found = google->grants.find(grant);
        // Revoking a second time, with the same token or another of the same grant, gets this
        // error and not a second success.
        if (found == google->grants.end() || found->second.revoked) {
            tokenError(res, 400, QStringLiteral("invalid_token"), QStringLiteral("Token expired or revoked"));
            return;
        }
        // The grant stays in the map with its flag set. grantOf and the refresh exchange both read
        // the flag, so the token maps need no cleaning up.
        found->second.revoked = true;
        answerJson(res, 200, QJsonObject{});
    });
}

// --- Sandbox ------------------------------------------------------------------

QString Sandbox::googleAccountsUrl() const { return baseUrl() + QStringLiteral("/google/accounts"); }
// The base to which a client appends "/token" or "/revoke".
QString Sandbox::googleOAuthUrl() const { return baseUrl() + QStringLiteral("/google/oauth2"); }
// The base for Drive: "/drive/v3/files" for metadata and listing, "/upload/drive/v3/files" for
// content.
QString Sandbox::googleApisUrl() const { return baseUrl() + QStringLiteral("/google/apis"); }

// Id and secret change under one lock, so a token request sees either the old pair or the new one.
// Grants already made are kept, and grantOf does not look at the client, so access tokens in use
// go on working.
void Sandbox::setGoogleClient(const QString& clientId, const QString& clientSecret) {
    std::lock_guard lock(d->mutex);
    d->google->clientId = clientId;
    d->google->clientSecret = clientSecret;
}

QString Sandbox::googleClientId() const {
    std::lock_guard lock(d->mutex);
    return d->google->clientId;
}

QString Sandbox::googleClientSecret() const {
    std::lock_guard lock(d->mutex);
    return d->google->clientSecret;
}

QString Sandbox::googleAccount() const {
    std::lock_guard lock(d->mutex);
    return d->google->account;
}

// Ends the grants that exist now: their access tokens get 401 from Drive and their refresh tokens
// invalid_grant. A sign-in completed afterwards creates a fresh grant and is not affected, even if
// its code was issued before this call.
void Sandbox::revokeGoogleAccess() {
    std::lock_guard lock(d->mutex);
    for (auto& [id, grant] : d->google->grants) grant.revoked = true;
}

// Gives a grant without the consent page, for an application that is to start out already
// connected. No access token is made; the client gets one through the refresh exchange. The scope
// is stored unchecked, so one without Drive leads to the 403 answer of the Drive service.
QString Sandbox::issueGoogleRefreshToken(const QString& scope) {
    std::lock_guard lock(d->mutex);
    const int grant = ++d->google->serial;
    d->google->grants[grant] = {scope, false};
    const QString refresh = QStringLiteral("1//sbx%1-%2").arg(grant).arg(randomPart(32));
    d->google->refreshTokens[refresh] = grant;
    return refresh;
}
