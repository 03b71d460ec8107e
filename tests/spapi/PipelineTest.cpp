// The request pipeline over real HTTP: the sandbox's catalog search (and a
// local server for error replies the sandbox does not give).
#include "SPAPITestSupport.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "support/LocalServer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace spapitest;

namespace {

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        Log::clearCapture();
    }
    // The base address of every region.
    void pointMarketplaceAt(const QString& base) {
        for (const char* key :
             {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
            Settings::shared().setValue(QLatin1String(key), base);
        }
    }
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
};

TEST_F(Pipeline, ASearchSendsTheHeadersReadsTheReplyAndWritesOneUsageRow) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(result->numberOfResults, 1);
    EXPECT_EQ(result->items.first()["asin"].toString(), "B0SBX00002");

    auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->header("x-amz-access-token"), client.credential->access_token.toUtf8());
    EXPECT_EQ(sent->header("x-amz-date"), QLocale::c().toString(clock->now(), "yyyyMMdd'T'HHmmss'Z'").toLatin1());
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_FALSE(sent->hasHeader("x-amz-content-sha256"));
    EXPECT_EQ(sent->rawQuery, "marketplaceIds=ATVPDKIKX0DER&keywords=blocks");

    const auto rows = usageRows(fx.mainContext());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].sellerid, sb.sellerId());
    EXPECT_EQ(rows[0].marketplaceid, kUS);
    EXPECT_EQ(rows[0].apiname, "searchCatalogItems");
    EXPECT_TRUE(rows[0].isok);
    EXPECT_EQ(rows[0].errorcode, 200);
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Pipeline, ValuesAreEncodedOnceAndListSeparatorsStayLiteral) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    // An already encoded value is not encoded twice; a comma inside a value
    // is encoded and so stays inside its item.
    auto result = client.searchCatalogItems_keywords({"Wooden%20Stacking", "blocks,x"});
    ASSERT_TRUE(result);
    auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->rawQuery, "marketplaceIds=ATVPDKIKX0DER&keywords=Wooden%20Stacking,blocks%2Cx");
    EXPECT_EQ(sent->status, 200);
}

TEST_F(Pipeline, EveryAttemptThrottledMakesFourAttemptsWithGrowingPauses) {
    sb.throttleNext(10, "/catalog");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "RETRY");
    EXPECT_EQ(sb.requestCount("/catalog"), 4);
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{429, 429, 429, 429}));

    const auto pauses = sleepsMs();
    ASSERT_EQ(pauses.size(), 3u);
    const qint64 base[] = {2000, 4000, 8000};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(pauses[i], base[i]) << i;
        EXPECT_LT(pauses[i], base[i] + 1000) << i;
    }
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("429 throttle searchCatalogItemsUsingKeyword \u2192 retry after 2000 ms")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("429 throttle searchCatalogItemsUsingKeyword \u2192 retry after 8000 ms")));
}

TEST_F(Pipeline, AThrottledAttemptThenSuccessAnswersTheSuccess) {
    sb.throttleNext(2, "/catalog");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{429, 429, 200}));
    EXPECT_EQ(sleepsMs().size(), 2u);
}

// The marketplace refuses an expired token with 403 "Access to requested
// resource is denied." and the reason in details (the older wording put it
// in the message): the token is renewed once, at once, and the call repeated.
TEST_F(Pipeline, ATokenTheMarketplaceRefusesIsRenewedOnceAndTheCallRepeated) {
    for (const bool olderWording : {false, true}) {
        SCOPED_TRACE(olderWording ? "the reason in the message" : "the reason in details");
        sb.clearRequests();
        if (olderWording) {
            sb.expireTokenInMessageNext(1, "/catalog");
        } else {
            sb.expireTokenNext(1, "/catalog");
        }
        CredentialRef credential = connectedCredential(sb);
        const QString firstToken = credential->access_token;
        const int renewals = sb.requestCount("/OrvantaClientAPI/Token/RefreshToken");
        CatalogSearchClient client = clientFor(credential);
        auto result = client.searchCatalogItems_keywords({"blocks"});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->hasError()) << result->errorText().toStdString();
        EXPECT_EQ(result->items.first()["asin"].toString(), "B0SBX00002");
        EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken") - renewals, 1);
        const auto sent = sb.requests("/catalog");
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0].header("x-amz-access-token"), firstToken.toUtf8());
        EXPECT_NE(sent[1].header("x-amz-access-token"), sent[0].header("x-amz-access-token"));
        EXPECT_TRUE(sb.isAccessTokenValid(QString::fromUtf8(sent[1].header("x-amz-access-token"))));
        clock->advance(std::chrono::seconds(1));
    }
    EXPECT_TRUE(clock->sleeps().empty());  // no pause
    EXPECT_TRUE(Log::capturedContains("=====TOKEN EXPIRED====="));
}

