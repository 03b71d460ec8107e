// The scan's restriction and pricing steps without the main window: hosts
// that record what each step asks of the screen, in order, over the sandbox.
#include "ScanRoadTestSupport.h"

#include "catalog/PriceValues.h"
#include "catalog/ShowListingRestriction.h"
#include "feeds/ListingsTestSupport.h"

#include <QPushButton>
#include <QWidget>

namespace {

// Drives checkListingRestriction and priceProduct through two small hosts whose overrides append
// what a step asks for to a steps list. The tests compare that list as a whole, so a missing,
// extra or reordered call fails. The fixture supplies the sandbox that answers requests, the
// scripted dialogs and the recorded alerts, and SetUp sets the waits and the account before a step
// runs. Pricing results are read back from the product the test passed in.
class RecordingRestrictionHost : public ScanRestrictionHost {
public:
    QWidget* hostWindow() override { return &window; }
    void IAmBusy(const QString& text) override { steps << QStringLiteral("busy: ") + text; }
    void IAmFree() override { steps << QStringLiteral("free"); }
    void focusBarcode() override { steps << QStringLiteral("focus"); }

    QWidget window;
    QStringList steps;
};

// Rules and switches are set by the test; each read is recorded.
class RecordingPricingHost : public ScanPricingHost {
public:
    void IAmBusy(const QString& text) override { steps << QStringLiteral("busy: ") + text; }
    void IAmFree() override { steps << QStringLiteral("free"); }
    // The rules and switches are plain fields returned as they are, without an entry in steps, so
    // the expected lists hold just the busy, panel and free calls.
    PriceMode getPriceMode() override { return rule; }
    std::optional<PriceMode> getBackupPrice() override { return backup; }
    std::optional<MinMaxConfig> getMinPriceMode() override { return minRule; }
    std::optional<MinMaxConfig> getMaxPriceMode() override { return maxRule; }
    bool isScanLabelMode() override { return scanLabelMode; }
    bool shouldGetNewOffer() const override { return newOffer; }
    bool shouldGetUsedOffer() const override { return usedOffer; }
    bool shouldGetFeePreview() const override { return feePreview; }
    void showExtendedPrice_product(const QList<PriceValues>* summaries, const OVProductDetails&) override {
        // A null list and an empty one are told apart: null gives "panel: none", an empty list
        // would give "panel: 0 offers".
        steps << (summaries ? QStringLiteral("panel: %1 offers").arg(summaries->size()) : QStringLiteral("panel: none"));
    }

    PriceMode rule;
    std::optional<PriceMode> backup;
    std::optional<MinMaxConfig> minRule;
    std::optional<MinMaxConfig> maxRule;
    bool scanLabelMode = false;
    bool newOffer = false;
    bool usedOffer = false;
    bool feePreview = false;
    QStringList steps;
};

class ScanStepHosts : public ::testing::Test {
protected:
    void SetUp() override {
        // The waits are process-wide: zero here, put back in TearDown so the setting does not leak
        // into later tests.
        ScanRoadWaits::set(0, 0);
        fx.useTestClock();
        fx.selectMarketplace("AMAZON.COM", fx.sandbox.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(listingstest::connectedAccount(fx.sandbox)));
    }
    void TearDown() override { ScanRoadWaits::reset(); }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
};

}  // namespace

