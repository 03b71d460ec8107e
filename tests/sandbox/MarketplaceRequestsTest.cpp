// How the sandbox checks every marketplace request, the faults tests inject,
// and the record of what was sent.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The plain request used throughout to see whether a call gets through. Up to the "?" it is the
// path that faults and records are matched against.
const std::string kSearch = "/catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&keywords=blocks";

// Gives each test its own running sandbox and one valid access token. Since faults and records
// live in the sandbox, nothing carries over from one test to the next.
class MarketplaceRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        // Issued directly by the sandbox, without a request, so the record is still empty when a
        // test begins.
        token = sb.issueAccessToken();
    }
    Sandbox sb;
    QString token;
};

TEST_F(MarketplaceRequests, AccessTokenMustBeKnownAndUnexpired) {
    SandboxClient http(sb);
    // Two tokens with the same lifetime, of which only this one is expired by hand. The other must
    // stay valid until expireAllAccessTokens, which shows that expiring one token leaves the rest
    // alone.
    const QString expired = sb.issueAccessToken(3600);
    sb.expireAccessToken(expired);
    const QString stillFine = sb.issueAccessToken(3600);
    // A negative lifetime, as in the last row, yields a token that is expired from the start, and
    // it gets the same answer as one that was expired later.
    struct Case {
        const char* what;
        QString token;
        int status;
        const char* message;
        const char* details;
    };
    // Refused as the marketplace refuses a token: the reason is in the details.
    const Case cases[] = {
        {"issued", token, 200, nullptr, nullptr},
        {"none", QString(), 403, "Access to requested resource is denied.", ""},
        {"unknown", "Atza|never-issued", 403, "Access to requested resource is denied.",
         "The access token you provided is revoked, malformed or invalid."},
        {"expired", expired, 403, "Access to requested resource is denied.",
         "The access token you provided has expired."},
        {"issued already expired", sb.issueAccessToken(-5), 403, "Access to requested resource is denied.",
         "The access token you provided has expired."},
    };
    for (const Case& c : cases) {
        httplib::Headers headers = SandboxClient::marketplaceHeaders(c.token);
        // An empty token stands for no header at all, so the header is removed instead of being
        // sent with an empty value.
        if (c.token.isEmpty()) headers.erase("x-amz-access-token");
        HttpReply r = http.get(kSearch, headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The row without a message is the accepted one, whose reply has no error body to look at.
        if (!c.message) continue;
        EXPECT_EQ(r.json().keys(), QStringList{"errors"}) << c.what;
        const QJsonObject error = r.firstError();
        // Keys come back sorted, and details is expected even when its text is empty, as in the
        // row without a token.
        EXPECT_EQ(error.keys(), (QStringList{"code", "details", "message"})) << c.what;
        EXPECT_EQ(error["code"].toString(), "Unauthorized") << c.what;
        EXPECT_EQ(error["message"].toString(), c.message) << c.what;
        EXPECT_EQ(error["details"].toString(), c.details) << c.what;
    }
    EXPECT_TRUE(sb.isAccessTokenValid(stillFine));
    sb.expireAllAccessTokens();
    EXPECT_FALSE(sb.isAccessTokenValid(stillFine));
    // The fixture's token was good in the first row, so this 403 comes from expiring them all.
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 403);
}

TEST_F(MarketplaceRequests, DateHeaderMustHaveTheRequestDateForm) {
    SandboxClient http(sb);
    struct Case {
        const char* date;  // nullptr: not sent
        int status;
    };
    // The form is eight digits, "T", six digits, "Z", with both letters in upper case. The digits
    // must also make a real date and time: month 13 and hour 25 are refused although their form is
    // right.
    const Case cases[] = {
        {"20260305T120000Z", 200},
        {nullptr, 400},
        {"", 400},
        {"2026-03-05T12:00:00Z", 400},
        {"20260305T120000", 400},
        {"20260305 120000Z", 400},
        {"20261305T120000Z", 400},
        {"20260305T250000Z", 400},
        {"20260305t120000z", 400},
    };
    for (const Case& c : cases) {
        httplib::Headers headers = SandboxClient::marketplaceHeaders(token);
        // The helper has already set a valid date. Headers can hold a name twice, so it is removed
        // before the case's own value goes in, and stays out for the nullptr row.
        headers.erase("x-amz-date");
        if (c.date) headers.emplace("x-amz-date", c.date);
        HttpReply r = http.get(kSearch, headers);
        EXPECT_EQ(r.status, c.status) << (c.date ? c.date : "(none)");
        if (c.status == 400) {
            EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput");
        }
    }
}