// Refused again after its renewal, the call ends with the account's error,
// never with the catalog's "STOP" that reads as "not found".
TEST_F(Pipeline, ATokenRefusedAgainAfterItsRenewalIsAnAccountError) {
    sb.expireTokenNext(3, "/catalog");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    client.shape.stopStatuses = {400, 401, 403, 404};
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(),
              SPAPIUtils::accountRefusedText(QStringLiteral("The access token you provided has expired.")));
    EXPECT_EQ(sb.requestCount("/catalog"), 2);
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{403, 403}));
    EXPECT_TRUE(clock->sleeps().empty());
}

// The retry decision reads how far an attempt got, never the words of a
// success: a 200 whose errors say "RETRY", "STOP" or that the security token
// expired is one failed call; a read is asked once more as after any failure,
// a request the request table marks not repeatable is never sent again once it
// may have reached the marketplace, and no token is renewed for those words.
TEST_F(Pipeline, WordsInsideASuccessAreNoControlWords) {
    auto errorsOf = [](const char* message) {
        return QJsonDocument(QJsonObject{{"numberOfResults", 0},
                                         {"items", QJsonArray{}},
                                         {"errors", QJsonArray{QJsonObject{{"code", "InternalFailure"},
                                                                           {"message", message}}}}})
            .toJson();
    };
    struct Case {
        const char* logName;
        int status;
        QByteArray body;
        bool drop;
        int requests;
        QString error;
    };
    const QString expired = QStringLiteral("The security token included in the request is expired");
    const Case cases[] = {
        {"searchCatalogItemsUsingKeyword", 200, errorsOf("RETRY"), false, 2, "The marketplace answered: RETRY"},
        {"searchCatalogItemsUsingKeyword", 200, errorsOf("STOP"), false, 2, "The marketplace answered: STOP"},
        {"searchCatalogItemsUsingKeyword", 200, errorsOf(expired.toUtf8().constData()), false, 2, expired},
        {"createInboundPlan", 200, errorsOf("RETRY"), false, 1, "The marketplace answered: RETRY"},
        {"createInboundPlan", 202, errorsOf(expired.toUtf8().constData()), false, 1, expired},
        {"createInboundPlan", 503, {}, false, 1, "Service temporarily unavailable. Please try again."},
        {"createInboundPlan", 200, {}, true, 1, ""},
        // A refusal: the same request would meet it again.
        {"createInboundPlan", 400, errorsOf("Bad name"), false, 1, "Bad name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logName) + " " + std::to_string(c.status) + " " + c.body.toStdString());
        sb.clearRequests();
        const int renewals = sb.requestCount("/OrvantaClientAPI/Token/RefreshToken");
        for (int i = 0; i < 2; ++i) {
            if (c.drop) {
                sb.dropConnectionNext(1, "/catalog");
            } else if (c.status == 503) {
                sb.failNext(1, 503, "/catalog");
            } else {
                sb.answerNext(1, c.status, c.body, "/catalog");
            }
        }
        CatalogSearchClient client = clientFor(connectedCredential(sb));
        client.shape.logName = QString::fromLatin1(c.logName);
        client.shape.successStatuses = {200, 202};
        const auto result = client.searchCatalogItems_keywords({"blocks"});
        ASSERT_TRUE(result);
        EXPECT_EQ(sb.requestCount("/catalog"), c.requests);
        EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), renewals);
        EXPECT_TRUE(result->hasError());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(result->errorText(), c.error);
        }
        EXPECT_NE(result->errorText(), "STOP");
        EXPECT_NE(result->errorText(), "RETRY");
        sb.clearFaults();
    }
}

