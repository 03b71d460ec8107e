// The replenishment lookup over the sandbox's listings: every page followed,
// the pauses between pages, and listings turned into relist candidates.
#include "feeds/ReplenishmentUtils.h"

#include "ListingsTestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace listingstest;

namespace {

class Replenishment : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        api = ListingAPI::InitWithAccount(connectedAccount(sb));
        Log::clearCapture();
    }
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }
    static QStringList skusOf(const QList<ListingItem>& items) {
        QStringList skus;
        for (const ListingItem& item : items) skus.append(item.sku.value_or(QString()));
        return skus;
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ListingAPI api;
};

}  // namespace

TEST_F(Replenishment, FortyFiveMatchesInThreePagesWithOnePause) {
    addListings(sb, 45, "B0SBX00016", "SBX-STOOL");
    const QList<ListingItem> found =
        ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"B0SBX00016"}, "ASIN", true, api, nullptr);
    ASSERT_EQ(found.size(), 45);
    EXPECT_EQ(found.first().sku, "SBX-STOOL-01");
    EXPECT_EQ(found.last().sku, "SBX-STOOL-45");
    const QList<SandboxRequest> sent = sb.requests("/listings");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[0].queryValue("pageToken"));
    EXPECT_TRUE(sent[1].queryValue("pageToken"));
    EXPECT_TRUE(sent[2].queryValue("pageToken"));
    // No pause before the second page, half a second before the third.
    EXPECT_EQ(sleepsMs(), std::vector<qint64>{500});
}

TEST_F(Replenishment, APageTokenThatComesBackEndsThePaging) {
    addListings(sb, 45, "B0SBX00016", "SBX-STOOL");
    sb.repeatPageTokenNext(1, "/listings");
    const QList<ListingItem> found =
        ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"B0SBX00016"}, "ASIN", false, api, nullptr);
    // The first page, then the second page answered with its own token again.
    EXPECT_EQ(found.size(), 40);
    EXPECT_EQ(sb.requestCount("/listings"), 2);
    EXPECT_TRUE(Log::capturedContains("came back again; paging stopped"));
}

// A later page that fails is no end of the list: nothing is answered, and
// the failure is given with the page's error text.
TEST_F(Replenishment, ALaterPageThatFailsAnswersNothingAndItsFailure) {
    addListings(sb, 45, "B0SBX00016", "SBX-STOOL");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int requests;
    };
    const Case cases[] = {
        {"a second page the server fails", [&] { sb.delayNext(1, 0, "/listings"); sb.failNext(2, 503, "/listings"); }, 3},
        {"a third page that is no JSON", [&] { sb.delayNext(2, 0, "/listings"); sb.malformedNext(1, "/listings"); }, 3},
        {"a second page without its items",
         [&] {
             sb.delayNext(1, 0, "/listings");
             sb.answerNext(1, 200, R"({"numberOfResults":45})", "/listings");
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const int before = sb.requestCount("/listings");
        QString failure = QStringLiteral("left from before");
        const QList<ListingItem> found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(
            {"B0SBX00016"}, "ASIN", true, api, &failure);
        EXPECT_TRUE(found.isEmpty());
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_NE(failure, QStringLiteral("left from before"));
        EXPECT_EQ(sb.requestCount("/listings"), before + c.requests);
        EXPECT_EQ(sb.pendingFaults(), 0);
    }
    // The relist candidates fail the same way.
    sb.delayNext(1, 0, "/listings");
    sb.malformedNext(1, "/listings");
    QString relist;
    EXPECT_TRUE(ReplenishmentUtils::checkReplishment_api({"B0SBX00016"}, api, &relist).isEmpty());
    EXPECT_FALSE(relist.isEmpty());
    // Whole again: every listing, no failure.
    QString failure = QStringLiteral("left from before");
    EXPECT_EQ(ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"B0SBX00016"}, "ASIN", true, api,
                                                                               &failure)
                  .size(),
              45);
    EXPECT_EQ(failure, QString());
}

