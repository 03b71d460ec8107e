// The offers, restrictions and fees clients over the sandbox: what they send,
// how their replies are read, and which statuses they repeat.
#include "app/Settings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/CatalogAPI.h"
#include "catalog/PriceAPI.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ProductFeesAPI.h"
#include "catalog/RestrictionAPI.h"

#include "spapi/SPAPITestSupport.h"
#include "support/ScriptedAlerts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

// Each test gets its own fixture and sandbox, so faults and recorded requests do not carry over.
// The test clock replaces real time, and the waits between attempts can be read from its list of
// sleeps.
class MarketplaceClients : public ::testing::Test {
protected:
    void SetUp() override { clock = &fx.useTestClock(); }
    // Makes a client that signs in with the credential passed or, failing that, with one already
    // connected to the sandbox. The credential is set on the client directly, so no stored account
    // is needed.
    template <class Client>
    Client client(CredentialRef credential = {}) {
        Client api;
        api.credential = credential ? credential : connectedCredential(sb);
        return api;
    }
    // The selected marketplace's stored account, connected to the sandbox.
    void connectActiveAccount() {
        // Calls such as ProcessOffers::getFBAFee take no credential and work for the active
        // account. Tests of those calls need the marketplace selected and its credential saved
        // first.
        fx.selectMarketplace("AMAZON.COM", sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(connectedCredential(sb)));
    }
    // Finds a batch entry by product and condition, skipping entries without a body or payload.
    // The pointer leads into the given reply, so the reply must outlive it; nullptr means that no
    // entry matches.
    static const ItemOffersResponse* entryOf(const GetItemOffersBatchResponse& reply, const QString& asin,
                                             const QString& condition) {
        if (!reply.responses) return nullptr;
        for (const ItemOffersResponse& entry : *reply.responses) {
            if (entry.body && entry.body->payload && entry.body->payload->ASIN == asin &&
                entry.body->payload->ItemCondition == condition) {
                return &entry;
            }
        }
        return nullptr;
    }

    SandboxFixture fx;
    // Refers into fx and is therefore declared after it, because members are initialised in the
    // order of their declaration.
    Sandbox& sb = fx.sandbox;
    // Not owned: the fixture keeps the clock, and SetUp fills this in before each test body runs.
    TestClock* clock = nullptr;
};

// ---------------------------------------------------------------- offers

