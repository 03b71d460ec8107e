// The FBA inventory client over the sandbox's FBA listings.
#include "feeds/FBAInventoryAPI.h"

#include "ListingsTestSupport.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

#include <gtest/gtest.h>

using namespace listingstest;

namespace {

// Runs the inventory client against a sandbox marketplace and compares both ends of each call: the
// raw query the sandbox received and the page the client returned. SetUp connects an account and
// hands its credential to the client, so each test starts with a fresh sandbox and a client ready
// to call. The tests go from one page of known SKUs through encoding and paging to replies that
// are throttled, malformed or partly usable. Faults are queued on the sandbox before the call they
// should hit.
class FBAInventory : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        api.credential = connectedAccount(sb);
    }
    // The query is returned still percent-encoded, because the encoding tests must tell "%2C" from
    // a bare comma. With no matching request it is an empty string.
    QString lastQuery() const {
        const auto r = sb.lastRequest(QStringLiteral("/fba/inventory/v1/summaries"));
        return r ? r->rawQuery : QString();
    }
    // A missing page or payload gives an empty list, so paging loops can append the result before
    // they check the page. An empty list therefore does not prove that the call succeeded.
    static QStringList skusOf(const std::optional<GetInventorySummariesResponse>& page) {
        QStringList skus;
        if (page && page->payload) {
            for (const InventorySummary& s : page->payload->inventorySummaries) skus.append(s.sellerSku);
        }
        return skus;
    }

    // Must stay above sb: members are initialised in the order of declaration, and sb binds to a
    // part of fx.
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    FBAInventoryAPI api;
};

}  // namespace

TEST_F(FBAInventory, SummariesOfTheSellersFBASKUs) {
    const auto page =
        api.getInventorySummaries_nextToken("SBX-BIRDS-01,SBX-TV-32-FBA,SBX-TV-32-MF,SBX-KETTLEBELL-8", QString());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasError());
    EXPECT_EQ(lastQuery(), "granularityType=Marketplace&granularityId=ATVPDKIKX0DER&marketplaceIds=ATVPDKIKX0DER"
                           "&sellerSkus=SBX-BIRDS-01,SBX-TV-32-FBA,SBX-TV-32-MF,SBX-KETTLEBELL-8");
    ASSERT_TRUE(page->payload);
    const QList<InventorySummary>& s = page->payload->inventorySummaries;
    // This has to be a fatal assertion, since the lines below index up to s[2].
    ASSERT_EQ(s.size(), 3);  // the merchant-fulfilled SKU has no FBA inventory
    EXPECT_EQ(s[0].sellerSku, "SBX-BIRDS-01");
    EXPECT_EQ(s[0].asin, "0306406152");
    EXPECT_EQ(s[0].fnSku, "X00SBXB001");
    EXPECT_EQ(s[0].condition, "NewItem");
    EXPECT_EQ(s[0].productName, "Warehouse Birds: A Field Guide");
    EXPECT_EQ(s[0].totalQuantity, 18);  // 12 on hand and 6 inbound
    EXPECT_EQ(s[1].sellerSku, "SBX-TV-32-FBA");
    EXPECT_EQ(s[1].totalQuantity, 4);
    EXPECT_EQ(s[2].sellerSku, "SBX-KETTLEBELL-8");
    EXPECT_EQ(s[2].totalQuantity, 10);
    // A reply without pagination: the last page.
    EXPECT_FALSE(page->pagination);
    EXPECT_TRUE(page->nextToken().isEmpty());
    // Comparing the whole list also shows that the call recorded one usage row and no more.
    EXPECT_EQ(usageRows(fx.mainContext()), (QList<QPair<QString, qint64>>{{"getInventorySummaries", 200}}));
}

