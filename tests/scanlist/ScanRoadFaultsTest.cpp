// The road of one scan under the marketplace's faults and rate limits,
// through the real barcode field: an access token the marketplace stops
// taking, a restriction check that fails, offers that cannot be read, a
// catalog that cannot be reached, and scans paced by the published limits.
#include "ScanRoadTestSupport.h"

#include "spapi/SPAPIClient.h"

using namespace scanroad;

namespace {

const QString kFaultNotFound = QStringLiteral("Product information is not found on Amazon Store");
const QString kFaultBook = QStringLiteral("9780306406157");  // ASIN 0306406152; its lowest new FBA offer is 14.99
const QString kFaultTokenExpired = QStringLiteral("The access token you provided has expired.");

class ScanRoadFaults : public ScanRoadTest {
protected:
    // Each scan a new row; a price that shows where the offers were not used.
    void SetUp() override {
        ScanRoadTest::SetUp();
        store({{"BACKUP_PRICE_MODE", "Default Price"}, {"BACKUP_PRICE_VALUE", "25.00"}});
    }
    int renewals() const { return fx.sandbox.requestCount(QStringLiteral("/OrvantaClientAPI/Token/RefreshToken")); }
    int throttled() const {
        int n = 0;
        for (const SandboxRequest& r : fx.sandbox.requests()) n += r.status == 429 ? 1 : 0;
        return n;
    }
    bool anyAlertSays(const QString& text) const {
        for (const auto& shown : alerts.shown()) {
            if (shown.request.message == text) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(ScanRoadFaults, AnAccessTokenTheMarketplaceStopsTakingIsRenewedOnceAndTheScanGoesOn) {
    open();
    fx.sandbox.expireTokenNext(1, QStringLiteral("/catalog/"));
    scan(kFaultBook);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0306406152");
    EXPECT_EQ(rows().first()->priceTotal(), "14.99");
    EXPECT_EQ(renewals(), 1);
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ScanRoadFaults, ATokenRefusedAgainAfterItsRenewalIsAnAccountErrorNeverNotFound) {
    open();
    fx.sandbox.expireTokenNext(2, QStringLiteral("/catalog/"));
    scan(kFaultBook);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(renewals(), 1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, SPAPIUtils::accountRefusedText(kFaultTokenExpired));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_FALSE(anyAlertSays(kFaultNotFound));
    // The search and its one repeat; nothing else was looked up with the refused account.
    EXPECT_EQ(catalogCalls(), (QStringList{"keywords=0306406152", "keywords=0306406152"}));
    EXPECT_EQ(field()->text(), kFaultBook);
    EXPECT_FALSE(busy());
}

TEST_F(ScanRoadFaults, TheRestrictionCheckNeverPassesOnAFailure) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> arrange;
        QString shown;
        int asked;  // restriction requests
    };
    const QString restrictions = QStringLiteral("/listings/2021-08-01/restrictions");
    const Case cases[] = {
        {"503 with an empty body, retried once", [&](Sandbox& sb) { sb.answerNext(2, 503, "", restrictions); },
         QStringLiteral("Service Unavailable (503)"), 2},
        {"a success that cannot be read, final", [&](Sandbox& sb) { sb.malformedNext(1, restrictions); },
         SPAPIClient::unreadableReplyText(), 1},
    };
    store({{"ShowRestriction", "1"}});
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(std::chrono::seconds(10));
        fx.sandbox.clearRequests();
        const size_t alertsBefore = alerts.count();
        c.arrange(fx.sandbox);
        // B0SBX00002 is restricted in new condition.
        scan(QStringLiteral("4006381333931"));
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(fx.sandbox.requestCount(restrictions), c.asked);
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().message, c.shown);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(modal.opened().empty());  // no restriction window, no price dialog
        EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
        EXPECT_FALSE(busy());
    }
}

TEST_F(ScanRoadFaults, AFailedOffersCallIsShownAndTheRowTakesTheRulesPrice) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> arrange;
        QString shown;
    };
    const QString offers = QStringLiteral("/products/pricing/");
    const Case cases[] = {
        {"not JSON", [&](Sandbox& sb) { sb.malformedNext(1, offers); }, SPAPIClient::unreadableReplyText()},
        {"cut short",
         [&](Sandbox& sb) { sb.answerNext(1, 200, R"({"payload":{"ASIN":"0306406152","Offers":[{"Listi)", offers); },
         SPAPIClient::unreadableReplyText()},
        {"500 after the retries", [&](Sandbox& sb) { sb.failNext(2, 500, offers); },
         QStringLiteral("We encountered an internal error. Please try again.")},
    };
    open();
    int expectedRows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(std::chrono::seconds(10));
        const size_t alertsBefore = alerts.count();
        c.arrange(fx.sandbox);
        scan(kFaultBook);
        // The Part's failure path, visibly: the rules' price, and the error shown.
        ASSERT_EQ(rows().size(), ++expectedRows);
        EXPECT_EQ(rows().last()->priceTotal(), "25.00");
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().message, c.shown);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    }
    // With the offers back, the row is priced from them again.
    clock->advance(std::chrono::seconds(10));
    scan(kFaultBook);
    EXPECT_EQ(rows().last()->priceTotal(), "14.99");
}