// A success that names an operation beside its errors is the operation the
// marketplace started: no failure, not sent again, and its errors kept for
// the wait that follows it.
TEST_F(Pipeline, ErrorsBesideAStartedOperationAreItsWarnings) {
    const QByteArray body = QJsonDocument(QJsonObject{{"numberOfResults", 0},
                                                      {"items", QJsonArray{}},
                                                      {"operationId", "op-77"},
                                                      {"errors", QJsonArray{QJsonObject{{"code", "Warning"},
                                                                                        {"message", "RETRY later"}}}}})
                               .toJson();
    sb.answerNext(1, 202, body, "/catalog");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    client.shape.logName = QStringLiteral("confirmPlacementOption");
    client.shape.successStatuses = {200, 202};
    const auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError()) << result->errorText().toStdString();
    EXPECT_EQ(result->warnings, "RETRY later");
    EXPECT_EQ(sb.requestCount("/catalog"), 1);
    EXPECT_EQ(SPAPIClient::takeStartedOperationWarnings("op-77"), "RETRY later");
    EXPECT_EQ(SPAPIClient::takeStartedOperationWarnings("op-77"), "");  // taken once
}

TEST_F(Pipeline, TheTokenTextsAreRecognisedInAnyLetterCase) {
    const char* texts[] = {"The Security Token included in the request is invalid", "SIGNATURE EXPIRED: at 12:00",
                           "the token is expired", "Request failed: TOKEN IS EXPIRED"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto credential = std::make_shared<CredentialData>();
        credential->access_token = "Atza|old";
        credential->totenExpireDateUTC = clock->now().addSecs(600);
        SPAPIClient::RetryCounters c;
        EXPECT_TRUE(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
            text, credential, c.rateRetry, c.retryOtherError, c.backoffMs, c.tokenRetry, "op"));
        EXPECT_EQ(c.tokenRetry, 1);
        EXPECT_TRUE(credential->access_token.isEmpty());
        EXPECT_FALSE(credential->totenExpireDateUTC);
        c.tokenRetry = 0;
        credential->access_token = "Atza|kept";
        EXPECT_FALSE(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
            text, credential, c.rateRetry, c.retryOtherError, c.backoffMs, c.tokenRetry, "op"));
        EXPECT_EQ(credential->access_token, "Atza|kept");
    }
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Pipeline, TheRetryDecisionByErrorText) {
    struct Case {
        const char* error;
        bool retry;
        int rate, other, tokens;  // counters afterwards (from 3, 1, 2)
        size_t pauses;
        const char* logLine;
    };
    const Case cases[] = {
        {"", false, 3, 1, 2, 0, nullptr},
        {"STOP", false, 3, 1, 2, 0, "=====STOP: op"},
        {"ERROR: The marketplace sent a reply that could not be read", false, 3, 1, 2, 0, "=====ERROR: op"},
        {"Cannot connect to your Amazon account", false, 3, 1, 2, 0, "=====ERROR: op"},
        {"The account was connected for another marketplace", false, 3, 1, 2, 0, "=====ERROR: op"},
        {"The maker's server address is not configured", false, 3, 1, 2, 0, "=====ERROR: op"},
        {"RETRY", true, 2, 1, 2, 1, "429 throttle op \u2192 retry after 2000 ms"},
        {"retry", true, 3, 0, 2, 1, "Transient error op \u2192 retry after 2000 ms"},  // exact comparison
        {"stop", true, 3, 0, 2, 1, "Transient error op \u2192 retry after 2000 ms"},
        {"Internal failure", true, 3, 0, 2, 1, "Transient error op \u2192 retry after 2000 ms"},
        // A token the marketplace refused: renewed once, at once (every token retry spent).
        {"TOKEN REFUSED: The access token you provided has expired.", true, 3, 1, 0, 0, "=====TOKEN EXPIRED====="},
        {"Service Unavailable (503)", true, 3, 0, 2, 1, "Transient error op \u2192 retry after 2000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TestClock local;
        Clock::install(&local);
        Log::clearCapture();
        SPAPIClient::RetryCounters n;
        auto credential = std::make_shared<CredentialData>();
        EXPECT_EQ(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
                      c.error, credential, n.rateRetry, n.retryOtherError, n.backoffMs, n.tokenRetry, "op"),
                  c.retry);
        EXPECT_EQ(n.rateRetry, c.rate);
        EXPECT_EQ(n.retryOtherError, c.other);
        EXPECT_EQ(n.tokenRetry, c.tokens);
        EXPECT_EQ(local.sleeps().size(), c.pauses);
        if (c.logLine) {
            EXPECT_TRUE(Log::capturedContains(c.logLine)) << Log::captured().join('\n').toStdString();
        }
        Clock::install(clock);
    }
    // Spent counters: no more attempts.
    std::int32_t rate = 0, other = 0, backoff = 2000, tokens = 0;
    EXPECT_FALSE(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
        "RETRY", nullptr, rate, other, backoff, tokens, "op"));
    EXPECT_FALSE(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
        "boom", nullptr, rate, other, backoff, tokens, "op"));
    EXPECT_FALSE(SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
        "security token", nullptr, rate, other, backoff, tokens, "op"));
}

