/*
 * Runs a local sandbox HTTP server and checks its maker endpoints: trading an authorization code
 * for tokens, refreshing an access token, and uploading a usage summary. Each test gets a freshly
 * started sandbox from the fixture, prepares codes, tokens, keys or lifetimes directly on it, then
 * sends real HTTP requests through a client bound to it. Results are judged from both sides: the
 * reply the client receives, and what the sandbox has stored or recorded. Access tokens obtained
 * here are also tried on a catalog search, which ties the maker endpoints to the marketplace side.
 */
#include "SandboxClient.h"

#include "platform/Clock.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const std::string kExchange = "/OrvantaClientAPI/Token/ExchangeToken/";
const std::string kRefresh = "/OrvantaClientAPI/Token/RefreshToken/";
const std::string kUsage = "/OrvantaClientAPI/APIUsage/usage/";

// The same refresh_token header carries an authorization code on the exchange path and a refresh
// token on the refresh path. Headers are a multimap, so emplace adds an entry and does not replace
// one.
httplib::Headers withToken(const QString& apiKey, const QString& token) {
    httplib::Headers h = SandboxClient::makerHeaders(apiKey);
    h.emplace("refresh_token", token.toStdString());
    return h;
}

// Serves as the probe for an access token: 200 means the token was accepted.
std::string catalogSearch() { return "/catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&keywords=blocks"; }

class MakerService : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a sandbox
    // that did not start.
    void SetUp() override { ASSERT_TRUE(sb.start()); }
    Sandbox sb;
};

TEST_F(MakerService, AddressesOfTheStartedSandbox) {
    EXPECT_GT(sb.port(), 0);
    EXPECT_EQ(sb.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(sb.port()));
    EXPECT_EQ(sb.makerBaseUrl(), sb.baseUrl() + "/OrvantaClientAPI");
    EXPECT_EQ(sb.spApiEndpoint(), sb.baseUrl() + "/");
    EXPECT_EQ(sb.sellerCentralUrl(), sb.baseUrl() + "/sellercentral/us/");
    // The lower-case id still finds its site, so the lookup ignores case. An id it does not know
    // gives an empty string.
    EXPECT_EQ(sb.sellerCentralUrl("a1f83g8c2aro7p"), sb.baseUrl() + "/sellercentral/eu/");
    EXPECT_EQ(sb.sellerCentralUrl("A2EUQ1WTGCTBG2"), sb.baseUrl() + "/sellercentral/ca/");
    EXPECT_EQ(sb.sellerCentralUrl("NOPE"), "");
    EXPECT_EQ(sb.redirectPageUrl(), sb.baseUrl() + "/authorize/accept");

    // Two sandboxes can run side by side when no port is named, but asking for a port already in
    // use makes start return false.
    Sandbox second;
    ASSERT_TRUE(second.start());
    EXPECT_NE(second.port(), sb.port());
    Sandbox clash;
    EXPECT_FALSE(clash.start(sb.port()));
}

TEST_F(MakerService, ExchangeThenRefreshRoundTrip) {
    sb.setAccessTokenLifetime(1800);
    SandboxClient http(sb);
    const QString code = sb.issueAuthorizationCode();

    HttpReply exchanged = http.get(kExchange, withToken(sb.makerApiKey(), code));
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.toStdString();
    EXPECT_EQ(exchanged.header("Content-Type"), "application/json");
    const QJsonObject tokens = exchanged.json();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also catches an extra field.
    EXPECT_EQ(tokens.keys(), (QStringList{"access_token", "expires_in", "refresh_token", "token_type"}));
    EXPECT_EQ(tokens["token_type"].toString(), "bearer");
    EXPECT_EQ(tokens["expires_in"].toInt(), 1800);
    const QString access = tokens["access_token"].toString();
    const QString refresh = tokens["refresh_token"].toString();
    EXPECT_TRUE(access.startsWith("Atza|"));
    EXPECT_TRUE(refresh.startsWith("Atzr|"));
    EXPECT_TRUE(sb.isAccessTokenValid(access));
    EXPECT_EQ(http.get(catalogSearch(), SandboxClient::marketplaceHeaders(access)).status, 200);

    // A code serves once.
    HttpReply again = http.get(kExchange, withToken(sb.makerApiKey(), code));
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json()["error"].toString(), "invalid_grant");

    // The refresh hands out a new access token and keeps the refresh token.
    HttpReply renewed = http.get(kRefresh, withToken(sb.makerApiKey(), refresh));
    ASSERT_EQ(renewed.status, 200) << renewed.body.toStdString();
    EXPECT_EQ(renewed.json()["refresh_token"].toString(), refresh);
    EXPECT_EQ(renewed.json()["expires_in"].toInt(), 1800);
    const QString access2 = renewed.json()["access_token"].toString();
    EXPECT_NE(access2, access);
    EXPECT_EQ(http.get(catalogSearch(), SandboxClient::marketplaceHeaders(access2)).status, 200);

    // What the client sent is on record.
    const auto sent = sb.lastRequest("/OrvantaClientAPI/Token/RefreshToken");
    // The path is given without its trailing "/" and still finds the request sent with one, as the
    // record is searched by prefix.
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    // Sent as refresh_token and asked for in capitals: header names are matched without regard to
    // case.
    EXPECT_EQ(sent->header("REFRESH_TOKEN"), refresh.toUtf8());
    EXPECT_EQ(sent->header("ov_os"), "Mac");
    EXPECT_EQ(sent->header("ov_version"), "1.0.0");
    EXPECT_EQ(sent->status, 200);
    // Two exchanges, the refused one included, and one refresh make 3. The catalog searches fall
    // outside the prefix.
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/"), 3);
}