TEST_F(ScanRoadFaults, ACatalogThatCannotBeReachedIsNotNotFound) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> arrange;
        QString shownPrefix;
    };
    const QString catalog = QStringLiteral("/catalog/");
    const Case cases[] = {
        {"the connection dropped on every attempt", [&](Sandbox& sb) { sb.dropConnectionNext(2, catalog); },
         QStringLiteral("Cannot reach the marketplace: ")},
        {"a 503 on every attempt", [&](Sandbox& sb) { sb.failNext(2, 503, catalog); },
         QStringLiteral("Cannot reach the marketplace: Service temporarily unavailable. Please try again.")},
        {"a 500 without a body on every attempt", [&](Sandbox& sb) { sb.answerNext(2, 500, "", catalog); },
         QStringLiteral("Cannot reach the marketplace: Internal Server Error (500)")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(std::chrono::seconds(10));
        fx.sandbox.clearRequests();
        const size_t alertsBefore = alerts.count();
        c.arrange(fx.sandbox);
        scan(kFaultBook);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(fx.sandbox.requestCount(catalog), 2);  // the search, retried once; nothing after it
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_TRUE(alerts.last().message.startsWith(c.shownPrefix)) << alerts.last().message.toStdString();
        EXPECT_GT(alerts.last().message.size(), QStringLiteral("Cannot reach the marketplace: ").size());
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_FALSE(anyAlertSays(kFaultNotFound));
        // The code stays in the field for a rescan; the scan sounds as one that found nothing.
        EXPECT_EQ(field()->text(), kFaultBook);
        EXPECT_TRUE(sounds.played().contains(QStringLiteral("notfound")));
        EXPECT_FALSE(busy());
    }
    // A code the catalog does not have is still "not found".
    clock->advance(std::chrono::seconds(10));
    scan(QStringLiteral("4242424242424"));
    EXPECT_EQ(alerts.last().message, kFaultNotFound);
}

TEST_F(ScanRoadFaults, AUpcScanUnderTheMarketplacesLimitsDrawsNoThrottling) {
    // Every lookup a UPC needs (keywords, ISBN, EAN, UPC) against a catalog
    // burst of 2, then the restriction check, the offers and the fees.
    store({{"ShowRestriction", "1"}, {"ExtendedData1", "MF Fee Preview"}});
    fx.sandbox.setRateLimitsEnforced(true);
    open();
    // The marketplace's keyword search does not find a product by its UPC.
    fx.sandbox.answerNext(1, 200, R"({"numberOfResults":0,"items":[]})", QStringLiteral("/catalog/"));
    const QDateTime start = clock->now();
    scan(QStringLiteral("084215002332"));  // B0SBX00005
    const qint64 tookMs = start.msecsTo(clock->now());
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "B0SBX00005");
    EXPECT_EQ(catalogCalls(), (QStringList{"keywords=084215002332", "ISBN=084215002332", "EAN=084215002332",
                                           "UPC=084215002332"}));
    EXPECT_EQ(throttled(), 0);
    EXPECT_EQ(alerts.count(), 0u);
    // Two catalog searches waited for the bucket, about half a second each,
    // and the confirmation beep holds for a second; no back-off (2 s or more).
    EXPECT_GE(tookMs, 2 * 500 + 1000);
    EXPECT_LT(tookMs, 2 * 600 + 1000 + 500);
    RecordProperty("scan_ms_on_the_clock", int(tookMs));
}

TEST_F(ScanRoadFaults, TwentyScansPacedByTheScreenUnderTheLimitsGiveTwentyRowsAndNoThrottling) {
    fx.sandbox.setRateLimitsEnforced(true);
    open();
    const QDateTime start = clock->now();
    for (int i = 0; i < 20; ++i) scan(kFaultBook);
    EXPECT_EQ(rows().size(), 20);
    EXPECT_EQ(throttled(), 0);
    EXPECT_EQ(alerts.count(), 0u);
    for (ScanListObject* row : rows()) EXPECT_EQ(row->priceTotal(), "14.99");
    // The offers' bucket (one request every 2 s) sets the pace: 19 waits.
    const qint64 tookMs = start.msecsTo(clock->now());
    EXPECT_GE(tookMs, 38000);
    EXPECT_LT(tookMs, 38000 + 20 * 200);
}
