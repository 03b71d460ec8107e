// The sandbox's rate limits: a token bucket per operation at its published
// rate and burst, measured on the process clock, enforced only when asked.
#include "SandboxClient.h"

#include "platform/Clock.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const std::string kRateSearch = "/catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&keywords=blocks";
const std::string kRateOffers = "/products/pricing/v0/items/0306406152/offers?MarketplaceId=ATVPDKIKX0DER&ItemCondition=New";

class SandboxRateLimits : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::install(&clock);
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    void TearDown() override {
        sb.stop();
        Clock::install(nullptr);
    }
    // The statuses of `count` requests to `target` made at the clock's present moment.
    std::vector<int> burst(const std::string& target, int count) {
        SandboxClient http(sb);
        std::vector<int> statuses;
        for (int i = 0; i < count; ++i) statuses.push_back(http.get(target, SandboxClient::marketplaceHeaders(token)).status);
        return statuses;
    }

    TestClock clock;
    Sandbox sb;
    QString token;
};

TEST_F(SandboxRateLimits, OffUnlessAskedFor) {
    EXPECT_FALSE(sb.rateLimitsEnforced());
    EXPECT_EQ(burst(kRateSearch, 5), (std::vector<int>{200, 200, 200, 200, 200}));
}

TEST_F(SandboxRateLimits, EachOperationHasItsBurstThenRefillsAtItsRate) {
    sb.setRateLimitsEnforced(true);
    // Catalog search: 2 a second, burst 2.
    EXPECT_EQ(burst(kRateSearch, 3), (std::vector<int>{200, 200, 429}));
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(burst(kRateSearch, 1), (std::vector<int>{429}));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(burst(kRateSearch, 2), (std::vector<int>{200, 429}));
    clock.advance(std::chrono::seconds(10));  // never more than the burst
    EXPECT_EQ(burst(kRateSearch, 3), (std::vector<int>{200, 200, 429}));

    // Item offers: 0.5 a second, burst 1; a bucket of its own.
    EXPECT_EQ(burst(kRateOffers, 2), (std::vector<int>{200, 429}));
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(burst(kRateOffers, 1), (std::vector<int>{429}));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(burst(kRateOffers, 1), (std::vector<int>{200}));
}

TEST_F(SandboxRateLimits, RefusalIsTheMarketplacesQuotaErrorAndEveryAnswerNamesTheRate) {
    sb.setRateLimitsEnforced(true);
    SandboxClient http(sb);
    const HttpReply first = http.get(kRateOffers, SandboxClient::marketplaceHeaders(token));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("x-amzn-RateLimit-Limit"), "0.5");
    const HttpReply refused = http.get(kRateOffers, SandboxClient::marketplaceHeaders(token));
    ASSERT_EQ(refused.status, 429);
    EXPECT_EQ(refused.header("x-amzn-RateLimit-Limit"), "0.5");
    EXPECT_EQ(refused.firstError()["code"].toString(), "QuotaExceeded");
    EXPECT_EQ(refused.firstError()["message"].toString(), "You exceeded your quota for the requested resource.");
    EXPECT_EQ(sb.lastRequest()->status, 429);

    // A request refused for its token takes nothing from the bucket.
    sb.setRateLimitsEnforced(true);  // full buckets again
    EXPECT_EQ(http.get(kRateSearch, SandboxClient::marketplaceHeaders("Atza|never-issued")).status, 403);
    EXPECT_EQ(burst(kRateSearch, 3), (std::vector<int>{200, 200, 429}));
}

TEST_F(SandboxRateLimits, ControlEndpointSwitchesThemForAStandaloneRun) {
    SandboxClient http(sb);
    EXPECT_EQ(http.post("/_sandbox/rateLimits", R"({"enforced":"yes"})").status, 400);
    EXPECT_FALSE(sb.rateLimitsEnforced());
    EXPECT_EQ(http.post("/_sandbox/rateLimits", R"({"enforced":true})").status, 200);
    EXPECT_TRUE(sb.rateLimitsEnforced());
    EXPECT_EQ(burst(kRateOffers, 2), (std::vector<int>{200, 429}));
    EXPECT_EQ(http.post("/_sandbox/rateLimits", R"({"enforced":false})").status, 200);
    EXPECT_EQ(burst(kRateOffers, 2), (std::vector<int>{200, 200}));
}

}  // namespace
