// The main screen's hand-off to box packing: one packing window, kept while
// open and reused for the next feed, let go of when it closes; a batch with
// confirmed transportation goes to the shipment wizard (not there yet).
#include "scanlist/MainScreenServices.h"
#include "scanlist/MainScreenTestSupport.h"

#include "boxpacking/BoxPackingHooks.h"
#include "boxpacking/OVScanBoxShip.h"
#include "support/ScriptedModal.h"
#include "support/StoreTableAway.h"

namespace {

// Both feeds point at the same ready batch, which holds one pack group with one line. Opening
// packing from either feed therefore leads to the same single shipment, and what a test adds on
// top, such as a Shipments row, is what changes the outcome.
class PackingHandOff : public MainScreenTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the rows below are written through context().
        MainScreenTest::SetUp();
        BoxPackingHooks::install();
        // The ship-from check is fixed to true, so the hand-off does not depend on a stored
        // address.
        MainScreenServices::shared().isShipFromAddressValid = [] { return true; };
        for (const char* feedId : {"FEED-A", "FEED-B"}) {
            auto* feed = context()->insertNewObject<Feed>();
            feed->setBatchid(QString::fromLatin1(feedId));
            feed->setStaid(QStringLiteral("BATCH-H"));
        }
        auto* batch = context()->insertNewObject<Batch>();
        batch->setBatchid(QStringLiteral("BATCH-H"));
        batch->setIsready(true);
        auto* group = context()->insertNewObject<PackingGroups>();
        group->setBatchid(QStringLiteral("BATCH-H"));
        group->setPackinggroupid(QStringLiteral("pg-h"));
        group->setGroupname(QStringLiteral("P-Hand"));
        group->setOrd(1);
        auto* item = context()->insertNewObject<PackingGroupDetails>();
        item->setPackinggroupid(QStringLiteral("pg-h"));
        item->setMsku(QStringLiteral("SKU-H"));
        item->setFnsku(QStringLiteral("X00HAND001"));
        item->setAsin(QStringLiteral("B0HAND0001"));
        item->setQuantity(2);
        item->setWeight(Decimal(1.0));
        item->setUrl(QStringLiteral("http://127.0.0.1:1/h.jpg"));
        saveStore();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the hooks go before the base fixture they were
        // installed on top of.
        BoxPackingHooks::uninstall();
        MainScreenTest::TearDown();
    }
    ScriptedModal modal;
};

}  // namespace

TEST_F(PackingHandOff, OneWindowKeptReusedAndLetGo) {
    OVScanListController& w = open();
    w.StartScanBoxShip(QStringLiteral("FEED-A"));
    // A QPointer turns null when its object is destroyed, which the last check of this test relies
    // on. The cast gives null for a window of another type, and the assertion then stops before it
    // is used.
    QPointer<OVScanBoxShip> packing = qobject_cast<OVScanBoxShip*>(w.wdscan.data());
    ASSERT_TRUE(packing);
    EXPECT_TRUE(packing->isVisible());
    EXPECT_EQ(packing->feedId(), QStringLiteral("FEED-A"));
    ASSERT_EQ(packing->shipments().size(), 1);
    EXPECT_EQ(alerts.count(), 0u);

    w.StartScanBoxShip(QStringLiteral("FEED-B"));
    // The same pointer proves reuse. One shipment, not two, shows that the second feed's load
    // replaced the list instead of adding to it.
    EXPECT_EQ(w.wdscan.data(), packing.data());
    EXPECT_EQ(packing->feedId(), QStringLiteral("FEED-B"));
    EXPECT_EQ(packing->shipments().size(), 1);

    // The answer is set before the click, so that a question asked during closing already finds
    // it.
    alerts.answer(1000);
    packing->cmdCloseClick();
    EXPECT_TRUE(w.wdscan.isNull());
    // wdscan is cleared by the click itself, but the window object lives on until its deferred
    // delete is handled. No event loop runs here to do that, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(packing.isNull());
}

TEST_F(PackingHandOff, ConfirmedTransportationGoesToTheWizard) {
    auto* shipment = context()->insertNewObject<Shipments>();
    shipment->setBatchid(QStringLiteral("BATCH-H"));
    shipment->setShipmentid(QStringLiteral("sh-1"));
    shipment->setTransportationoptionid(QStringLiteral("to-1"));
    saveStore();
    OVScanListController& w = open();
    QStringList wizard;
    MainScreenServices::shared().openShipmentWizard = [&](OVScanListController&, const QString& id) { wizard << id; };
    w.StartScanBoxShip(QStringLiteral("FEED-A"));
    EXPECT_TRUE(w.wdscan.isNull());
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(wizard, QStringList{"FEED-A"});
    // The hook refers to the local list while the services object is shared, so it is cleared
    // before the list goes out of scope.
    MainScreenServices::shared().openShipmentWizard = nullptr;
}

// A feed or shipments that cannot be read when the seller starts packing:
// the store's error is shown and neither the packing window nor the wizard
// opens. Read as "not linked" or "no carriers bought", a batch whose
// carriers are bought would open for packing again.
TEST_F(PackingHandOff, AFeedOrShipmentsThatCannotBeReadOpenNothing) {
    auto* shipment = context()->insertNewObject<Shipments>();
    shipment->setBatchid(QStringLiteral("BATCH-H"));
    shipment->setShipmentid(QStringLiteral("sh-1"));
    shipment->setTransportationoptionid(QStringLiteral("to-1"));
    saveStore();
    OVScanListController& w = open();
    QStringList wizard;
    MainScreenServices::shared().openShipmentWizard = [&](OVScanListController&, const QString& id) { wizard << id; };
    for (const char* table : {"Feed", "Shipments"}) {
        SCOPED_TRACE(table);
        // Alerts add up over both rounds, so each round compares with its own starting count.
        const size_t before = alerts.count();
        {
            // The table is away only within these braces. Events are processed inside them too, so
            // that queued work also meets the missing table.
            const StoreTableAway away{QString::fromLatin1(table)};
            w.StartScanBoxShip(QStringLiteral("FEED-A"));
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(w.wdscan.isNull());
        EXPECT_TRUE(wizard.isEmpty());
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(alerts.last().message.contains(QLatin1String(table))) << alerts.last().message.toStdString();
    }
    // Readable again: the wizard.
    w.StartScanBoxShip(QStringLiteral("FEED-A"));
    // Exactly one entry: the two failed rounds added nothing, and the same feed goes through once
    // both tables are back.
    EXPECT_EQ(wizard, QStringList{"FEED-A"});
    MainScreenServices::shared().openShipmentWizard = nullptr;
}