TEST_F(ScanStepHosts, TheRestrictionStepRunsOverTheHostsWindowAndFreesItOnStopAndOnError) {
    RecordingRestrictionHost host;
    // The television needs approval in used conditions.
    Condition* usedGood = fx.mainContext()->insertNewObject<Condition>();
    usedGood->setMessage(QStringLiteral("UsedGood"));
    ASSERT_TRUE(fx.mainContext()->save());
    OVProductDetails product;
    product.ASIN = QStringLiteral("B0SBX00001");
    product.condition = usedGood;
    QWidget* shownOver = nullptr;
    // Queued before the call because the step opens the dialog itself and returns after it closes;
    // the handler notes the parent and presses Stop from inside. The cast relies on the dialog's
    // type, which the opened() check confirms by name afterwards.
    modal.then([&](QDialog& d) {
        shownOver = d.parentWidget();
        static_cast<ShowListingRestriction&>(d).cmdStop()->click();
    });
    EXPECT_FALSE(ScanRoad::checkListingRestriction(host, product));
    EXPECT_EQ(modal.opened(), std::vector<QString>{"ShowListingRestriction"});
    EXPECT_EQ(shownOver, &host.window);
    EXPECT_EQ(host.steps, (QStringList{"busy: Check Listing Restriction ....", "free", "focus"}));

    // Continued: the step returns with the host still busy (the pricing step frees it).
    host.steps.clear();
    modal.then([](QDialog& d) { static_cast<ShowListingRestriction&>(d).cmdContinue()->click(); });
    EXPECT_TRUE(ScanRoad::checkListingRestriction(host, product));
    EXPECT_EQ(host.steps, (QStringList{"busy: Check Listing Restriction ...."}));

    // An unreadable answer: shown as an error, the host freed, no window.
    host.steps.clear();
    // One reply with status 200 and a broken body: the request itself succeeds, so it is the
    // parsing that has to fail.
    fx.sandbox.answerNext(1, 200, "{not json", QStringLiteral("/listings/2021-08-01/restrictions"));
    EXPECT_FALSE(ScanRoad::checkListingRestriction(host, product));
    EXPECT_EQ(modal.opened().size(), 2u);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(host.steps, (QStringList{"busy: Check Listing Restriction ....", "free", "focus"}));
}

TEST_F(ScanStepHosts, ThePricingStepAsksTheHostsRulesAndShowsTheOffersBeforeFreeingIt) {
    fx.sandbox.addProduct(scanroad::product(QStringLiteral("B0HOST0001"), QStringLiteral("Hosted wombat"), 4321, 17.25));
    RecordingPricingHost host;
    // The one offer stands at 17.25 and the rule adds 0.5, which gives the 17.75 expected below;
    // the fixed minimum of 6 is taken as it stands.
    host.rule = PriceMode{QStringLiteral("NEW - Lowest FBA"), 0.5f, 0};
    host.minRule = MinMaxConfig{QStringLiteral("FixedPrice"), 0, 6.0f, 0};
    host.newOffer = true;
    OVProductDetails product;
    product.ASIN = QStringLiteral("B0HOST0001");
    product.cpu = 3.0f;

    ScanRoad::priceProduct(host, product);
    EXPECT_EQ(host.steps, (QStringList{"busy: Get Offers ....", "panel: 1 offers", "free"}));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 1);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/fees/")), 0);
    EXPECT_FLOAT_EQ(product.price, 17.75f);
    EXPECT_FLOAT_EQ(product.minprice, 6.0f);
    // Price less cpu is 17.75 - 3 = 14.75, and the fee comes off that. The fee is read from the
    // product, so the check holds whatever fee the step filled in.
    EXPECT_NEAR(product.profit, product.price - 3.0f - product.fee, 1e-4);
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ScanStepHosts, WithNoOffersToAskThePricingStepIsNeverBusyAndPricesByTheRule) {
    // newOffer and usedOffer keep their default of false, so the step sends no pricing request and
    // hands the panel a null list. The free call still comes, though no busy call went before it.
    RecordingPricingHost host;
    host.rule = PriceMode{QStringLiteral("Default Price"), 9.99f, 0};
    OVProductDetails product;
    product.ASIN = QStringLiteral("B0HOST0002");

    ScanRoad::priceProduct(host, product);
    EXPECT_EQ(host.steps, (QStringList{"panel: none", "free"}));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    EXPECT_FLOAT_EQ(product.price, 9.99f);
}
