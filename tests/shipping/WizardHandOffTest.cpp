// The main screen's hand-off for a batch whose transportation is confirmed:
// the placement wizard opens directly, no packing window.
#include "scanlist/MainScreenServices.h"
#include "scanlist/MainScreenTestSupport.h"

#include "boxpacking/BoxPackingHooks.h"
#include "shipping/OVScanBoxShipDone.h"
#include "shipping/ShippingHooks.h"
#include "support/ScriptedModal.h"
#include "support/StoreTableAway.h"

namespace {

// Starts each test with a store in which feed FEED-W leads through its staid to batch BATCH-W, and
// that batch to plan wf-w, so a test can enter the hand-off with the feed id alone. The hooks go
// in after the base set-up and come out in reverse order before the base tear-down.
class WizardHandOff : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        BoxPackingHooks::install();
        ShippingHooks::install();
        MainScreenServices::shared().isShipFromAddressValid = [] { return true; };
        auto* feed = context()->insertNewObject<Feed>();
        feed->setBatchid(QStringLiteral("FEED-W"));
        feed->setStaid(QStringLiteral("BATCH-W"));
        auto* batch = context()->insertNewObject<Batch>();
        batch->setBatchid(QStringLiteral("BATCH-W"));
        batch->setIsready(true);
        batch->setInboundplanid(QStringLiteral("wf-w"));
        saveStore();
    }
    void TearDown() override {
        ShippingHooks::uninstall();
        BoxPackingHooks::uninstall();
        MainScreenTest::TearDown();
    }
    ScriptedModal modal;
};

}  // namespace

TEST_F(WizardHandOff, AConfirmedTransportationOpensTheWizardInsteadOfPacking) {
    auto* shipment = context()->insertNewObject<Shipments>();
    shipment->setBatchid(QStringLiteral("BATCH-W"));
    shipment->setShipmentid(QStringLiteral("sh-1"));
    // This id on a shipment row of BATCH-W is what marks the transportation as confirmed; the
    // shared set-up stores no shipment.
    shipment->setTransportationoptionid(QStringLiteral("to-1"));
    saveStore();
    QString staid, plan;
    // Runs while the wizard is open, so the values are copied out for the checks below, and the
    // cancel ends the dialog.
    modal.then([&](QDialog& dialog) {
        auto& wizard = static_cast<OVScanBoxShipDone&>(dialog);
        staid = wizard.state()._staid;
        plan = wizard.state().inboundPlanId;
        wizard.cmdCancelClicked();
    });
    OVScanListController& w = open();
    w.StartScanBoxShip(QStringLiteral("FEED-W"));
    // Stops the test here if no dialog opened, before the list is indexed.
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened()[0], "OVScanBoxShipDone");
    EXPECT_EQ(staid, "BATCH-W");
    EXPECT_EQ(plan, "wf-w");
    EXPECT_TRUE(w.wdscan.isNull());
    EXPECT_EQ(alerts.count(), 0u);
}

// The wizard's own reading of the feed's link: unread, the store's error is
// shown and no wizard opens (never read as a feed without a workflow).
TEST_F(WizardHandOff, AFeedThatCannotBeReadOpensNoWizardAndShowsTheError) {
    // Opened while the Feed table is still there, so the single alert expected below belongs to
    // the hand-off.
    OVScanListController& w = open();
    {
        const StoreTableAway away(QStringLiteral("Feed"));
        // Called directly, not through StartScanBoxShip, so no earlier step of that method meets
        // the missing table first.
        MainScreenServices::shared().openShipmentWizard(w, QStringLiteral("FEED-W"));
    }
    EXPECT_TRUE(modal.opened().empty());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Feed"))) << alerts.last().message.toStdString();
}