TEST_F(FBAInventory, EachSKUIsEncodedOnceAndTheCommasStay) {
    // The SKUs "A 1" and "B/2", as given and as a caller that already encoded them.
    for (const char* skus : {"A 1,B/2", "A%201,B%2F2", "A%201,B/2"}) {
        const auto page = api.getInventorySummaries_nextToken(QString::fromUtf8(skus), QString());
        ASSERT_TRUE(page) << skus;
        EXPECT_TRUE(lastQuery().endsWith("&sellerSkus=A%201,B%2F2")) << lastQuery().toStdString();
        // SKUs the seller does not have give an empty list inside a payload, not a failure.
        EXPECT_TRUE(page->payload->inventorySummaries.isEmpty());
    }
    // A SKU with a comma of its own travels encoded, so it stays one SKU.
    const auto sent = sb.lastRequest("/fba");
    EXPECT_EQ(sent->queryValue("sellerSkus"), "A 1,B/2");
    // Decoding the whole string before splitting it at the commas would turn these two SKUs into
    // three: SBX, ODD and SBX-SPEAKER-BLK.
    api.getInventorySummaries_nextToken("SBX%2CODD,SBX-SPEAKER-BLK", QString());
    EXPECT_TRUE(lastQuery().endsWith("&sellerSkus=SBX%2CODD,SBX-SPEAKER-BLK")) << lastQuery().toStdString();
}

TEST_F(FBAInventory, PageByPageWithTheNextToken) {
    addListings(sb, 60, "B0SBX00018", "SBX-POWER", true);
    // No SKUs: the seller's whole FBA inventory, 50 to a page.
    auto page = api.getInventorySummaries_nextToken(QString(), QString());
    ASSERT_TRUE(page);
    QStringList all = skusOf(page);
    EXPECT_EQ(all.size(), 50);
    // Copied out because page is reassigned below while the token is still needed for the expected
    // query.
    const QString token = page->nextToken();
    ASSERT_FALSE(token.isEmpty());

    // The page of a token: the token, and no SKUs even when they are given.
    page = api.getInventorySummaries_nextToken("SBX-BIRDS-01", token);
    ASSERT_TRUE(page);
    EXPECT_EQ(lastQuery(), "granularityType=Marketplace&granularityId=ATVPDKIKX0DER&marketplaceIds=ATVPDKIKX0DER"
                           "&nextToken=" + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    all += skusOf(page);
    EXPECT_TRUE(page->nextToken().isEmpty());
    // 6 fixture FBA listings and the 60 added, each once.
    EXPECT_EQ(all.size(), 66);
    // The count alone would miss one SKU repeated and another lost; the set has 66 members only if
    // no SKU came twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 66);
    EXPECT_EQ(all.last(), "SBX-POWER-60");
}

TEST_F(FBAInventory, APagingLoopEndsWhenATokenComesBack) {
    // With the 6 fixture listings this makes 126, read as pages of 50, 50 and 26.
    addListings(sb, 120, "B0SBX00018", "SBX-POWER", true);
    sb.repeatPageTokenNext(1, "/fba");
    QStringList all;
    PageTokenGuard guard;
    auto page = api.getInventorySummaries_nextToken(QString(), QString());
    all += skusOf(page);
    // follow() must run before current(): it takes the page's next token and says whether to go
    // on, and current() then gives that token for the request. It returns false for an empty
    // token, the normal end, and for one that came back.
    while (page && guard.follow(page->nextToken())) {
        page = api.getInventorySummaries_nextToken(QString(), guard.current());
        all += skusOf(page);
    }
    // Page 1, then page 2 answered with page 2's own token again: the loop stops there.
    EXPECT_TRUE(guard.stoppedOnRepeat());
    EXPECT_EQ(sb.requestCount("/fba"), 2);
    EXPECT_EQ(all.size(), 100);

    // Without the fault the same loop reads all three pages.
    sb.clearRequests();
    all.clear();
    // The first guard has already stopped on a repeat, so the second run needs one without that
    // state.
    PageTokenGuard fresh;
    page = api.getInventorySummaries_nextToken(QString(), QString());
    all += skusOf(page);
    while (page && fresh.follow(page->nextToken())) {
        page = api.getInventorySummaries_nextToken(QString(), fresh.current());
        all += skusOf(page);
    }
    EXPECT_FALSE(fresh.stoppedOnRepeat());
    EXPECT_EQ(sb.requestCount("/fba"), 3);
    EXPECT_EQ(all.size(), 126);
}

TEST_F(FBAInventory, RepliesThatDoNotMapAndErrors) {
    // "maps" says whether the body yields a reply at all, and "summaries" how many entries
    // survive, with -1 for a reply whose payload is not looked at. In the last row 2.5 is not a
    // whole quantity and 7 is not an object, so one of three entries remains.
    const struct {
        const char* body;
        bool maps;
        int summaries;
    } bodies[] = {
        {R"({"payload": {"inventorySummaries": []}})", true, 0},
        {R"({"pagination": {"nextToken": "t"}})", true, -1},
        {R"({})", true, -1},
        {R"({"payload": {"granularity": {}}})", false, 0},  // no inventorySummaries
        {R"({"payload": {"inventorySummaries": {"asin": "B1"}}})", false, 0},
        {R"([{"payload": {}}])", false, 0},
        // A summary without one of its keys (the published model requires none
        // of them) is left out; the page stays.
        {R"({"payload": {"inventorySummaries": [{"asin": "B1", "fnSku": "X", "sellerSku": "S", "condition": "NewItem",
             "productName": "P"}]}})", true, 0},
        {R"({"payload": {"inventorySummaries": [{"asin": "B1", "fnSku": "X", "sellerSku": "S", "condition": "NewItem",
             "productName": "P", "totalQuantity": 2.5}, 7, {"asin": "B2", "fnSku": "X2", "sellerSku": "S2",
             "condition": "NewItem", "productName": "P2", "totalQuantity": 3}]}})", true, 1},
    };
    for (const auto& b : bodies) {
        const auto reply = FBAInventoryAPI::readSummariesReply(QByteArray(b.body));
        EXPECT_EQ(reply.has_value(), b.maps) << b.body;
        if (!reply || b.summaries < 0) continue;
        ASSERT_TRUE(reply->payload) << b.body;
        EXPECT_EQ(reply->payload->inventorySummaries.size(), b.summaries) << b.body;
    }

    // A success that is not the model's shape is the call's failure, never "nothing found".
    sb.malformedNext(1, "/fba");
    const auto unreadable = api.getInventorySummaries_nextToken("SBX-BIRDS-01", QString());
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->error, SPAPIClient::unreadableReplyText());
    // One request in total: an unreadable success is not tried again.
    EXPECT_EQ(sb.requestCount("/fba"), 1);

    sb.throttleNext(4, "/fba");
    const auto throttled = api.getInventorySummaries_nextToken("SBX-BIRDS-01", QString());
    ASSERT_TRUE(throttled);
    EXPECT_EQ(throttled->error, "RETRY");
    EXPECT_FALSE(throttled->payload);
    // The count runs on from the unreadable call: 1 request there and 4 throttled attempts here
    // make 5, after which the client gives up with "RETRY".
    EXPECT_EQ(sb.requestCount("/fba"), 5);
}