TEST_F(MakerService, RefusesRequestsItCannotServe) {
    SandboxClient http(sb);
    const QString refresh = sb.issueRefreshToken();
    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        int status;
        const char* error;
    };
    // Starts from a complete, valid request and takes out one header, so a refusal can only come
    // from that header.
    auto without = [&](const char* header) {
        httplib::Headers h = withToken(sb.makerApiKey(), refresh);
        h.erase(header);
        return h;
    };
    httplib::Headers noKey = without("api_key");
    httplib::Headers htmlAccept = without("Accept");  // (the client adds "Accept: */*" when none is given)
    // The old value had to be erased first; otherwise the request would carry both Accept headers.
    htmlAccept.emplace("Accept", "text/html");
    httplib::Headers textType = without("Content-Type");
    textType.emplace("Content-Type", "text/plain");
    // A bad key gives 401 and a wrong Content-Type 415, while a missing Content-Type is a 400 like
    // the other faulty headers and tokens.
    const Case cases[] = {
        {"wrong key", kRefresh, withToken("wrong-key", refresh), 401, "The api_key header is missing or not valid"},
        {"no key", kRefresh, noKey, 401, "The api_key header is missing or not valid"},
        {"no ov_os", kRefresh, without("ov_os"), 400, "The ov_os header is missing"},
        {"no ov_version", kRefresh, without("ov_version"), 400, "The ov_version header is missing"},
        {"no Content-Type", kRefresh, without("Content-Type"), 400, "The Content-Type header is missing"},
        {"Accept not JSON", kRefresh, htmlAccept, 400, "The Accept header must be application/json"},
        {"Content-Type not JSON", kRefresh, textType, 415, "Content-Type must be application/json"},
        {"no refresh token", kRefresh, SandboxClient::makerHeaders(sb.makerApiKey()), 400, "invalid_request"},
        {"unknown refresh token", kRefresh, withToken(sb.makerApiKey(), "Atzr|made-up"), 400, "invalid_grant"},
        {"unknown code", kExchange, withToken(sb.makerApiKey(), "ANmadeup"), 400, "invalid_grant"},
        {"no code", kExchange, SandboxClient::makerHeaders(sb.makerApiKey()), 400, "invalid_request"},
    };
    for (const Case& c : cases) {
        HttpReply r = http.get(c.path, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.json()["error"].toString(), c.error) << c.what;
    }

    // The new key applies at once to the running sandbox. The refresh token issued earlier stays
    // good under it, so the 401 is due to the old key alone.
    sb.setMakerApiKey("Other-Key");
    EXPECT_EQ(http.get(kRefresh, withToken(Sandbox::kDefaultMakerApiKey, refresh)).status, 401);
    EXPECT_EQ(http.get(kRefresh, withToken("Other-Key", refresh)).status, 200);
    // The trailing "/" is optional; other maker paths are not found.
    EXPECT_EQ(http.get("/OrvantaClientAPI/Token/RefreshToken", withToken("Other-Key", refresh)).status, 200);
    EXPECT_EQ(http.get("/OrvantaClientAPI/Token/Nothing/", withToken("Other-Key", refresh)).status, 404);

    sb.revokeRefreshToken(refresh);
    EXPECT_EQ(http.get(kRefresh, withToken("Other-Key", refresh)).status, 400);
}