TEST_F(MarketplaceClients, SingleAndBatchOffersOfOneProductAgree) {
    PriceAPI api = client<PriceAPI>();
    const GetOffersResponse single = api.getItemOffers_ItemCondition("0306406152", "Used");
    ASSERT_EQ(single.error, "");
    ASSERT_TRUE(single.payload);
    EXPECT_EQ(single.payload->ASIN, "0306406152");
    EXPECT_EQ(single.payload->ItemCondition, "Used");
    ASSERT_TRUE(single.payload->Offers);
    EXPECT_EQ(single.payload->Offers->size(), 3);
    const auto sent = sb.lastRequest("/products/pricing");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->path, "/products/pricing/v0/items/0306406152/offers");
    // The raw text is compared, so the order of the parameters counts as well as their values.
    EXPECT_EQ(sent->rawQuery, "MarketplaceId=ATVPDKIKX0DER&ItemCondition=Used&CustomerType=Consumer");

    // The same product is asked for in both conditions and the wanted pair is second, so the entry
    // is looked up by ASIN and condition instead of by position.
    const GetItemOffersBatchResponse batch = api.getItemOffersBatch(
        {{"B0SBX00012", "New"}, {"0306406152", "Used"}, {"0306406152", "New"}, {"B0SBX00001", "Used"}});
    EXPECT_EQ(batch.error, "");
    ASSERT_TRUE(batch.responses);
    EXPECT_EQ(batch.responses->size(), 4);
    const ItemOffersResponse* used = entryOf(batch, "0306406152", "Used");
    ASSERT_TRUE(used);

    // The same offers, summary and lowest prices either way.
    ItemOffersResponse singleEntry;
    // ProcessPrice takes a batch entry, so the single reply is wrapped as the body of an otherwise
    // blank one. Equal results then show that the prices depend on the body and not on the entry's
    // status or request.
    singleEntry.body = single;
    const PriceValues fromSingle = ProcessOffers::ProcessPrice(singleEntry);
    const PriceValues fromBatch = ProcessOffers::ProcessPrice(*used);
    EXPECT_EQ(fromSingle, fromBatch);
    EXPECT_EQ(fromSingle.ASIN, "0306406152");
    // The three used prices differ, so a mix-up shows: the lowest price overall is 7.74, from the
    // MF side, while the buy box stands at 9.99.
    EXPECT_FLOAT_EQ(fromSingle.lowUsedFBAPrice, 8.49f);
    EXPECT_FLOAT_EQ(fromSingle.lowUsedMFPrice, 7.74f);
    EXPECT_FLOAT_EQ(fromSingle.lowUsedBuyBoxPrice, 9.99f);
    ASSERT_TRUE(used->body->payload->Offers);
    // The loop below indexes both lists with one counter, so a difference in length has to end the
    // test here.
    ASSERT_EQ(used->body->payload->Offers->size(), single.payload->Offers->size());
    for (qsizetype i = 0; i < single.payload->Offers->size(); ++i) {
        EXPECT_EQ(used->body->payload->Offers->at(i).sellerId, single.payload->Offers->at(i).sellerId);
        EXPECT_FLOAT_EQ(used->body->payload->Offers->at(i).LandedPrice(), single.payload->Offers->at(i).LandedPrice());
    }

    const auto post = sb.lastRequest("/batches");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->method, "POST");
    EXPECT_EQ(post->path, "/batches/products/pricing/v0/itemOffers");
    const QJsonArray requests = QJsonDocument::fromJson(post->body).object()["requests"].toArray();
    ASSERT_EQ(requests.size(), 4);
    // Each part of the batch is a described GET: the address stands without a query, and the
    // parameters a single request puts in its query become keys. The whole object is compared, so
    // an extra key fails too. Index 1 also shows that the order asked is kept.
    EXPECT_EQ(requests[1].toObject(), (QJsonObject{{"uri", "/products/pricing/v0/items/0306406152/offers"},
                                                    {"method", "GET"},
                                                    {"MarketplaceId", "ATVPDKIKX0DER"},
                                                    {"ItemCondition", "Used"},
                                                    {"CustomerType", "Consumer"}}));
    EXPECT_EQ(usageRows(fx.mainContext()).last().apiname, "getItemOffersBatch");
}

// The number of requests decides the route. Two go out as separate GETs and three as one POST, yet
// both ways return the same reply type, so callers need not know which was used.
TEST_F(MarketplaceClients, GetOffersAsksSinglyForFewerThanThreeProducts) {
    PriceAPI api = client<PriceAPI>();
    // New and Used of one ASIN: two GETs, one entry each.
    GetItemOffersBatchResponse two = api.getOffers({{"B0SBX00012", "New"}, {"B0SBX00012", "Used"}});
    EXPECT_EQ(two.error, "");
    ASSERT_TRUE(two.responses);
    EXPECT_EQ(two.responses->size(), 2);
    EXPECT_EQ(sb.requestCount("/products/pricing"), 2);
    EXPECT_EQ(sb.requestCount("/batches"), 0);
    // The two entries share an ASIN and are merged into one record: the New entry fills the lowNew
    // prices and the Used entry the lowUsed ones.
    const QList<PriceValues> merged = ProcessOffers::ProcessPrices(two.responses);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_FLOAT_EQ(merged[0].lowNewFBAPrice, 57.0f);
    EXPECT_FLOAT_EQ(merged[0].lowUsedFBAPrice, 45.0f);

    // Three different ASINs: one POST.
    sb.clearRequests();
    GetItemOffersBatchResponse three =
        api.getOffers({{"B0SBX00012", "New"}, {"0306406152", "New"}, {"B0SBX00001", "New"}});
    ASSERT_TRUE(three.responses);
    EXPECT_EQ(three.responses->size(), 3);
    // These counts cover the second call alone, because the sandbox's record was cleared before
    // it.
    EXPECT_EQ(sb.requestCount("/products/pricing"), 0);
    EXPECT_EQ(sb.requestCount("/batches"), 1);
    // Clearing the sandbox's requests leaves the usage rows in place. The first row still comes
    // from the single requests and the last from the batch.
    const QStringList names{usageRows(fx.mainContext()).first().apiname, usageRows(fx.mainContext()).last().apiname};
    EXPECT_EQ(names, (QStringList{"getItemOffers", "getItemOffersBatch"}));
}

