// The sandbox's Google sign-in page, token service and Drive, and its help
// desk, checked on their own against the services' published shapes.
#include "SandboxClient.h"

#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Walks through the sandbox's Google and help desk endpoints over HTTP as a client would. For
// Google, allow() opens the sign-in page and follows its approve link to get a code, exchange()
// trades the code for tokens, and bearer() turns these into the header that Drive calls need;
// signedIn() runs the first two in one go. The help desk needs no sign-in, just a Basic header,
// and an upload's token is what ties the file to a ticket. Each test has a sandbox of its own, and
// some look into it directly to see what was stored.
std::string enc(const QString& value) { return QUrl::toPercentEncoding(value).toStdString(); }

// The S256 challenge of PKCE: the SHA-256 of the verifier's text in URL-safe base64 without
// padding. The 32 bytes of the hash become 43 characters; with the "=" left on, the string would
// not match the standard's form.
QString challengeOf(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The tests read the redirect's Location header and do not follow it, so nothing has to listen on
// this port.
const QString kRedirect = QStringLiteral("http://127.0.0.1:45123/");
const QString kScope = QStringLiteral("https://www.googleapis.com/auth/drive.file email");
const QString kVerifier = QStringLiteral("a-verifier-of-some-length-0123456789-abcdefghijklmnop");

class GoogleServices : public ::testing::Test {
protected:
    // The sandbox is started by a member initializer, where ASSERT cannot be used, so the result
    // is checked here before the test body runs.
    void SetUp() override { ASSERT_TRUE(started); }

    std::string signInTarget(const QString& clientId, const QString& redirect, const QString& scope,
                             const QString& challenge) const {
        // The state is written already encoded: %2B stands for a plus sign, so it must come back
        // as "st+ate-1". A server that mixed up plus and space would be noticed.
        return "/google/accounts/o/oauth2/v2/auth?response_type=code&client_id=" + enc(clientId) +
               "&redirect_uri=" + enc(redirect) + "&scope=" + enc(scope) + "&state=st%2Bate-1&code_challenge=" +
               enc(challenge) + "&code_challenge_method=S256";
    }

    // Signs in and allows; answers the redirect's address.
    QUrl allow(const QString& challenge = challengeOf(kVerifier)) {
        HttpReply page = http.get(signInTarget(sb.googleClientId(), kRedirect, kScope, challenge));
        EXPECT_EQ(page.status, 200) << page.body.toStdString();
        const auto m = QRegularExpression(QStringLiteral("id=\"approve\" href=\"([^\"]+)\"")).match(QString::fromUtf8(page.body));
        // ASSERT needs a function returning void, so a page without the link gives an empty
        // address, and the missing code then fails in the caller.
        if (!m.hasMatch()) return {};
        // Inside the HTML attribute each "&" is written as "&amp;". Unless it is turned back, the
        // parameters after the first would carry wrong names.
        HttpReply approved = http.get(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")).toStdString());
        EXPECT_EQ(approved.status, 302);
        return QUrl(QString::fromUtf8(approved.header("Location")));
    }

    HttpReply exchange(const QString& code, const QString& verifier, const QString& redirect = kRedirect) {
        std::string body = "grant_type=authorization_code&code=" + enc(code) + "&client_id=" + enc(sb.googleClientId()) +
                           "&client_secret=" + enc(sb.googleClientSecret()) + "&redirect_uri=" + enc(redirect);
        // An empty verifier leaves the field out instead of sending it blank, which is how the "no
        // verifier" row is made.
        if (!verifier.isEmpty()) body += "&code_verifier=" + enc(verifier);
        return http.post("/google/oauth2/token", body, {}, "application/x-www-form-urlencoded");
    }

    // A fresh grant's tokens.
    QJsonObject signedIn() {
        const QUrl redirect = allow();
        // The code is fully decoded here because exchange() encodes it again; an escape left in it
        // would be encoded twice.
        return exchange(QUrlQuery(redirect).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), kVerifier).json();
    }

    static httplib::Headers bearer(const QJsonObject& tokens) {
        return {{"Authorization", "Bearer " + tokens["access_token"].toString().toStdString()}};
    }

    // The order of these three members is the order in which they are set up, and they are
    // destroyed in reverse, so the client goes before the sandbox it talks to.
    Sandbox sb;
    bool started = sb.start();  // before the client, which takes the port
    SandboxClient http{sb};
};

}  // namespace