TEST_F(MarketplaceRequests, BodyDigestMustMatchTheBody) {
    SandboxClient http(sb);
    const std::string body = R"({"feedType":"JSON_LISTINGS_FEED"})";
    // No operation lives at this path: a request that passes the checks is not found.
    const std::string path = "/notifications/v1/destinations";

    // The digest is made from the same body that is posted. Both checks expect 404 with NotFound,
    // which shows the request got past the digest check, whose failures are a 400.
    EXPECT_EQ(http.post(path, body, SandboxClient::marketplaceHeaders(token, body)).status, 404);
    EXPECT_EQ(http.post(path, body, SandboxClient::marketplaceHeaders(token, body)).firstError()["code"].toString(),
              "NotFound");

    // Built without a body, the headers carry no digest, so posting a body with them is refused as
    // a missing header and not as a mismatch.
    httplib::Headers missing = SandboxClient::marketplaceHeaders(token);
    HttpReply r = http.post(path, body, missing);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.firstError()["message"].toString(), "The x-amz-content-sha256 header is missing");

    // The digest is that of the body plus one space, so it is well formed but belongs to other
    // bytes.
    httplib::Headers otherBody = SandboxClient::marketplaceHeaders(token, body + " ");
    r = http.post(path, body, otherBody);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.firstError()["message"].toString(),
              "The x-amz-content-sha256 header does not match the SHA-256 of the request body");

    httplib::Headers upper = SandboxClient::marketplaceHeaders(token, body);
    // The header is sure to be there to dereference, since these headers were built with a body.
    // The digest is the right one; only the case of its letters changes.
    const QString hex = QString::fromStdString(upper.find("x-amz-content-sha256")->second).toUpper();
    upper.erase("x-amz-content-sha256");
    upper.emplace("x-amz-content-sha256", hex.toStdString());
    EXPECT_EQ(http.post(path, body, upper).status, 400) << "lower-case hex only";

    // A digest sent with no body must be that of the empty body.
    httplib::Headers emptyDigest = SandboxClient::marketplaceHeaders(token);
    emptyDigest.emplace("x-amz-content-sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // 404 again stands for having passed the checks.
    EXPECT_EQ(http.put(path, "", emptyDigest).status, 404);
    emptyDigest.erase("x-amz-content-sha256");
    // Even with nothing in the body a digest that was sent is compared, so a wrong one is refused.
    emptyDigest.emplace("x-amz-content-sha256", "00");
    EXPECT_EQ(http.put(path, "", emptyDigest).status, 400);
}