TEST_F(Pipeline, TheBackOffDoublesUpTo20000) {
    std::int32_t backoff = 2000;
    const std::int32_t expected[] = {4000, 8000, 16000, 20000, 20000, 20000};
    const std::int32_t slept[] = {2000, 4000, 8000, 16000, 20000, 20000};
    for (int i = 0; i < 6; ++i) {
        SPAPIUtils::applyBackoff(backoff);
        EXPECT_EQ(backoff, expected[i]) << i;
        const qint64 pause = sleepsMs().back();
        EXPECT_GE(pause, slept[i]) << i;
        EXPECT_LE(pause, slept[i] + 999) << i;
    }
    backoff = 10000;  // doubling reaches 20000 exactly
    SPAPIUtils::applyBackoff(backoff);
    EXPECT_EQ(backoff, 20000);
    backoff = 12000;
    SPAPIUtils::applyBackoff(backoff);
    EXPECT_EQ(backoff, 20000);
}

TEST_F(Pipeline, TheErrorTextOfAnErrorReply) {
    struct Case {
        const char* what;
        QByteArray body;
        QString text;
    };
    const Case cases[] = {
        {"warning, then two messages",
         R"({"errors":[{"code":"W","message":"WARNING: slow"},{"code":"A","message":"First"},{"message":"Second","details":"d"}]})",
         "First\n\nSecond"},
        {"entries without a message are skipped", R"({"errors":[{"code":"A"},{"message":"Only"}]})", "Only"},
        {"plain text", "Service is down", "Service is down"},
        {"empty errors", R"({"errors":[]})", R"({"errors":[]})"},
        {"no errors key", R"({"message":"x"})", R"({"message":"x"})"},
        {"every message a warning", R"({"errors":[{"message":"WARNING: a"},{"message":"WARNING: b"}]})",
         "WARNING: a\n\nWARNING: b"},
        {"an entry that is not an object", R"({"errors":[{"message":"A"},7]})",
         R"(Key "errors[1]" in ErrorResponse is not an object)"},
        {"a message that is not a text", R"({"errors":[{"message":12}]})",
         R"(Key "message" in SPError is not a text (at errors[0]))"},
        {"no body", "", ""},
        {"bytes that are not UTF-8", QByteArray("\xff\xfe\x41", 3), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SPAPIUtils::createError(c.body), c.text) << c.what;
}

// A failing status is never a success with an empty model: when its reply
// gives no text, the status's reason phrase and code stand for it, and it is
// retried as any other error.
TEST_F(Pipeline, AFailingStatusAlwaysCarriesAnErrorText) {
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        QString text;
    };
    const Case cases[] = {
        {"no body", 503, "", "Service Unavailable (503)"},
        {"errors without a message", 500, R"({"errors":[{"code":"InternalFailure"},{"details":"d"}]})",
         "Internal Server Error (500)"},
        {"a body that is not UTF-8", 502, QByteArray("\xff\xfe\x41", 3), "Bad Gateway (502)"},
    };
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(std::chrono::seconds(30));
        sb.clearRequests();
        sb.answerNext(2, c.status, c.body, "/catalog");
        const auto result = client.searchCatalogItems_keywords({"blocks"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorText(), c.text);
        EXPECT_EQ(sb.requestCount("/catalog"), 2);
    }
    EXPECT_EQ(SPAPIUtils::errorTextOfReply(404, "Not here"), "Not here");
    EXPECT_EQ(SPAPIUtils::errorTextOfReply(599, ""), "Server Error (599)");
}

