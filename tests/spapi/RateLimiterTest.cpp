// The pacing of the program's own requests by the marketplace's published
// usage plans: a token bucket per operation and account on the clock.
#include "platform/Clock.h"
#include "spapi/SPAPIRateLimiter.h"
#include "spapi/SPAPIUsagePlans.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

class RateLimiter : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::install(&clock);
        limiter.reset();
    }
    void TearDown() override { Clock::install(nullptr); }
    // The waits of `count` requests asked one after the other.
    std::vector<qint64> waits(const QString& operation, int count, const QString& account = QStringLiteral("S@na")) {
        std::vector<qint64> out;
        for (int i = 0; i < count; ++i) out.push_back(limiter.acquire(operation, account).count());
        return out;
    }

    TestClock clock;
    SPAPIRateLimiter& limiter = SPAPIRateLimiter::shared();
    const qint64 m = SPAPIRateLimiter::kMargin.count();
};

TEST_F(RateLimiter, ThePublishedPlansOfEveryOperationTheProgramCalls) {
    struct Row {
        const char* operation;
        double perSecond;
        int burst;
    };
    const Row rows[] = {
        {"searchCatalogItems", 2, 2},       {"getCatalogItem", 2, 2},         {"getItemOffers", 0.5, 1},
        {"getItemOffersBatch", 0.1, 1},     {"getMyFeesEstimateForASIN", 1, 2}, {"getListingsRestrictions", 5, 10},
        {"searchListingsItems", 5, 5},      {"getDefinitionsProductType", 5, 10}, {"getInventorySummaries", 2, 2},
        {"createFeedDocument", 0.5, 15},    {"getFeedDocument", 0.0222, 10},  {"createFeed", 0.0083, 15},
        {"getFeed", 2, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const auto plan = SPAPIUsagePlans::of(QLatin1String(row.operation));
        ASSERT_TRUE(plan);
        EXPECT_DOUBLE_EQ(plan->perSecond, row.perSecond);
        EXPECT_EQ(plan->burst, row.burst);
    }
    EXPECT_FALSE(SPAPIUsagePlans::of(QStringLiteral("uploadFeed")));
}

TEST_F(RateLimiter, TheBurstGoesAtOnceThenEachRequestWaitsForItsTurn) {
    // Catalog search: 2 a second, burst 2. The turns are handed out ahead, so
    // each waiter keeps its place behind the one before (and the margin).
    EXPECT_EQ(waits(QStringLiteral("searchCatalogItems"), 4), (std::vector<qint64>{0, 0, 500 + m, 500 + m}));
    EXPECT_EQ(clock.sleeps().size(), 2u);
    // A quiet spell fills the bucket again, never beyond its burst.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(waits(QStringLiteral("searchCatalogItems"), 3), (std::vector<qint64>{0, 0, 500 + m}));
    // Offers: one every 2 s.
    EXPECT_EQ(waits(QStringLiteral("getItemOffers"), 2), (std::vector<qint64>{0, 2000 + m}));
    // Another account, or an operation without a plan, has buckets of its own.
    EXPECT_EQ(waits(QStringLiteral("getItemOffers"), 1, QStringLiteral("OTHER@na")), (std::vector<qint64>{0}));
    EXPECT_EQ(waits(QStringLiteral("uploadFeed"), 5), (std::vector<qint64>{0, 0, 0, 0, 0}));
    EXPECT_EQ(waits(QString(), 5), (std::vector<qint64>{0, 0, 0, 0, 0}));
}

TEST_F(RateLimiter, AReplyNamesTheRateAndA429EmptiesTheBucket) {
    const QString op = QStringLiteral("getItemOffers");
    EXPECT_EQ(waits(op, 1), (std::vector<qint64>{0}));
    // The marketplace says this seller may ask once a second.
    limiter.noteReply(op, QStringLiteral("S@na"), 200, "1");
    EXPECT_DOUBLE_EQ(limiter.rateOf(op, QStringLiteral("S@na")), 1.0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(waits(op, 2), (std::vector<qint64>{0, 1000 + m}));
    // Headers that name no rate change nothing.
    for (const char* header : {"", "fast", "-2", "0"}) {
        limiter.noteReply(op, QStringLiteral("S@na"), 200, header);
        EXPECT_DOUBLE_EQ(limiter.rateOf(op, QStringLiteral("S@na")), 1.0) << header;
    }
    // A 429: another program of the seller's used the turns; the next request waits a whole one.
    clock.advance(std::chrono::seconds(60));
    limiter.noteReply(op, QStringLiteral("S@na"), 429, "1");
    EXPECT_EQ(waits(op, 1), (std::vector<qint64>{1000 + m}));
}

TEST_F(RateLimiter, ANewClockStartsEveryBucketAfresh) {
    EXPECT_EQ(waits(QStringLiteral("getItemOffers"), 1), (std::vector<qint64>{0}));
    TestClock another(clock.now().addSecs(-3600));  // a clock that stands earlier
    Clock::install(&another);
    EXPECT_EQ(waits(QStringLiteral("getItemOffers"), 2), (std::vector<qint64>{0, 2000 + m}));
    Clock::install(&clock);
}

}  // namespace