TEST_F(Replenishment, IdentifiersAreJoinedAndFailuresFindNothing) {
    QList<ListingItem> found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(
        {"SBX-TV-32-MF", "SBX JUICER/A+1", "SBX-KETTLEBELL-8"}, "SKU", false, api, nullptr);
    EXPECT_EQ(skusOf(found), (QStringList{"SBX-TV-32-MF", "SBX-KETTLEBELL-8", "SBX JUICER/A+1"}));
    EXPECT_TRUE(sb.lastRequest("/listings")
                    ->rawQuery.contains("identifiers=SBX-TV-32-MF,SBX%20JUICER%2FA%2B1,SBX-KETTLEBELL-8&identifiersType=SKU"));
    EXPECT_TRUE(clock->sleeps().empty());

    found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"NO-SUCH-SKU"}, "SKU", false, api, nullptr);
    EXPECT_TRUE(found.isEmpty());

    // A page that fails (its error text dropped) or does not map contributes nothing.
    sb.failNext(2, 503, "/listings");
    found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"SBX-TV-32-MF"}, "SKU", false, api, nullptr);
    EXPECT_TRUE(found.isEmpty());
    sb.malformedNext(1, "/listings");
    found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"SBX-TV-32-MF"}, "SKU", false, api, nullptr);
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(Replenishment, RelistCandidatesOfAProduct) {
    const QList<ReplishmentProduct> products = ReplenishmentUtils::checkReplishment_api({"0306406152"}, api, nullptr);
    const auto sent = sb.lastRequest("/listings");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->queryValue("identifiersType"), "ASIN");
    EXPECT_EQ(sent->queryValue("includedData"), "summaries,attributes,issues,fulfillmentAvailability");

    struct Expected {
        const char* sku;
        const char* condition;
        const char* by;
        qint64 qty;
        const char* fnsku;
    };
    const Expected expected[] = {
        {"SBX-BIRDS-01", "New", "Amazon", 12, "X00SBXB001"},
        {"SBX-BIRDS-ULN", "UsedLikeNew", "Merchant", 2, ""},
        {"SBX-BIRDS-UVG", "UsedVeryGood", "Amazon", 3, "X00SBXB002"},
        {"SBX-BIRDS-UG", "UsedGood", "Merchant", 1, ""},
        {"SBX-BIRDS-UA", "UsedAcceptable", "Merchant", 0, ""},
        {"SBX-BIRDS-RF", "Refurbished", "Merchant", 1, ""},
        {"SBX-BIRDS-CLN", "CollectibleLikeNew", "Merchant", 1, ""},
        {"SBX-BIRDS-CVG", "CollectibleVeryGood", "Amazon", 1, "X00SBXB003"},
        {"SBX-BIRDS-CG", "CollectibleGood", "Merchant", 1, ""},
        {"SBX-BIRDS-CA", "CollectibleAcceptable", "Merchant", 1, ""},
    };
    ASSERT_EQ(products.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ReplishmentProduct& p = products[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.sku);
        EXPECT_EQ(p.sku, QString::fromLatin1(e.sku));
        EXPECT_EQ(p.asin, "0306406152");
        EXPECT_EQ(p.title, "Warehouse Birds: A Field Guide");
        EXPECT_EQ(p.condition, QString::fromLatin1(e.condition));
        EXPECT_EQ(p.fulfillmentby, QString::fromLatin1(e.by));
        EXPECT_EQ(p.isfba, QString::fromLatin1(e.by) == "Amazon");
        EXPECT_EQ(p.qty, e.qty);
        EXPECT_EQ(p.fnsku, QString::fromLatin1(e.fnsku));
        EXPECT_EQ(p.price, 0.0);
        EXPECT_EQ(p.replishQty, 0);
        EXPECT_FALSE(p.isreplish);
        EXPECT_TRUE(p.listingmode.isNull());
        EXPECT_TRUE(p.minprice.isNull());
    }
    EXPECT_EQ(products[1].note, "Like new: no marks, crisp pages, dust jacket intact.");
    EXPECT_EQ(products[0].note, "");

    EXPECT_TRUE(ReplenishmentUtils::checkReplishment_api({"B0SBX00017"}, api, nullptr).isEmpty());
}

TEST(ReplenishmentMapping, AListingWithoutSummariesOrStock) {
    ListingItem bare;
    bare.sku = QStringLiteral("BARE-1");
    ReplishmentProduct p = ReplenishmentUtils::Mapping(bare);
    EXPECT_EQ(p.sku, "BARE-1");
    EXPECT_TRUE(p.title.isEmpty());
    EXPECT_TRUE(p.asin.isEmpty());
    EXPECT_TRUE(p.fnsku.isEmpty());
    EXPECT_EQ(p.condition, "New");
    EXPECT_EQ(p.fulfillmentby, "Merchant");
    EXPECT_FALSE(p.isfba);
    EXPECT_EQ(p.qty, 0);

    ListingItem fba = bare;
    fulfillmentAvailability channel;
    channel.fulfillmentChannelCode = QStringLiteral("AMAZON_EU");
    channel.quantity = 6;
    fba.fulfillmentAvailability = QList<fulfillmentAvailability>{channel};
    p = ReplenishmentUtils::Mapping(fba);
    EXPECT_EQ(p.fulfillmentby, "Amazon");
    EXPECT_TRUE(p.isfba);
    EXPECT_EQ(p.qty, 6);
}