// Here even a 400 is repeated once, unlike in the fees client, where it is final at once. The
// error text appears only after the second refusal.
TEST_F(MarketplaceClients, OfferErrorsAreAskedAgainOnceAndJoined) {
    PriceAPI api = client<PriceAPI>();
    // An ASIN the catalog does not have: 400, sent a second time, then its text.
    const GetOffersResponse missing = api.getItemOffers_ItemCondition("B0NOTTHERE", "New");
    EXPECT_FALSE(missing.payload);
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_EQ(sb.requestCount("/products/pricing"), 2);
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{400, 400}));
    // Two attempts need a single wait between them; none follows the last one.
    EXPECT_EQ(clock->sleeps().size(), 1u);

    // Two failed single requests: their texts joined, no entries.
    sb.clearRequests();
    const GetItemOffersBatchResponse both = api.getOffers({{"B0NOTTHERE", "New"}, {"B0NOTTHERE", "Used"}});
    ASSERT_TRUE(both.responses);
    EXPECT_TRUE(both.responses->isEmpty());
    // The texts are joined with nothing between them. Both requests name the same unknown ASIN, so
    // the result is the single call's text twice.
    EXPECT_EQ(both.error, missing.error + missing.error);

    // A success that is not JSON is an error the caller shows, never offers of nothing.
    sb.malformedNext(1, "/products/pricing");
    const GetOffersResponse garbled = api.getItemOffers_ItemCondition("B0SBX00012", "New");
    EXPECT_EQ(garbled.error, SPAPIClient::unreadableReplyText());
    EXPECT_FALSE(garbled.payload);
}

