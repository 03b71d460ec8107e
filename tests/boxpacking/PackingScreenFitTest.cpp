// The packing windows on a small laptop screen (1366 x 768): each opens
// within the screen's available area, every button of its own stays within
// it, and the grid's Box and Qty columns are in view. The check runs in a
// second run of this program whose offscreen screen has that size.
#include "PackingTestSupport.h"

#include "boxpacking/OVBox.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "boxpacking/ScanBoxShip_BoxItem.h"
#include "boxpacking/ScannedItemsModel.h"
#include "support/LaptopScreen.h"

#include <QPushButton>
#include <QTableView>

using namespace packingtest;

namespace {

using laptopscreen::expectFits;

class ScreenFit : public PackingTest {};

}  // namespace

TEST_F(ScreenFit, PackingWindowsFitALaptopScreen) {
    if (!laptopscreen::checksHere()) return;
    storeFixture();
    OVScanBoxShip& w = open();
    expectFits(w);
    for (const char* name : {"btnCancelWorkflow", "btnFinishOnAmazon", "btnHelp", "btnPrinterSettings", "cmdClose",
                             "cmdDeleteSelectedRows", "cmdConfirmPackingInformation"}) {
        auto* button = w.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    // The grid's Box and Qty columns are in view.
    auto* grid = w.findChild<QTableView*>(QStringLiteral("tbProduct"));
    EXPECT_TRUE(w.rect().contains(QRect(grid->mapTo(&w, QPoint(0, 0)), grid->size())));
    for (const char* column : {"colbox", "colqty"}) {
        const int c = ScannedItemsModel::columnOf(QLatin1String(column));
        const int x = grid->columnViewportPosition(c);
        EXPECT_GE(x, 0) << column;
        EXPECT_LE(x + grid->columnWidth(c), grid->viewport()->width()) << column;
    }
    // The remaining-items window and the box dialog it opens over.
    modal.then([](QDialog& dialog) {
        auto* remaining = qobject_cast<OVScanBoxShip_Remaining*>(&dialog);
        ASSERT_NE(remaining, nullptr);
        expectFits(*remaining);
    });
    w.showRemaining(QString());
    modal.then([](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        expectFits(*box);
    });
    w.shipmentRows().at(0)->tiles().at(0)->buttonDoubleClicked();
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("OVScanBoxShip_Remaining"), QStringLiteral("OVBox")}));
}