// An exception of any type, raised in the transfer or while the reply is
// read, ends the attempt as status 600 with a text: it never escapes the call.
TEST_F(Pipeline, AForeignExceptionBecomesStatus600NeverAnEscape) {
    {
        ScriptedHttpTransport transport;
        transport.setHandler([](const HttpRequest&) -> HttpResponse { throw 42; });
        CatalogSearchClient client = clientFor(connectedCredential(sb));
        std::optional<SearchResults> result;
        EXPECT_NO_THROW(result = client.searchCatalogItems_keywords({"blocks"}));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorText(), SPAPIClient::foreignExceptionText());
        EXPECT_EQ(client.lastStatus(), 600);
        EXPECT_EQ(transport.requests().size(), 2u);  // retried once, as a transport failure is
    }
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    client.parser = [](const QByteArray&) -> std::optional<SearchResults> { throw std::string("not a std::exception"); };
    std::optional<SearchResults> result;
    EXPECT_NO_THROW(result = client.searchCatalogItems_keywords({"blocks"}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), SPAPIClient::foreignExceptionText());
    EXPECT_EQ(usageCodes(fx.mainContext()).mid(2), (QList<qint64>{600, 600}));
}

TEST_F(Pipeline, AnErrorReplyIsRetriedOnceAndAnswersItsMessages) {
    LocalServer marketplace;
    marketplace.answer("/catalog/2022-04-01/items", 400,
                       R"({"errors":[{"message":"WARNING: slow"},{"message":"First"},{"message":"Second"}]})");
    pointMarketplaceAt(marketplace.baseUrl() + "/");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "First\n\nSecond");
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{400, 400}));
    ASSERT_EQ(sleepsMs().size(), 1u);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Transient error searchCatalogItemsUsingKeyword \u2192 retry after 2000 ms")));
}

TEST_F(Pipeline, WarningsAloneAreTheError) {
    LocalServer marketplace;
    marketplace.answer("/catalog/2022-04-01/items", 400, R"({"errors":[{"message":"WARNING: only this"}]})");
    pointMarketplaceAt(marketplace.baseUrl() + "/");
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "WARNING: only this");
}

TEST_F(Pipeline, ClientStatedStatusesAndSubstitutions) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    client.shape.stopStatuses = {400, 401, 403, 404};
    sb.failNext(1, 404, "/catalog");
    auto stopped = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->errorText(), "STOP");
    EXPECT_EQ(sb.requestCount("/catalog"), 1);
    EXPECT_TRUE(Log::capturedContains("=====STOP: searchCatalogItemsUsingKeyword"));

    // A 429 is "RETRY" even where the client stops on other statuses; a
    // substitution rewords the error text of the other statuses.
    client.shape.substituteError = [](int status, const QString& text) {
        return status == 500 ? QStringLiteral("ERROR: The catalog is not available (%1)").arg(text) : text;
    };
    sb.failNext(1, 500, "/catalog");
    auto substituted = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(substituted);
    EXPECT_EQ(substituted->errorText(),
              "ERROR: The catalog is not available (We encountered an internal error. Please try again.)");
    EXPECT_EQ(sb.requestCount("/catalog"), 2);  // final: not retried

    // Statuses outside the success set are not read as a result.
    client.shape.successStatuses = {201};
    auto notRead = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(notRead);
    EXPECT_TRUE(notRead->hasError());
}

TEST_F(Pipeline, ASuccessReplyThatDoesNotRead) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    sb.malformedNext(1, "/catalog");
    EXPECT_FALSE(client.searchCatalogItems_keywords({"blocks"}));  // nothing found, no error, no retry
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{200}));

    client.shape.unreadable = SPAPIOperation::Unreadable::FinalError;
    sb.malformedNext(1, "/catalog");
    auto final = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(final);
    EXPECT_EQ(final->errorText(), "ERROR: The marketplace sent a reply that could not be read");
    EXPECT_EQ(sb.requestCount("/catalog"), 2);

    client.shape.unreadable = SPAPIOperation::Unreadable::EmptyModel;
    sb.malformedNext(1, "/catalog");
    auto empty = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasError());
    EXPECT_TRUE(empty->items.isEmpty());
}

TEST_F(Pipeline, AnEmptyMarketplaceIdFailsAsATransportFailure) {
    CatalogSearchClient client = clientFor(connectedCredential(sb, ""));
    EXPECT_EQ(client.credential->API_EndPoint(), "");
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->hasError());
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{600, 600}));  // retried once as another error
    EXPECT_EQ(sb.requestCount("/catalog"), 0);
}