TEST_F(GoogleServices, TheSignInPageChecksTheClientTheRedirectAndTheScope) {
    const QString challenge = challengeOf(kVerifier);
    struct Case {
        const char* what;
        QString clientId, redirect, scope;
        const char* error;
    };
    // Each row spoils one value and keeps the others valid, so the error can be traced to that
    // value.
    const Case cases[] = {
        {"an unknown client", QStringLiteral("someone-else"), kRedirect, kScope, "invalid_client"},
        {"a redirect that is not loopback", sb.googleClientId(), QStringLiteral("https://evil.example/cb"), kScope,
         "redirect_uri_mismatch"},
        {"no Drive scope", sb.googleClientId(), kRedirect, QStringLiteral("email"), "invalid_scope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpReply page = http.get(signInTarget(c.clientId, c.redirect, c.scope, challenge));
        EXPECT_EQ(page.status, 400);
        EXPECT_TRUE(page.body.contains(c.error));
    }
    HttpReply page = http.get(signInTarget(sb.googleClientId(), kRedirect, kScope, challenge));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(sb.googleAccount().toUtf8()));
}

TEST_F(GoogleServices, AnAllowedSignInRedirectsWithTheStateAndACodeGoodForOneExchange) {
    const QUrl redirect = allow();
    EXPECT_EQ(redirect.adjusted(QUrl::RemoveQuery).toString(), kRedirect);
    const QUrlQuery query(redirect);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("st+ate-1"));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    EXPECT_TRUE(code.startsWith(QStringLiteral("4/")));

    HttpReply tokens = exchange(code, kVerifier);
    ASSERT_EQ(tokens.status, 200) << tokens.body.toStdString();
    const QJsonObject body = tokens.json();
    EXPECT_EQ(body["token_type"].toString(), QStringLiteral("Bearer"));
    EXPECT_EQ(body["expires_in"].toInt(), 3599);
    EXPECT_EQ(body["scope"].toString(), kScope);
    EXPECT_FALSE(body["refresh_token"].toString().isEmpty());
    // An ID token is a JWT: header, claims and signature, joined by dots. The claims are the
    // second part, and the size check guards the index; the signature is not verified.
    const QStringList idToken = body["id_token"].toString().split(QLatin1Char('.'));
    ASSERT_EQ(idToken.size(), 3);
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(
        idToken[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).object();
    EXPECT_EQ(claims["email"].toString(), sb.googleAccount());
    EXPECT_EQ(claims["aud"].toString(), sb.googleClientId());

    // The same code with the same verifier, so the refusal can only mean that the code was used up
    // by the first exchange.
    HttpReply again = exchange(code, kVerifier);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json()["error"].toString(), QStringLiteral("invalid_grant"));
}

TEST_F(GoogleServices, TheExchangeNeedsTheVerifierOfTheChallengeTheSameRedirectAndTheClientsSecret) {
    struct Case {
        const char* what;
        QString verifier;
        QString redirect;
        const char* error;
    };
    // The last row differs from the sign-in's redirect by the port alone, 45124 against 45123.
    // Being loopback is not enough; the address must be the one the code was issued for.
    const Case cases[] = {
        {"no verifier", QString(), kRedirect, "invalid_grant"},
        {"another verifier", QStringLiteral("not-the-verifier-of-that-challenge-000000000000000"), kRedirect, "invalid_grant"},
        {"another redirect", kVerifier, QStringLiteral("http://127.0.0.1:45124/"), "redirect_uri_mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row signs in anew, since a code spent by an earlier row would be refused for the
        // wrong reason.
        const QString code = QUrlQuery(allow()).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        HttpReply reply = exchange(code, c.verifier, c.redirect);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()["error"].toString(), QLatin1String(c.error));
    }
    const QString code = QUrlQuery(allow()).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Built by hand because exchange() always sends the right secret. A wrong secret answers 401,
    // while the faults above answer 400.
    HttpReply wrongSecret = http.post("/google/oauth2/token",
                                      "grant_type=authorization_code&code=" + enc(code) + "&client_id=" +
                                          enc(sb.googleClientId()) + "&client_secret=nope&redirect_uri=" + enc(kRedirect) +
                                          "&code_verifier=" + enc(kVerifier),
                                      {}, "application/x-www-form-urlencoded");
    EXPECT_EQ(wrongSecret.status, 401);
    EXPECT_EQ(wrongSecret.json()["error"].toString(), QStringLiteral("invalid_client"));
}