// A batch can succeed as a call while some of its entries fail. An entry answered 429 is sent
// again in a batch of its own, up to three times; a 500 is recorded as that request's failure
// without a repeat.
TEST_F(MarketplaceClients, ABatchEntryThatFailsIsItsRequestsFailureAndAThrottledOneIsAskedAgainAlone) {
    // With limits enforced, a batch sent too early would itself be answered 429, so the expected
    // statuses below also prove that the client waits long enough.
    sb.setRateLimitsEnforced(true);
    PriceAPI api = client<PriceAPI>();
    const QList<ItemOfferRequest> asked{{"0306406152", "New"}, {"B0SBX00001", "New"}, {"B0SBX00012", "New"},
                                        {"B0SBX00012", "Used"}};
    // Builds the address that aims a fault at one entry. Without a condition it ends after
    // "ItemCondition=", which is enough for products asked for once. B0SBX00012 is asked for in
    // both conditions, so its faults must name one.
    auto entry = [](const char* asin, const char* condition = "") {
        return QStringLiteral("/products/pricing/v0/items/%1/offers?ItemCondition=%2")
            .arg(QLatin1String(asin), QLatin1String(condition));
    };
    struct Case {
        const char* why;
        std::function<void()> faults;
        QList<int> batches;              // the number of requests of each batch sent
        QList<int> answered;             // the status of each (a refused batch is answered whole)
        QList<ItemOfferRequest> failed;  // in order
        QList<int> statuses;             // of the failures
    };
    // In the first row the batch of four leaves one entry throttled; its first retry is throttled
    // again and the second gets through, hence sizes 4, 1, 1. The second row has four 429s for one
    // original and three retries, so 4, 1, 1, 1 and a final 429. In the third the retry batch is
    // refused with 503 twice, and 503 replaces the entry's earlier 429.
    const Case cases[] = {
        {"500 and 429 twice",
         [&] {
             sb.failBatchEntryNext(1, 500, entry("B0SBX00001"));
             sb.failBatchEntryNext(2, 429, entry("B0SBX00012", "Used"));
         },
         {4, 1, 1}, {200, 200, 200}, {{"B0SBX00001", "New"}}, {500}},
        {"429 past the budget of three retries",
         [&] { sb.failBatchEntryNext(4, 429, entry("0306406152")); },
         {4, 1, 1, 1}, {200, 200, 200, 200}, {{"0306406152", "New"}}, {429}},
        {"the retry itself cannot get through",
         [&] {
             sb.failBatchEntryNext(1, 429, entry("0306406152"));
             // Faults for a path are used up in turn. A delay of zero spends the first turn on the
             // batch of four, so the two 503s fall on the retry and its repeat.
             sb.delayNext(1, 0, "/batches");  // the first batch goes through
             sb.failNext(2, 503, "/batches");
         },
         {4, 1, 1}, {200, 503, 503}, {{"0306406152", "New"}}, {503}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sb.clearRequests();
        c.faults();
        const GetItemOffersBatchResponse reply = api.getItemOffersBatch(asked);
        // Each planned fault was met by a request. One left over would mean a missing retry and
        // would also spoil the next row, since the rows share the sandbox.
        EXPECT_EQ(sb.pendingFaults(), 0);
        EXPECT_TRUE(reply.error.isEmpty()) << "the call itself went through";
        // Never sent before the operation's published rate allowed: the
        // sandbox would have answered 429 to the whole batch.
        QList<int> sizes, answered;
        for (const SandboxRequest& r : sb.requests("/batches")) {
            // The number of parts in each body tells the full batch of four from the retries of a
            // single entry.
            sizes << int(QJsonDocument::fromJson(r.body).object()["requests"].toArray().size());
            answered << r.status;
        }
        EXPECT_EQ(sizes, c.batches);
        EXPECT_EQ(answered, c.answered);
        QList<ItemOfferRequest> failed;
        QList<int> statuses;
        for (const ItemOffersFailure& f : reply.failures) {
            failed << f.request;
            statuses << f.status;
            EXPECT_FALSE(f.error.isEmpty());
        }
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(statuses, c.statuses);
        for (const ItemOfferRequest& r : asked) {
            // Two booleans that must differ: a request is either answered or listed as failed,
            // never both and never neither. A request lost without trace fails here.
            EXPECT_NE(reply.answers(r), c.failed.contains(r)) << r.asin.toStdString();
        }
    }
}

// ---------------------------------------------------------------- restrictions

TEST_F(MarketplaceClients, RestrictionsWithAndWithoutReasons) {
    RestrictionAPI api = client<RestrictionAPI>();
    struct Case {
        const char* asin;
        const char* condition;
        // The form the condition takes in the query, which differs from the form the caller
        // passes.
        const char* conditionType;
        bool restricted;
        const char* firstReason;  // nullptr: no reasons
        bool link;
    };
    // The condition is accepted in several spellings: "new" and "NEW" both become new_new, and
    // UsedGood becomes used_good. B0SBX00011 is restricted without any reason given, so the
    // absence of reasons must not be read as permission.
    const Case cases[] = {
        {"B0SBX00001", "UsedGood", "used_good", true,
         "You need approval to list used products in the Electronics category.", true},
        {"B0SBX00001", "new", "new_new", false, nullptr, false},
        {"B0SBX00002", "NEW", "new_new", true,
         "You need approval from the brand owner to list Toyful products in new condition.", true},
        {"B0SBX00011", "UsedGood", "used_good", true, nullptr, false},
        {"0306406152", "CollectibleGood", "collectible_good", false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asin) + " " + c.condition);
        const RestrictionResult result = api.getListingsRestrictions_ListCondition(c.asin, c.condition);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.isRestricted(), c.restricted);
        EXPECT_EQ(sb.lastRequest("/listings")->rawQuery,
                  QStringLiteral("asin=%1&conditionType=%2&sellerId=%3&marketplaceIds=ATVPDKIKX0DER")
                      .arg(QLatin1String(c.asin), QLatin1String(c.conditionType), sb.sellerId()));
        // An unrestricted product has no restriction to inspect, and first() must not be called on
        // an empty list, so these rows end here.
        if (!c.restricted) continue;
        const Restriction& first = result.restrictions->first();
        if (!c.firstReason) {
            // A missing list of reasons and an empty one mean the same to a caller.
            EXPECT_TRUE(!first.reasons || first.reasons->isEmpty());
            continue;
        }
        ASSERT_TRUE(first.reasons);
        EXPECT_EQ(first.reasons->first().message, c.firstReason);
        EXPECT_EQ(first.reasons->first().reasonCode, "APPROVAL_REQUIRED");
        ASSERT_TRUE(first.reasons->first().links);
        EXPECT_TRUE(first.reasons->first().links->first().resource.startsWith(sb.baseUrl()));
    }
    EXPECT_EQ(usageRows(fx.mainContext()).first().apiname, "getListingsRestrictions");
}