TEST_F(FBAInventory, ASummaryWithoutOneOfItsKeysIsLeftOutAndTheRestOfThePageKept) {
    // Empties the captured log first, so the lines checked at the end come from this call.
    Log::clearCapture();
    sb.answerNext(1, 200, R"({"payload": {"granularity": {"granularityType": "Marketplace"}, "inventorySummaries": [
        {"asin": "0306406152", "fnSku": "X00SBXB001", "sellerSku": "SBX-BIRDS-01", "condition": "NewItem",
         "productName": "Warehouse Birds", "totalQuantity": 18},
        {"asin": "B0SBX00003", "sellerSku": "SBX-NO-FNSKU", "condition": "NewItem", "productName": "No FNSKU",
         "totalQuantity": 2},
        {"asin": "B0SBX00005", "fnSku": "X00SBXB005", "sellerSku": "SBX-KETTLE", "condition": "NewItem",
         "productName": "Kettle", "totalQuantity": 1}]},
        "pagination": {"nextToken": "page-2"}})", "/fba");
    const auto page = api.getInventorySummaries_nextToken("SBX-BIRDS-01,SBX-NO-FNSKU,SBX-KETTLE", QString());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasError());
    EXPECT_EQ(skusOf(page), (QStringList{"SBX-BIRDS-01", "SBX-KETTLE"}));
    // The token must survive the dropped entry, or a paging loop would end here and miss the later
    // pages.
    EXPECT_EQ(page->nextToken(), "page-2");
    // Entries are numbered from 0, so "summary 1" is the second one, SBX-NO-FNSKU.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("FBA inventory: summary 1 of the page was left out: ")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("\"fnSku\"")));
}
