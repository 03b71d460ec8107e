// The final tab's box-content labels through the real wizard: the size and
// printer of the settings, "[ALL]" and the print button put one label per box
// of the selected shipment on the private CUPS daemon, each symbol the box's
// exact contents.
#include "WizardTestSupport.h"

#include "printing/PrintingSettings.h"
#include "shipping/ShipmentBoxContentLabels.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

using namespace shiptest;

TEST_F(WizardTest, TheFinalTabPrintsEveryBoxOfTheSelectedShipmentOnce) {
    ORV_REQUIRE_CUPS();
    PrintingSettings settings;
    settings.setBoxContentBoxLabel(QStringLiteral("4 x 6\""));
    settings.setBoxPrinter(QStringLiteral("ORVANTA_PDF"));
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    EXPECT_EQ(w.cboBoxLabels->currentText(), QStringLiteral("4 x 6\""));
    EXPECT_EQ(w.cboBoxPrinter->currentText(), CupsSandbox::printer());
    next(0);
    w.cmdConfirmClicked();
    ASSERT_EQ(w.selectedTab(), "final");
    const ScanBoxShipShipmentPtr selected = w.getSelectedConfirmShipment();
    ASSERT_TRUE(selected && selected->shipmentConfirmationId);
    QStringList expected;
    for (const Box& box : w.state()._Boxes) {
        if (box.shipmentId == selected->shipmentid) {
            expected << ShipmentBoxContentLabels::build2DBarcodeString_box(*selected, box);
        }
    }
    ASSERT_FALSE(expected.isEmpty());
    // Another shipment's boxes are listed too, and never printed.
    ASSERT_GT(w.state()._Boxes.size(), expected.size());
    ASSERT_EQ(w.cboBoxes->currentText(), ShipmentBoxContentLabels::kAllBoxes);

    const size_t shownBefore = alerts.count();
    QList<int> before = CupsSandbox::jobIds();
    w.cmdPtintBox2D->click();
    QList<int> jobs;
    for (int id : CupsSandbox::jobIds()) {
        if (!before.contains(id)) jobs << id;
    }
    // One job, a page per box.
    ASSERT_EQ(jobs.size(), 1);
    const PrintedDocument all = PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0]));
    ASSERT_EQ(all.pageCount(), expected.size());
    for (int i = 0; i < int(expected.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(expected[i].startsWith(QStringLiteral("AMZN,PO:") + *selected->shipmentConfirmationId + ","));
        EXPECT_EQ(all.symbols(i), QStringList{expected[i]});
    }
    EXPECT_EQ(alerts.count(), shownBefore);

    // One box chosen by name prints that box alone.
    w.cboBoxes->setCurrentIndex(1);
    before = CupsSandbox::jobIds();
    w.cmdPtintBox2D->click();
    jobs.clear();
    for (int id : CupsSandbox::jobIds()) {
        if (!before.contains(id)) jobs << id;
    }
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0])).symbols(0), QStringList{expected[0]});
}