TEST_F(MarketplaceClients, RestrictionRepliesThatCannotBeReadOrThatFail) {
    RestrictionAPI api = client<RestrictionAPI>();
    // A success that cannot be read never lets the item pass as free to list.
    sb.answerNext(1, 200, R"({"items": []})", "/listings");
    // The planned reply is valid JSON but holds "items" where the list of restrictions belongs.
    // Parsing alone therefore does not make a reply readable.
    const RestrictionResult unread = api.getListingsRestrictions_ListCondition("B0SBX00001", "UsedGood");
    EXPECT_EQ(unread.error, SPAPIClient::unreadableReplyText());
    // After an unreadable reply this is false as well, so callers must look at the error before
    // they trust the answer.
    EXPECT_FALSE(unread.isRestricted());
    // The reply came with a success status, so it is not asked for again.
    EXPECT_EQ(sb.requestCount("/listings"), 1);

    // Statuses are not final here: a 403 is sent a second time.
    sb.clearRequests();
    CredentialRef other = connectedCredential(sb);
    // The credential is connected, but its seller is not the sandbox's own, which is what brings
    // the refusal.
    other->sellerid = QStringLiteral("A2OTHERSELLER9");
    RestrictionAPI foreign = client<RestrictionAPI>(other);
    const RestrictionResult refused = foreign.getListingsRestrictions_ListCondition("B0SBX00001", "UsedGood");
    EXPECT_FALSE(refused.error.isEmpty());
    // "STOP" is how the fee estimate reports a refusal. This client passes on another text, after
    // its second attempt.
    EXPECT_NE(refused.error, "STOP");
    EXPECT_EQ(sb.requestCount("/listings"), 2);
}

