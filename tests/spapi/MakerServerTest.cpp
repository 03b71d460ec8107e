// The maker's server: its request conventions and the token service, over
// HTTP to the sandbox (and to a local server for replies the sandbox never gives).
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"
#include "platform/Log.h"
#include "spapi/AuthToken.h"
#include "spapi/HttpReasonPhrase.h"
#include "spapi/MakerServer.h"
#include "spapi/RefreshToken.h"
#include "support/LocalServer.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"

#include <gtest/gtest.h>

namespace {

class MakerServerTest : public ::testing::Test {
protected:
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;

    CredentialRef credentialWithRefresh() {
        auto c = std::make_shared<CredentialData>();
        c->sellerid = sb.sellerId();
        c->marketplaceid = "ATVPDKIKX0DER";
        c->refresh_token = sb.issueRefreshToken();
        return c;
    }
};

TEST_F(MakerServerTest, RefreshSendsTheConventionsAndWritesTheNewTokensIntoTheCredential) {
    TestClock& clock = fx.useTestClock();
    CredentialRef c = credentialWithRefresh();
    const QString refresh = c->refresh_token;
    RefreshToken renew;
    renew.credential = c;
    EXPECT_EQ(renew.Authenticate(), "");

    EXPECT_TRUE(sb.isAccessTokenValid(c->access_token));
    EXPECT_EQ(c->refresh_token, refresh);
    ASSERT_TRUE(c->totenExpireDateUTC);
    EXPECT_EQ(*c->totenExpireDateUTC, clock.now().addSecs(Sandbox::kDefaultAccessTokenLifetime));

    auto sent = sb.lastRequest("/OrvantaClientAPI/Token/RefreshToken/");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->status, 200);
    EXPECT_EQ(sent->header("api_key"), QByteArray(Sandbox::kDefaultMakerApiKey));
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_EQ(sent->header("Content-Type"), "application/json");
    EXPECT_EQ(sent->header("ov_os"), "Mac");
    EXPECT_EQ(sent->header("ov_version"), Utilities::appVersion().toUtf8());
    EXPECT_EQ(sent->header("refresh_token"), refresh.toUtf8());
    EXPECT_TRUE(sent->body.isEmpty());
}

TEST_F(MakerServerTest, ExchangeSendsTheCodeInTheRefreshTokenHeader) {
    const QString code = sb.issueAuthorizationCode();
    auto reply = AuthToken::GetAccessToken(code);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->hasError());
    EXPECT_TRUE(sb.isAccessTokenValid(reply->access_token));
    EXPECT_TRUE(reply->refresh_token.startsWith("Atzr|"));
    EXPECT_EQ(reply->expires_in, Sandbox::kDefaultAccessTokenLifetime);
    auto sent = sb.lastRequest("/OrvantaClientAPI/Token/ExchangeToken/");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("refresh_token"), code.toUtf8());

    // A code is good once: the second exchange is refused with 400.
    auto again = AuthToken::GetAccessToken(code);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->errorText(), "Bad Request");
    EXPECT_TRUE(again->access_token.isEmpty());
}

TEST_F(MakerServerTest, AStatusOtherThan200GivesItsReasonPhrase) {
    struct Case {
        int status;
        const char* phrase;
    };
    for (const Case& c : {Case{500, "Internal Server Error"}, Case{503, "Service Unavailable"},
                          Case{502, "Bad Gateway"}}) {
        sb.failNext(1, c.status, "/OrvantaClientAPI");
        RefreshToken renew;
        renew.credential = credentialWithRefresh();
        auto reply = renew.GetAccessToken();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->errorText(), c.phrase);
        EXPECT_EQ(renew.Authenticate(), "");  // the fault was used up: the next one renews
    }
    // A refresh token the server does not know: 400.
    RefreshToken stale;
    stale.credential = std::make_shared<CredentialData>();
    stale.credential->refresh_token = "Atzr|revoked";
    EXPECT_EQ(stale.Authenticate(), "Bad Request");
    EXPECT_TRUE(stale.credential->access_token.isEmpty());
    EXPECT_FALSE(stale.credential->totenExpireDateUTC);

    // A wrong access key: 401.
    Settings::shared().setValue(SettingKeys::MakerServerAPIKey, "wrong-key");
    EXPECT_EQ(AuthToken::GetAccessToken(sb.issueAuthorizationCode())->errorText(), "Unauthorized");
}