TEST_F(MarketplaceRequests, FaultsTakeOverTheNextMatchingCalls) {
    SandboxClient http(sb);
    const httplib::Headers ok = SandboxClient::marketplaceHeaders(token);
    // One row per kind of fault. Fields a row leaves out keep their defaults, and the default
    // count is one call, as the pending count of 1 in the loop shows.
    struct Case {
        const char* what;
        SandboxFault fault;
        int status;
        const char* code;  // of the marketplace error body; nullptr: none
        const char* message;
    };
    const Case cases[] = {
        {"throttle",
         {.kind = SandboxFault::Kind::Throttle},
         429,
         "QuotaExceeded",
         "You exceeded your quota for the requested resource."},
        {"500",
         {.kind = SandboxFault::Kind::ServerError, .status = 500},
         500,
         "InternalFailure",
         "We encountered an internal error. Please try again."},
        {"503",
         {.kind = SandboxFault::Kind::ServerError, .status = 503},
         503,
         "ServiceUnavailable",
         "Service temporarily unavailable. Please try again."},
        {"expired token",
         {.kind = SandboxFault::Kind::ExpiredToken},
         403,
         "Unauthorized",
         "Access to requested resource is denied."},
        {"expired token, the older wording",
         {.kind = SandboxFault::Kind::ExpiredTokenInMessage},
         403,
         "Unauthorized",
         "The security token included in the request is expired"},
        {"malformed body", {.kind = SandboxFault::Kind::MalformedBody}, 200, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each round injects one fault and uses it up. One left over would hit a call of the next
        // row, which is why the count is checked before and after.
        sb.injectFault(c.fault);
        EXPECT_EQ(sb.pendingFaults(), 1) << c.what;
        HttpReply r = http.get(kSearch, ok);
        EXPECT_EQ(r.status, c.status) << c.what;
        // A malformed body arrives with status 200, so it can only be recognised by the JSON
        // parser failing on it.
        if (c.code) {
            EXPECT_EQ(r.firstError()["code"].toString(), c.code) << c.what;
            EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.what;
        } else {
            QJsonParseError parseError;
            QJsonDocument::fromJson(r.body, &parseError);
            EXPECT_NE(parseError.error, QJsonParseError::NoError) << c.what;
        }
        EXPECT_EQ(sb.pendingFaults(), 0) << c.what;
        EXPECT_EQ(http.get(kSearch, ok).status, 200) << c.what << ": the fault is spent";
    }
}

TEST_F(MarketplaceRequests, FaultCountsAndPathPrefixes) {
    SandboxClient http(sb);
    const httplib::Headers ok = SandboxClient::marketplaceHeaders(token);
    // The count is in calls, not in injections: two throttles and one failure make three pending.
    sb.throttleNext(2, "/catalog/");
    sb.failNext(1, 502, "/OrvantaClientAPI/");
    EXPECT_EQ(sb.pendingFaults(), 3);

    // A maker call takes only the fault of its own prefix.
    httplib::Headers maker = SandboxClient::makerHeaders(sb.makerApiKey());
    maker.emplace("refresh_token", sb.issueRefreshToken().toStdString());
    // The throttles were injected first but are for /catalog/, so this call passes them over and
    // takes the 502. The second call finds no fault for its path and is served.
    EXPECT_EQ(http.get("/OrvantaClientAPI/Token/RefreshToken/", maker).status, 502);
    EXPECT_EQ(http.get("/OrvantaClientAPI/Token/RefreshToken/", maker).status, 200);

    // The two throttles are still untouched by the maker calls. They answer the next two searches,
    // and the third goes through.
    EXPECT_EQ(http.get(kSearch, ok).status, 429);
    EXPECT_EQ(http.get(kSearch, ok).status, 429);
    EXPECT_EQ(http.get(kSearch, ok).status, 200);

    // Faults are taken in the order injected; a fault applies before the token check.
    sb.throttleNext(1);
    // Both faults are injected without a prefix, so they match a search as well as any other path.
    sb.expireTokenNext(1);
    // An unknown token alone would give 403, so 429 shows that the fault answered first. The next
    // call has a good token, and its 403 comes from the second fault.
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders("Atza|unknown")).status, 429);
    EXPECT_EQ(http.get(kSearch, ok).status, 403);
    // Five calls' worth of faults are dropped before any is used, so the search that follows is
    // served.
    sb.malformedNext(5);
    sb.clearFaults();
    EXPECT_EQ(sb.pendingFaults(), 0);
    EXPECT_EQ(http.get(kSearch, ok).status, 200);

    // Calls answered by a fault are recorded too, with the status the fault gave them, in the
    // order they were made. The two maker calls are left out by the prefix.
    const QList<SandboxRequest> statuses = sb.requests("/catalog/");
    QList<int> seen;
    for (const SandboxRequest& r : statuses) seen.append(r.status);
    EXPECT_EQ(seen, (QList<int>{429, 429, 200, 429, 403, 200}));
}

TEST_F(MarketplaceRequests, DelayHoldsTheAnswerThenAnswersNormally) {
    SandboxClient http(sb);
    // The delay is in milliseconds, the unit in which the timer reports too. The timer starts
    // before the request, so the wait lies wholly inside the measured time.
    sb.delayNext(1, 300, "/catalog/");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(sb.pendingFaults(), 0);
}