// A reply answered 200 that still says the request failed (a top-level
// "errors" list, or an offers payload whose status is a failure) is that
// call's failure: an error the caller shows, never an empty answer.
TEST_F(MarketplaceClients, AFailureInsideASuccessfulReplyIsTheCallsFailure) {
    const QByteArray errors = R"({"errors": [{"code": "InternalFailure", "message": "Try later", "details": ""}]})";
    PriceAPI prices = client<PriceAPI>();
    sb.answerNext(1, 200, R"({"payload": {"ASIN": "B0SBX00012", "status": "ServiceError", "ItemCondition": "New"}})",
                  "/products/pricing");
    // A single answer was planned. If the client repeated the request, the sandbox's own good
    // reply would follow and clear the error, so a failed payload status is evidently final at
    // once.
    const GetOffersResponse failedStatus = prices.getItemOffers_ItemCondition("B0SBX00012", "New");
    EXPECT_EQ(failedStatus.error, "ERROR: The marketplace could not give the offers (ServiceError)");
    EXPECT_FALSE(failedStatus.payload);
    // Errors are asked again once, as an error reply is.
    sb.answerNext(2, 200, R"({"payload": {"ASIN": "B0SBX00012", "status": "Success"}, "errors": [{"code": "InternalFailure", "message": "Try later"}]})",
                  "/products/pricing");
    // The payload itself says Success, yet the errors beside it win and the payload is dropped.
    // Both planned answers are needed because the request is sent twice.
    const GetOffersResponse withErrors = prices.getItemOffers_ItemCondition("B0SBX00012", "New");
    EXPECT_FALSE(withErrors.error.isEmpty());
    EXPECT_TRUE(withErrors.error.contains("Try later")) << withErrors.error.toStdString();
    EXPECT_FALSE(withErrors.payload);
    // Gathered for a caller: no entry, the error said.
    sb.answerNext(1, 200, R"({"payload": {"ASIN": "B0SBX00012", "status": "ClientError"}})", "/products/pricing");
    const GetItemOffersBatchResponse gathered = prices.getOffers({{"B0SBX00012", "New"}});
    // The failed request gets no entry in the gathered reply, so it cannot pass for a product
    // without offers.
    EXPECT_FALSE(gathered.answers({"B0SBX00012", "New"}));
    EXPECT_EQ(gathered.error, "ERROR: The marketplace could not give the offers (ClientError)");
    // "NoBuyableOffers" is an answer: an item without offers (a whole reply of its model).
    sb.answerNext(1, 200,
                  R"({"payload": {"ASIN": "B0SBX00012", "status": "NoBuyableOffers", "ItemCondition": "New",)"
                  R"( "marketplaceId": "ATVPDKIKX0DER", "Identifier": {"MarketplaceId": "ATVPDKIKX0DER",)"
                  R"( "ItemCondition": "New", "ASIN": "B0SBX00012"}, "Summary": {"TotalOfferCount": 0}, "Offers": []}})",
                  "/products/pricing");
    const GetOffersResponse none = prices.getItemOffers_ItemCondition("B0SBX00012", "New");
    EXPECT_EQ(none.error, "");
    // The payload must be present here: together with an empty error it says that the marketplace
    // answered and there is nothing on offer.
    EXPECT_TRUE(none.payload);

    // A batch entry answered 200 whose payload says it failed.
    const GetItemOffersBatchResponse batch = PriceAPI::readItemOffersBatchReply(R"({"responses": [
        {"status": {"statusCode": 200, "reasonPhrase": "OK"}, "request": {"Asin": "B0SBX00001", "ItemCondition": "New"},
         "body": {"payload": {"ASIN": "B0SBX00001", "status": "ServiceError", "ItemCondition": "New"}}},
        {"status": {"statusCode": 200, "reasonPhrase": "OK"}, "request": {"Asin": "B0SBX00012", "ItemCondition": "New"},
         "body": {"payload": {"ASIN": "B0SBX00012", "status": "Success", "ItemCondition": "New"}}}]})");
    // The entry's own statusCode is 200, so the failure is found in its payload. It stays with
    // that request: the second entry of the same reply still counts as answered.
    EXPECT_FALSE(batch.answers({"B0SBX00001", "New"}));
    // failureOf returns a null pointer for a request that did not fail, so this is asserted before
    // the pointer is followed.
    ASSERT_NE(batch.failureOf({"B0SBX00001", "New"}), nullptr);
    EXPECT_EQ(batch.failureOf({"B0SBX00001", "New"})->error,
              "ERROR: The marketplace could not give the offers (ServiceError)");
    EXPECT_TRUE(batch.answers({"B0SBX00012", "New"}));

    // Every other client: errors inside a 200 are the call's error.
    RestrictionAPI restrictions = client<RestrictionAPI>();
    // The empty list of restrictions would by itself read as free to list. The errors next to it
    // have to take precedence, on both attempts.
    sb.answerNext(2, 200, R"({"restrictions": [], "errors": [{"code": "InternalFailure", "message": "Try later"}]})",
                  "/listings");
    const RestrictionResult restricted = restrictions.getListingsRestrictions_ListCondition("B0SBX00001", "UsedGood");
    EXPECT_TRUE(restricted.error.contains("Try later")) << restricted.error.toStdString();
    CatalogAPI catalog = client<CatalogAPI>();
    // Without the errors this would be a search that found nothing.
    sb.answerNext(2, 200, R"({"numberOfResults": 0, "items": [], "errors": [{"code": "InternalFailure", "message": "Try later"}]})",
                  "/catalog");
    const std::optional<searchCatalogItemsResults> found =
        catalog.searchCatalogItemsUsingKeyword_pageToken({QStringLiteral("wombat")}, QString());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->errorText().contains("Try later")) << found->errorText().toStdString();
    // An empty list is no failure.
    sb.answerNext(1, 200, R"({"restrictions": [], "errors": []})", "/listings");
    EXPECT_EQ(restrictions.getListingsRestrictions_ListCondition("B0SBX00001", "UsedGood").error, "");
    // The numbers of planned answers above are exact, so this line confirms for the whole test
    // which replies are repeated and which are not.
    EXPECT_EQ(sb.pendingFaults(), 0);
    EXPECT_EQ(SPAPIClient::errorsInSuccess(errors).isEmpty(), false);
    // An "errors" key counts only at the top level; here it sits inside another object and holds a
    // number.
    EXPECT_EQ(SPAPIClient::errorsInSuccess(R"({"summary": {"errors": 3}})"), "");
}