TEST_F(Pipeline, AnUnreachableMarketplaceIsStatus600) {
    int port = 0;
    {
        LocalServer closed;
        port = closed.port();
    }
    pointMarketplaceAt(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->errorText().contains("Couldn't connect")) << result->errorText().toStdString();
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{600, 600}));
    EXPECT_TRUE(Log::capturedContains(result->errorText()));
}

TEST_F(Pipeline, AnExceptionInAnAttemptIsStatus600AndRetriedOnce) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    int calls = 0;
    client.parser = [&](const QByteArray&) -> std::optional<SearchResults> {
        if (++calls == 1) throw std::runtime_error("the reply reader failed");
        return SearchResults{};
    };
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{600, 200}));

    calls = 0;
    client.parser = [&](const QByteArray&) -> std::optional<SearchResults> {
        ++calls;
        throw std::runtime_error("the reply reader failed");
    };
    auto failed = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->errorText(), "the reply reader failed");
    EXPECT_EQ(calls, 2);
}

TEST_F(Pipeline, RequestsWithABodyCarryItsDigestAndLength) {
    CatalogSearchClient client = clientFor(connectedCredential(sb));
    const QByteArray body = R"({"productType":"BOOK","note":"caf\u00e9"})";
    client.shape.method = "POST";
    client.shape.body = body;
    auto result = client.searchCatalogItems_keywords({"blocks"});  // no such POST: 404 after the checks
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "Resource not found");
    auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->body, body);
    EXPECT_EQ(sent->header("x-amz-content-sha256"),
              QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(sent->header("Content-Type"), "application/json");
    EXPECT_EQ(sent->header("Content-Length"), QByteArray::number(body.size()));
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_EQ(sent->status, 404);

    // A POST without a body still says what it would carry, without a digest.
    client.shape.body.reset();
    client.searchCatalogItems_keywords({"blocks"});
    sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->header("Content-Type"), "application/json");
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_FALSE(sent->hasHeader("x-amz-content-sha256"));
    EXPECT_TRUE(sent->body.isEmpty());

    // A PUT without a body: the token and the date only.
    client.shape.method = "PUT";
    client.searchCatalogItems_keywords({"blocks"});
    sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "PUT");
    EXPECT_TRUE(sent->hasHeader("x-amz-access-token"));
    EXPECT_TRUE(sent->hasHeader("x-amz-date"));
    EXPECT_NE(sent->header("Accept"), "application/json");  // the transport's own default at most
    EXPECT_FALSE(sent->hasHeader("x-amz-content-sha256"));
    EXPECT_NE(sent->header("Content-Type"), "application/json");
}

TEST_F(Pipeline, TheOneEncodingRule) {
    struct Case {
        QString value;
        QString encoded;
    };
    const Case cases[] = {
        {"ABC-123_x.y~z", "ABC-123_x.y~z"},
        {"a b", "a%20b"},
        {"a%20b", "a%20b"},          // already encoded: not encoded twice
        {"50%off", "50%25off"},      // does not decode: taken as it stands
        {"100%", "100%25"},
        {"SKU/1,2", "SKU%2F1%2C2"},  // a comma inside a value is encoded
        {"a+b=c&d?e#f", "a%2Bb%3Dc%26d%3Fe%23f"},
        {"caf\u00e9", "caf%C3%A9"},
        {"caf%C3%A9", "caf%C3%A9"},
        {"%FF", "%25FF"},            // decodes to bytes that are not UTF-8
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SPAPIUtils::encodeValue(c.value), c.encoded) << c.value.toStdString();
        EXPECT_EQ(SPAPIUtils::encodeValue(c.encoded), c.encoded) << "twice: " << c.value.toStdString();
    }
    EXPECT_EQ(SPAPIUtils::encodeList({"a,b", "c d", "e"}), "a%2Cb,c%20d,e");
}

TEST_F(Pipeline, TheClientOfTheActiveAccount) {
    fx.selectMarketplace("AMAZON.CA", "SELLER-CA");
    CatalogSearchClient client = CatalogSearchClient::InitUsingDefaultAccount();
    ASSERT_TRUE(client.credential);
    EXPECT_EQ(client.credential->marketplaceid, kCA);
    EXPECT_EQ(client.credential->sellerid, "SELLER-CA");
}

}  // namespace