TEST_F(MarketplaceRequests, StoppingEndsADelayInProgress) {
    // Ten minutes, far longer than the test should take: if stop waited for the delay, the test
    // would hang visibly.
    sb.delayNext(1, 600000);
    int status = -1;
    // The call blocks until it is answered or cut off, so it runs on its own thread. The main
    // thread waits for the pending fault to be taken up, which means the delay has begun, and only
    // then stops the sandbox.
    std::thread caller([&] {
        SandboxClient http(sb);
        status = http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status;
    });
    while (sb.pendingFaults() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sb.stop();  // returns without waiting out the delay
    // Comes after stop, because the caller can only return once its held request has ended.
    caller.join();
    EXPECT_FALSE(sb.isRunning());
}

TEST_F(MarketplaceRequests, RecordKeepsWhatWasSent) {
    SandboxClient http(sb);
    const std::string body = R"({"a":1})";
    httplib::Headers headers = SandboxClient::marketplaceHeaders(token, body);
    // The escapes are there on purpose: "%2F" in the path and "%20" in the query show which parts
    // of the record are decoded.
    http.post(
        "/listings/2021-08-01/items/A1SBXSELLER001/SKU%2F1?marketplaceIds=ATVPDKIKX0DER&issueLocale=en_US&x=a%20b",
        body, headers);

    // Must be fatal, as the next line takes the first element of the list.
    ASSERT_EQ(sb.requestCount(), 1);
    const SandboxRequest r = sb.requests().first();
    EXPECT_EQ(r.method, "POST");
    // The path is kept decoded, so "SKU%2F1" becomes "SKU/1". The raw query stays as it was sent,
    // and queryValue does the decoding: "a%20b" is read as "a b".
    EXPECT_EQ(r.path, "/listings/2021-08-01/items/A1SBXSELLER001/SKU/1");
    EXPECT_EQ(r.rawQuery, "marketplaceIds=ATVPDKIKX0DER&issueLocale=en_US&x=a%20b");
    EXPECT_EQ(r.queryValue("x"), "a b");
    EXPECT_EQ(r.queryValue("marketplaceIds"), "ATVPDKIKX0DER");
    // A missing parameter gives no value at all, which keeps it apart from one that is present but
    // empty.
    EXPECT_EQ(r.queryValue("absent"), std::nullopt);
    EXPECT_EQ(r.header("X-Amz-Access-Token"), token.toUtf8());
    EXPECT_TRUE(r.hasHeader("x-amz-date"));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, QByteArray::fromStdString(body));
    // The record also holds the answer: this path takes no POST, and the request is recorded
    // nonetheless.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(sb.requestCount("/listings/"), 1);
    EXPECT_EQ(sb.requestCount("/catalog/"), 0);
    // With no matching request the result is empty, so callers must test it before they
    // dereference it.
    EXPECT_FALSE(sb.lastRequest("/catalog/"));
    sb.clearRequests();
    EXPECT_EQ(sb.requestCount(), 0);
}

TEST_F(MarketplaceRequests, ControlEndpointForAStandaloneRun) {
    SandboxClient http(sb);
    // Faults can also be injected over HTTP, without access to the sandbox object. The reply's
    // pending counts one entry, while pendingFaults counts the two calls that entry covers.
    HttpReply added = http.post("/_sandbox/faults", R"({"kind":"throttle","count":2,"pathPrefix":"/catalog"})");
    EXPECT_EQ(added.status, 200);
    EXPECT_EQ(added.json()["pending"].toInt(), 1);
    EXPECT_EQ(sb.pendingFaults(), 2);
    // An unknown kind is refused and adds nothing.
    EXPECT_EQ(http.post("/_sandbox/faults", R"({"kind":"nonsense"})").status, 400);
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 429);
    EXPECT_EQ(http.get("/_sandbox/requests").status, 200);  // neither faulted nor recorded

    HttpReply listed = http.get("/_sandbox/requests");
    const QJsonArray records = QJsonDocument::fromJson(listed.body).array();
    // Just the throttled search is listed; the control calls before it are absent.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject()["path"].toString(), "/catalog/2022-04-01/items");
    EXPECT_EQ(records[0].toObject()["status"].toInt(), 429);
    EXPECT_EQ(records[0].toObject()["query"].toString(), "marketplaceIds=ATVPDKIKX0DER&keywords=blocks");

    EXPECT_EQ(http.get("/_sandbox/nothing").status, 404);
    // Of the two throttles one went to the search. The control calls in between, including the one
    // that was not found, took none.
    EXPECT_EQ(sb.pendingFaults(), 1);
    // The control endpoint's DELETE clears what is left.
    httplib::Client raw("127.0.0.1", sb.port());
    EXPECT_EQ(raw.Delete("/_sandbox/faults")->status, 200);
    EXPECT_EQ(sb.pendingFaults(), 0);
}