TEST_F(MakerServerTest, AReplyThatDoesNotReadIsAFinalError) {
    LocalServer local;
    // Every key but token_type.
    local.answer("/OrvantaClientAPI/Token/RefreshToken/", 200,
                 R"({"access_token":"Atza|x","refresh_token":"Atzr|y","expires_in":3600})");
    local.answer("/OrvantaClientAPI/Token/ExchangeToken/", 200,
                 R"({"access_token":"Atza|x","refresh_token":"Atzr|y","expires_in":"3600","token_type":"bearer"})");
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, local.baseUrl() + "/OrvantaClientAPI");

    RefreshToken renew;
    renew.credential = std::make_shared<CredentialData>();
    renew.credential->refresh_token = "Atzr|y";
    EXPECT_EQ(renew.Authenticate(), "ERROR: The marketplace sent a reply that could not be read");
    EXPECT_TRUE(renew.credential->access_token.isEmpty());
    EXPECT_EQ(AuthToken::GetAccessToken("code")->errorText(),
              "ERROR: The marketplace sent a reply that could not be read");

    // Read, but without an access token.
    local.stop();
    LocalServer empty;
    empty.answer("/OrvantaClientAPI/Token/RefreshToken/", 200,
                 R"({"access_token":"","refresh_token":"Atzr|y","expires_in":3600,"token_type":"bearer"})");
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, empty.baseUrl() + "/OrvantaClientAPI");
    EXPECT_EQ(renew.Authenticate(), "There is an error while generate Access Token");
    // The sandbox's cut-short body.
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, sb.makerBaseUrl());
    sb.malformedNext(1, "/OrvantaClientAPI");
    renew.credential->refresh_token = sb.issueRefreshToken();
    EXPECT_EQ(renew.Authenticate(), "ERROR: The marketplace sent a reply that could not be read");
}

TEST_F(MakerServerTest, AnAddressThatIsNotConfiguredAnswersAtOnceAndSendsNothing) {
    const QString cases[] = {
        "",                                                 // not supplied: the registry's default is empty
        "http://maker.example.com/OrvantaClientAPI",        // plain http outside loopback
        "ftp://127.0.0.1/OrvantaClientAPI",                 // another scheme
        "not an address",
    };
    for (const QString& base : cases) {
        SCOPED_TRACE(base.toStdString());
        Settings::shared().setValue(SettingKeys::MakerServerBaseURL, base);
        EXPECT_FALSE(MakerServer::isConfigured());
        RefreshToken renew;
        renew.credential = credentialWithRefresh();
        EXPECT_EQ(renew.Authenticate(), "The maker's server address is not configured");
        EXPECT_EQ(AuthToken::GetAccessToken("code")->errorText(), "The maker's server address is not configured");
    }
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI"), 0);
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, "https://maker.example.com/OrvantaClientAPI");
    EXPECT_TRUE(MakerServer::isConfigured());
}

TEST_F(MakerServerTest, AnUnreachableServerGivesTheTransportTextAndLogsIt) {
    int port = 0;
    {
        LocalServer closed;
        port = closed.port();
    }
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL,
                                QStringLiteral("http://127.0.0.1:%1/OrvantaClientAPI").arg(port));
    Log::clearCapture();
    auto reply = AuthToken::GetAccessToken("code");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->errorText().isEmpty());
    EXPECT_TRUE(Log::capturedContains(reply->errorText()));
}

TEST_F(MakerServerTest, PostsCarryTheirBodyLength) {
    MakerServerRequest request;
    request.method = "post";
    request.path = "/APIUsage/usage/";
    request.body = QByteArray("{\"k\":\"\xc3\xa9\"}");
    const HttpRequest built = MakerServer::buildRequest(request);
    EXPECT_EQ(built.method, "POST");
    EXPECT_EQ(built.url.toString(), sb.makerBaseUrl() + "/APIUsage/usage/");
    EXPECT_EQ(built.header("Content-Length"), "10");  // bytes, not characters
    EXPECT_EQ(built.timeoutSeconds, 300);

    request.clientInfo = false;
    EXPECT_FALSE(MakerServer::buildRequest(request).hasHeader("ov_os"));
    EXPECT_FALSE(MakerServer::buildRequest(request).hasHeader("ov_version"));
}

TEST(HttpReasonPhrase, StandardPhrasesAndClassesForUnknownCodes) {
    struct Case {
        int status;
        const char* phrase;
    };
    const Case cases[] = {{200, "OK"},           {400, "Bad Request"},          {401, "Unauthorized"},
                          {403, "Forbidden"},    {404, "Not Found"},            {429, "Too Many Requests"},
                          {500, "Internal Server Error"}, {504, "Gateway Timeout"}, {418, "Client Error"},
                          {599, "Server Error"}, {600, "Unknown Status"},       {0, "Unknown Status"}};
    for (const Case& c : cases) EXPECT_EQ(HttpReasonPhrase::forStatus(c.status), c.phrase) << c.status;
}

}  // namespace