// The credential starts with nothing but its marketplace, and the seller becomes known only while
// the call runs. The query must therefore be put together after the connection window has done its
// work, or the request would go out without the right seller.
TEST_F(MarketplaceClients, TheRestrictionQueryTakesTheSellerTheConnectionWindowFilledIn) {
    // The scripted window has to exist before the call, since the call is what opens it.
    ScriptedConnectionWindow window(sb, ScriptedConnectionWindow::Seller::Connects);
    auto neverConnected = std::make_shared<CredentialData>();
    neverConnected->marketplaceid = kUS;
    RestrictionAPI api = client<RestrictionAPI>(neverConnected);
    const RestrictionResult result = api.getListingsRestrictions_ListCondition("B0SBX00011", "new");
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.isRestricted());
    // A single opening serves the whole call.
    EXPECT_EQ(window.openings(), 1);
    EXPECT_EQ(sb.lastRequest("/listings")->queryValue("sellerId"), std::optional<QString>(sb.sellerId()));
}

// ---------------------------------------------------------------- fees

TEST_F(MarketplaceClients, FeeEstimateOfTheActiveAccount) {
    ScriptedAlerts alerts;
    // getFBAFee finds its account through the stored settings, so the account has to be connected
    // before the call.
    connectActiveAccount();
    OVProductDetails product;
    product.ASIN = "0306406152";
    product.price = 20.0f;
    const FBAFee fees = ProcessOffers::getFBAFee(product);
    EXPECT_FLOAT_EQ(fees.ReferralFee, 3.00f);
    EXPECT_FLOAT_EQ(fees.VariableClosingFee, 1.80f);
    EXPECT_FLOAT_EQ(fees.fbafees, 3.22f);
    // The percentage is a fraction derived from the amounts: 3.00 / 20 = 0.15.
    EXPECT_FLOAT_EQ(fees.ReferralFeePercent, 0.15f);
    EXPECT_EQ(alerts.count(), 0u);

    const auto sent = sb.lastRequest("/products/fees");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->path, "/products/fees/v0/items/0306406152/feesEstimate");
    // The header carries the SHA-256 of the body as lowercase hex, so it must be computed from
    // exactly the bytes that are sent.
    EXPECT_EQ(sent->header("x-amz-content-sha256"),
              QCryptographicHash::hash(sent->body, QCryptographicHash::Sha256).toHex());
    const QJsonObject request = QJsonDocument::fromJson(sent->body).object()["FeesEstimateRequest"].toObject();
    EXPECT_EQ(request["MarketplaceId"].toString(), kUS);
    EXPECT_EQ(request["Identifier"].toString(), "0306406152");
    // The whole object is compared, so the price consists of the listing price alone and any
    // additional part would fail.
    EXPECT_EQ(request["PriceToEstimateFees"].toObject(),
              (QJsonObject{{"ListingPrice", QJsonObject{{"CurrencyCode", "USD"}, {"Amount", 20}}}}));
    EXPECT_EQ(usageRows(fx.mainContext()).last().apiname, "getMyFeesEstimateForASIN");

    // No price: estimated at 100.
    product.price = 0;
    const FBAFee atHundred = ProcessOffers::getFBAFee(product);
    // 15 percent of 100 is 15.00. A price of 0 would leave no amount to work out a percentage
    // from.
    EXPECT_FLOAT_EQ(atHundred.ReferralFee, 15.00f);
    EXPECT_FLOAT_EQ(atHundred.ReferralFeePercent, 0.15f);
}