TEST_F(GoogleServices, ARefreshTokenRenewsUntilTheAccessIsRevoked) {
    const QJsonObject tokens = signedIn();
    const std::string refresh = "grant_type=refresh_token&refresh_token=" + enc(tokens["refresh_token"].toString()) +
                                "&client_id=" + enc(sb.googleClientId()) + "&client_secret=" + enc(sb.googleClientSecret());
    HttpReply renewed = http.post("/google/oauth2/token", refresh, {}, "application/x-www-form-urlencoded");
    ASSERT_EQ(renewed.status, 200);
    EXPECT_NE(renewed.json()["access_token"], tokens["access_token"]);
    // A renewal brings no new refresh token, so a client has to keep the one it has.
    EXPECT_FALSE(renewed.json().contains("refresh_token"));

    HttpReply revoked = http.post("/google/oauth2/revoke?token=" + enc(tokens["refresh_token"].toString()), "", {},
                                  "application/x-www-form-urlencoded");
    EXPECT_EQ(revoked.status, 200);
    HttpReply refused = http.post("/google/oauth2/token", refresh, {}, "application/x-www-form-urlencoded");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json()["error"].toString(), QStringLiteral("invalid_grant"));
    // Every access token of the grant goes with it.
    HttpReply list = http.get("/google/apis/drive/v3/files", bearer(renewed.json()));
    // The revoke call named the refresh token, yet the renewed access token is refused as well.
    // Drive's error is an object with a status, where the token service sends a plain string.
    EXPECT_EQ(list.status, 401);
    EXPECT_EQ(list.json()["error"].toObject()["status"].toString(), QStringLiteral("UNAUTHENTICATED"));
}

TEST_F(GoogleServices, DriveSearchesByExpressionPageByPageAndRefusesWhatItDoesNotKnow) {
    const QJsonObject tokens = signedIn();
    // Three folders may share a name. With two to a page they fill one page and leave one for the
    // second; if "Other" slipped through the filter, the second page would hold two.
    for (int i = 0; i < 3; ++i) sb.addDriveFolder(QStringLiteral("OrvantaBackup"));
    sb.addDriveFolder(QStringLiteral("Other"));
    const std::string q = enc(QStringLiteral("mimeType='application/vnd.google-apps.folder' and name='OrvantaBackup'"));
    HttpReply first = http.get("/google/apis/drive/v3/files?q=" + q + "&pageSize=2", bearer(tokens));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.json()["files"].toArray().size(), 2);
    const QString next = first.json()["nextPageToken"].toString();
    ASSERT_FALSE(next.isEmpty());
    HttpReply second = http.get("/google/apis/drive/v3/files?q=" + q + "&pageSize=2&pageToken=" + enc(next), bearer(tokens));
    EXPECT_EQ(second.json()["files"].toArray().size(), 1);
    // A missing nextPageToken is the sign of the last page.
    EXPECT_FALSE(second.json().contains("nextPageToken"));

    EXPECT_EQ(http.get("/google/apis/drive/v3/files?q=" + enc(QStringLiteral("fullText contains 'x'")), bearer(tokens)).status, 400);
    EXPECT_EQ(http.get("/google/apis/drive/v3/files?q=" + q).status, 401);
}