TEST_F(MakerService, ExchangedCodeExpiresAfterFiveMinutesAndTokensFollowTheClock) {
    // Installed before the codes and tokens are issued, so that their expiry is counted from a
    // time the test can move.
    TestClock clock(QDateTime::currentDateTimeUtc());
    Clock::install(&clock);
    SandboxClient http(sb);
    sb.setAccessTokenLifetime(120);

    const QString code = sb.issueAuthorizationCode();
    // Issued at the same moment as the first code but left unused until the clock has passed its
    // limit.
    const QString lateCode = sb.issueAuthorizationCode();
    HttpReply exchanged = http.get(kExchange, withToken(sb.makerApiKey(), code));
    ASSERT_EQ(exchanged.status, 200);
    const QString access = exchanged.json()["access_token"].toString();

    // With a lifetime of 120 seconds the token still works at 119 and is refused at exactly 120:
    // the last second does not count as valid.
    clock.advance(std::chrono::seconds(119));
    EXPECT_TRUE(sb.isAccessTokenValid(access));
    EXPECT_EQ(http.get(catalogSearch(), SandboxClient::marketplaceHeaders(access)).status, 200);
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(sb.isAccessTokenValid(access));
    HttpReply expired = http.get(catalogSearch(), SandboxClient::marketplaceHeaders(access));
    EXPECT_EQ(expired.status, 403);
    EXPECT_EQ(expired.firstError()["message"].toString(), "Access to requested resource is denied.");
    EXPECT_EQ(expired.firstError()["details"].toString(), "The access token you provided has expired.");

    // 119 + 1 + 181 = 301 seconds since the code was issued, one second past the five minutes.
    clock.advance(std::chrono::seconds(181));
    EXPECT_EQ(http.get(kExchange, withToken(sb.makerApiKey(), lateCode)).status, 400);
    Clock::install(nullptr);
}

// Builds a valid summary anew on each call, so a case can spoil one field without touching the
// others. A name may occur twice in a list, as getItemOffers does.
QJsonObject usageBody() {
    return QJsonObject{{"MarketplaceId", "ATVPDKIKX0DER"}, {"SellerId", "A1SBXSELLER001"},
                       {"OrvantaKey", "install-1"},        {"APINamesOK", QJsonArray{"getItemOffers", "getItemOffers"}},
                       {"Failed400", QJsonArray{}},        {"Failed403", QJsonArray{}},
                       {"Failed404", QJsonArray{}},        {"Failed429", QJsonArray{"searchCatalogItems"}},
                       {"Failed500", QJsonArray{}},        {"APINamesFailed", QJsonArray{}}};
}

TEST_F(MakerService, UsageUploadTakesTheSummaryShapeOnly) {
    SandboxClient http(sb);
    const httplib::Headers headers = SandboxClient::makerHeaders(sb.makerApiKey());
    const std::string body = QJsonDocument(usageBody()).toJson(QJsonDocument::Compact).toStdString();

    HttpReply ok = http.post(kUsage, body, headers);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json(), (QJsonObject{{"status", "OK"}}));
    // Must be fatal, as the next line indexes the first upload.
    ASSERT_EQ(sb.usageUploads().size(), 1);
    EXPECT_EQ(sb.usageUploads()[0], usageBody());
    EXPECT_EQ(sb.lastRequest(QString::fromStdString(kUsage))->header("Content-Length"),
              QByteArray::number(qsizetype(body.size())));

    struct Case {
        const char* what;
        QJsonObject body;
        const char* error;
    };
    // Each variant breaks one rule: a required text is absent, a list holds a number, or a text
    // stands where a list belongs. The error names the field at fault.
    QJsonObject noSeller = usageBody();
    noSeller.remove("SellerId");
    QJsonObject numberInList = usageBody();
    numberInList["Failed404"] = QJsonArray{404};
    QJsonObject listAsText = usageBody();
    listAsText["APINamesFailed"] = "searchCatalogItems";
    const Case cases[] = {
        {"seller missing", noSeller, "SellerId must be a text"},
        {"number in a list", numberInList, "Failed404 must be a list of texts"},
        {"text for a list", listAsText, "APINamesFailed must be a list of texts"},
    };
    for (const Case& c : cases) {
        HttpReply r = http.post(kUsage, QJsonDocument(c.body).toJson().toStdString(), headers);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.json()["error"].toString(), c.error) << c.what;
    }
    EXPECT_EQ(http.post(kUsage, "not json", headers).status, 400);
    // The body is valid here and in the next call, so the content type and the key are refused on
    // their own account.
    EXPECT_EQ(http.post(kUsage, body, headers, "text/plain").status, 415);
    EXPECT_EQ(http.post(kUsage, body, SandboxClient::makerHeaders("bad")).status, 401);
    // Still the one upload from the start: a refused body is not stored.
    EXPECT_EQ(sb.usageUploads().size(), 1);
}

}  // namespace