// The first half goes through ProcessOffers, which turns a refusal into "STOP" and an alert. The
// second calls the client directly to see the error it returns itself.
TEST_F(MarketplaceClients, FeeEstimateStopsOnARefusal) {
    ScriptedAlerts alerts;
    connectActiveAccount();
    OVProductDetails product;
    product.ASIN = "B0NOTTHERE";
    product.price = 20.0f;
    const FBAFee fees = ProcessOffers::getFBAFee(product);
    EXPECT_EQ(fees.error, "STOP");
    // The total is 0 after a failure, so a caller has to check the error before using the fees.
    EXPECT_FLOAT_EQ(fees.total(), 0.0f);
    EXPECT_EQ(sb.requestCount("/products/fees"), 1);  // 400: final at once
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "STOP");
    EXPECT_EQ(alerts.last().windowTitle, "Error");

    // A success reply that is not its model's shape: the unreadable-reply
    // failure, not repeated, never fees of 0.
    ProductFeesAPI api = client<ProductFeesAPI>();
    // The total is a bare number in this reply. It is valid JSON, but reading on would lead to
    // fees of 0, which look like a real estimate.
    sb.answerNext(1, 200, R"({"payload": {"FeesEstimateResult": {"FeesEstimate": {"TotalFeesEstimate": 3}}}})",
                  "/products/fees");
    const auto unreadable =
        api.getMyFeesEstimateForASIN_feeRequest("0306406152", ProcessOffers::buildFeesEstimateRequest(product, kUS));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->error, SPAPIClient::unreadableReplyText());
    // The clock covers the whole test, so neither the refusal nor the unreadable reply led to a
    // wait and another attempt.
    EXPECT_TRUE(clock->sleeps().empty());
}

}  // namespace

namespace {

// One encoding for every value put into a path or query: a "%" that starts no
// escape is itself encoded (never read as one), an already encoded value is
// not encoded twice, and reserved characters never change the shape of the path.
TEST(ClientPaths, EveryPathAndQueryValueIsEncodedOnce) {
    // G is not a hexadecimal digit, so "%G1" is no escape and its percent sign becomes %25.
    EXPECT_EQ(PriceAPI::itemOffersPath("%G1"), "products/pricing/v0/items/%25G1/offers");
    // The slashes turn into %2F, which keeps the value a single path segment; dots need no
    // encoding.
    EXPECT_EQ(PriceAPI::itemOffersPath("B0/../X"), "products/pricing/v0/items/B0%2F..%2FX/offers");
    // Left as they are, the & and = would end the condition and add a parameter named x.
    EXPECT_EQ(PriceAPI::itemOffersQuery("ATVPDKIKX0DER", "New&x=1"),
              "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New%26x%3D1&CustomerType=Consumer");
    // %20 is already a complete escape and stays as it is; encoding it again would give %2520.
    EXPECT_EQ(ProductFeesAPI::feesEstimatePath("B0%20X"), "products/fees/v0/items/B0%20X/feesEstimate");
    // The seller value contains what looks like a second sellerId. Encoded, it stays part of the
    // one value, while the separators written by the method itself stay plain.
    EXPECT_EQ(RestrictionAPI::restrictionsQuery("%G1", "UsedGood", "A1&sellerId=B2", "ATVPDKIKX0DER"),
              "asin=%25G1&conditionType=used_good&sellerId=A1%26sellerId%3DB2&marketplaceIds=ATVPDKIKX0DER");
}

}  // namespace

namespace {

// A single offers reply that carries neither its payload nor errors is no
// answer: it is the unreadable-reply failure the caller shows, never "no offers".
TEST_F(MarketplaceClients, AnOffersReplyWithoutItsPayloadIsUnreadableNeverNoOffers) {
    PriceAPI api = client<PriceAPI>();
    // The payload is missing, null, or of the wrong type; all three must end in the same error.
    for (const QByteArray body : {QByteArray("{}"), QByteArray(R"({"payload":null})"), QByteArray(R"({"payload":[]})")}) {
        SCOPED_TRACE(body.toStdString());
        // The lambda runs later, during the request, and holds its own copy of the body. It
        // replaces one reply only, so a repeated request would receive the sandbox's real offers
        // and the error expected below would not appear.
        sb.reshapeNext(1, "/products/pricing/v0/items/B0SBX00012/offers", [body](const QByteArray&) { return body; });
        const GetOffersResponse reply = api.getItemOffers_ItemCondition("B0SBX00012", "New");
        EXPECT_EQ(reply.error, SPAPIClient::unreadableReplyText());
        EXPECT_FALSE(reply.payload);
    }
}

}  // namespace