TEST_F(GoogleServices, AMultipartUploadKeepsTheMetadataAndTheContent) {
    const QJsonObject tokens = signedIn();
    const QString folder = sb.addDriveFolder(QStringLiteral("OrvantaBackup"));
    // The boundary b1 must match the one in the Content-Type header below. The escape \x04 ends at
    // the "z" because that is no hex digit; content starting with a letter from a to f would be
    // drawn into the escape and change the bytes.
    const std::string body = "--b1\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{\"name\":\"a.orvanta\",\"parents\":[\"" +
                             folder.toStdString() + "\"],\"mimeType\":\"application/zip\"}\r\n--b1\r\nContent-Type: "
                             "application/zip\r\n\r\nPK\x03\x04zip bytes\r\n--b1--\r\n";
    HttpReply created = http.post("/google/apis/upload/drive/v3/files?uploadType=multipart", body, bearer(tokens),
                                  "multipart/related; boundary=b1");
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_EQ(created.json()["name"].toString(), QStringLiteral("a.orvanta"));
    const Sandbox::DriveFile file = sb.driveFiles().last();
    // The line break before the closing boundary belongs to the boundary, so it must not turn up
    // in the stored content.
    EXPECT_EQ(file.content, QByteArray("PK\x03\x04zip bytes"));
    EXPECT_EQ(file.parents, QStringList{folder});
    // A parent that does not exist.
    std::string orphan = body;
    orphan.replace(orphan.find(folder.toStdString()), folder.size(), "nope");
    EXPECT_EQ(http.post("/google/apis/upload/drive/v3/files?uploadType=multipart", orphan, bearer(tokens),
                        "multipart/related; boundary=b1")
                  .status,
              404);
}

class HelpDeskService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(started); }
    // The user name is the address with "/token" added, and the token is the password. Passing
    // both values to one arg() call fills them in together, so a percent sign in the address is
    // not taken for a placeholder.
    httplib::Headers basic(const QString& token) const {
        return {{"Authorization",
                 "Basic " + QStringLiteral("%1/token:%2").arg(sb.helpDeskEmail(), token).toUtf8().toBase64().toStdString()}};
    }
    Sandbox sb;
    bool started = sb.start();
    SandboxClient http{sb};
};

TEST_F(HelpDeskService, UploadsAndTicketsNeedTheAccountsTokenAndAnswer201) {
    EXPECT_EQ(http.post("/helpdesk/api/v2/uploads?filename=a.txt", "x", basic(QStringLiteral("wrong")), "application/binary").status,
              401);
    // The file travels as the raw body and its name in the query, where %20 must be read as a
    // space.
    HttpReply upload = http.post("/helpdesk/api/v2/uploads?filename=my%20file.txt", "file body", basic(sb.helpDeskToken()),
                                 "application/binary");
    ASSERT_EQ(upload.status, 201) << upload.body.toStdString();
    const QString token = upload.json()["upload"].toObject()["token"].toString();
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(upload.json()["upload"].toObject()["attachment"].toObject()["file_name"].toString(), QStringLiteral("my file.txt"));
    EXPECT_EQ(sb.helpDeskUploads().last().content, QByteArray("file body"));

    // Kept as text because the sandbox must have stored exactly these bytes, and because the
    // unknown upload below is made by replacing the token in a copy.
    const std::string ticket = QJsonDocument(QJsonObject{
        {"ticket", QJsonObject{{"subject", "s"},
                               {"comment", QJsonObject{{"body", "b"}, {"uploads", QJsonArray{token}}}},
                               {"requester", QJsonObject{{"name", "n"}, {"email", "n@example.com"}}}}}})
                                   .toJson(QJsonDocument::Compact)
                                   .toStdString();
    HttpReply created = http.post("/helpdesk/api/v2/tickets", ticket, basic(sb.helpDeskToken()));
    ASSERT_EQ(created.status, 201);
    // The id has to be a JSON number, not a string of digits.
    EXPECT_TRUE(created.json()["ticket"].toObject()["id"].isDouble());
    EXPECT_EQ(sb.helpDeskTicketBodies().last(), QByteArray::fromStdString(ticket));

    std::string unknownUpload = ticket;
    unknownUpload.replace(unknownUpload.find(token.toStdString()), token.size(), "nope");
    EXPECT_EQ(http.post("/helpdesk/api/v2/tickets", unknownUpload, basic(sb.helpDeskToken())).status, 422);
    // A comment of nothing but a space counts as empty and is refused like the unknown upload.
    EXPECT_EQ(http.post("/helpdesk/api/v2/tickets", "{\"ticket\":{\"comment\":{\"body\":\" \"}}}", basic(sb.helpDeskToken())).status,
              422);
    // The help page opens without any credentials.
    EXPECT_EQ(http.get("/helpdesk/hc/en-us").status, 200);
}