TEST_F(MarketplaceRequests, EveryOperationTakesTheChecksAndTheFaults) {
    SandboxClient http(sb);
    // The two raw strings are joined by the compiler into a single line of JSON. The batch holds
    // one inner request, itself a GET for an item's offers.
    const std::string batch = R"({"requests":[{"uri":"/products/pricing/v0/items/0306406152/offers","method":"GET",)"
                              R"("MarketplaceId":"ATVPDKIKX0DER","ItemCondition":"New","CustomerType":"Consumer"}]})";
    const std::string fees =
        R"({"FeesEstimateRequest":{"MarketplaceId":"ATVPDKIKX0DER","IsAmazonFulfilled":"true","Identifier":"0306406152",)"
        R"("PriceToEstimateFees":{"ListingPrice":{"CurrencyCode":"USD","Amount":20}}}})";
    // The target includes the query, and the body is empty for the GET operations.
    struct Operation {
        const char* method;
        std::string target;
        std::string body;
    };
    const Operation operations[] = {
        {"GET", kSearch, ""},
        {"GET", "/catalog/2022-04-01/items/0306406152?marketplaceIds=ATVPDKIKX0DER", ""},
        {"GET", "/products/pricing/v0/items/0306406152/offers?MarketplaceId=ATVPDKIKX0DER&ItemCondition=New", ""},
        {"POST", "/batches/products/pricing/v0/itemOffers", batch},
        {"POST", "/products/fees/v0/items/0306406152/feesEstimate", fees},
        {"GET",
         "/listings/2021-08-01/restrictions?asin=0306406152&sellerId=A1SBXSELLER001&marketplaceIds=ATVPDKIKX0DER", ""},
    };
    for (const Operation& op : operations) {
        // Sends the current operation with the given headers, so that each check below changes the
        // headers alone. The method is turned into a std::string to compare its text and not its
        // address.
        auto send = [&](const httplib::Headers& headers) {
            return std::string(op.method) == "GET" ? http.get(op.target, headers)
                                                   : http.post(op.target, op.body, headers);
        };
        // Without a "?" find returns npos, and substr then takes the whole target, as for the two
        // POST operations.
        const std::string path = op.target.substr(0, op.target.find('?'));
        // Comes first to show that the request is good in itself, so the refusals below are due to
        // what each one changes.
        EXPECT_EQ(send(SandboxClient::marketplaceHeaders(token, op.body)).status, 200) << path;

        httplib::Headers noToken = SandboxClient::marketplaceHeaders(token, op.body);
        noToken.erase("x-amz-access-token");
        EXPECT_EQ(send(noToken).status, 403) << path;
        httplib::Headers noDate = SandboxClient::marketplaceHeaders(token, op.body);
        noDate.erase("x-amz-date");
        EXPECT_EQ(send(noDate).status, 400) << path;
        // Only operations with a body have a digest to get wrong.
        if (!op.body.empty()) {
            EXPECT_EQ(send(SandboxClient::marketplaceHeaders(token, op.body + " ")).status, 400) << path;
        }

        // From here on the headers are valid, and each fault is set for this operation's path and
        // used up by the single call that follows it.
        sb.throttleNext(1, QString::fromStdString(path));
        EXPECT_EQ(send(SandboxClient::marketplaceHeaders(token, op.body)).status, 429) << path;
        sb.failNext(1, 503, QString::fromStdString(path));
        EXPECT_EQ(send(SandboxClient::marketplaceHeaders(token, op.body)).firstError()["code"].toString(),
                  "ServiceUnavailable")
            << path;
        sb.expireTokenNext(1, QString::fromStdString(path));
        EXPECT_EQ(send(SandboxClient::marketplaceHeaders(token, op.body)).status, 403) << path;
        EXPECT_EQ(sb.lastRequest(QString::fromStdString(path))->status, 403) << path;
        // A leftover fault could reach the next operation: the path of the search is also a prefix
        // of the path of the single item.
        EXPECT_EQ(sb.pendingFaults(), 0);
    }
}

TEST_F(MarketplaceRequests, ControlEndpointIssuesAccessTokens) {
    SandboxClient http(sb);
    // An empty body asks for the defaults, and no token is needed to get one.
    HttpReply issued = http.post("/_sandbox/tokens", "");
    ASSERT_EQ(issued.status, 200);
    const QString fresh = issued.json()["access_token"].toString();
    EXPECT_EQ(issued.json()["expires_in"].toInt(), Sandbox::kDefaultAccessTokenLifetime);
    EXPECT_EQ(issued.json()["seller_id"].toString(), Sandbox::kDefaultSellerId);
    EXPECT_TRUE(sb.isAccessTokenValid(fresh));
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(fresh)).status, 200);

    // A lifetime of -1 is accepted, and the token that comes back is already expired.
    const QString shortLived = http.post("/_sandbox/tokens", R"({"expires_in":-1})").json()["access_token"].toString();
    EXPECT_FALSE(sb.isAccessTokenValid(shortLived));
    EXPECT_EQ(sb.requestCount(), 1);  // control calls are not recorded
}

}  // namespace

// `make run` keeps the program connected from one run to the next: a sandbox
// started on the same token file takes up the tokens the last one issued.
TEST(SandboxTokenFile, TokensOutliveARestartOfTheSandbox) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tokens.json"));
    QString token;
    {
        // Lives in its own block so that the first sandbox is gone before the second starts. The
        // file is then the only link between them.
        Sandbox first;
        first.setTokenFile(file);
        ASSERT_TRUE(first.start());
        token = first.issueAccessToken();
    }
    Sandbox second;
    // Without the token file the second sandbox does not know the token, so its validity further
    // down must come from the file.
    EXPECT_FALSE(second.isAccessTokenValid(token));
    // Set before start, as in the first sandbox; after start the old token is known.
    second.setTokenFile(file);
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(second.isAccessTokenValid(token));
    SandboxClient http(second);
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    // A token issued now does not take the number of one issued before.
    EXPECT_NE(second.issueAccessToken(), token);
}

namespace {

// A connection closed in the middle of the answer is no answer at all; the
// next request is served as usual.
TEST_F(MarketplaceRequests, ADroppedConnectionLeavesTheClientWithoutAnAnswer) {
    SandboxClient http(sb);
    // The prefix has no trailing "/" and still matches the longer search path.
    sb.dropConnectionNext(1, QStringLiteral("/catalog"));
    const HttpReply dropped = http.get(kSearch, SandboxClient::marketplaceHeaders(token));
    EXPECT_NE(dropped.status, 200);
    EXPECT_TRUE(dropped.body.isEmpty());
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    // The request whose connection was dropped is recorded as well, so both searches count.
    EXPECT_EQ(sb.requestCount(QStringLiteral("/catalog")), 2);
}

// The answer of the n-th request that may change the marketplace is lost
// after the request was served: reads pass the fault by, the acting
// requests before it are answered, and the one after it too.
TEST_F(MarketplaceRequests, TheAnswerOfTheNthActingRequestIsLostAfterItWasServed) {
    SandboxClient http(sb);
    const std::string body = R"({"contentType":"application/json; charset=UTF-8"})";
    // A POST that makes a document counts as an acting request. Its usual answer is 201, which
    // makes a lost answer easy to tell apart.
    auto createDocument = [&] {
        return http.post("/feeds/2021-06-30/documents", body, SandboxClient::marketplaceHeaders(token, body));
    };
    // The 2 is the position of the request whose answer is lost, not a number of faults: the first
    // document is answered, the second is not.
    sb.dropReplyOfActingRequest(2);
    EXPECT_EQ(createDocument().status, 201);
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    // Still one fault pending after a POST and a GET, since neither was the one it waits for.
    EXPECT_EQ(sb.pendingFaults(), 1);
    const HttpReply lost = createDocument();
    EXPECT_NE(lost.status, 201);
    EXPECT_TRUE(lost.body.isEmpty());
    EXPECT_EQ(sb.pendingFaults(), 0);
    EXPECT_EQ(createDocument().status, 201);
    // The lost one was served all the same: three documents made.
    QList<int> served;
    // The status recorded for the lost request is the one it was served with, so the middle 201
    // stands although the client never saw it.
    for (const SandboxRequest& r : sb.requests(QStringLiteral("/feeds/2021-06-30/documents"))) served << r.status;
    EXPECT_EQ(served, (QList<int>{201, 201, 201}));
}

// Every answer can be made to take a network's round trip.
TEST_F(MarketplaceRequests, RepliesTakeTheLatencyAskedFor) {
    // A latency far above what a plain reply takes on a loaded machine, so
    // the reply without it is told apart by the latency, not by the load.
    constexpr int kLatencyMs = 1000;
    SandboxClient http(sb);
    // Unlike a delay fault, the latency is not used up by a call; it stays until it is set again.
    sb.setReplyLatency(kLatencyMs);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    EXPECT_GE(timer.elapsed(), kLatencyMs);
    sb.setReplyLatency(0);
    // The timer already stands at 1000 ms or more from the first call, so without a restart the
    // upper bound below could not hold.
    timer.restart();
    EXPECT_EQ(http.get(kSearch, SandboxClient::marketplaceHeaders(token)).status, 200);
    EXPECT_LT(timer.elapsed(), kLatencyMs);
}

}  // namespace
