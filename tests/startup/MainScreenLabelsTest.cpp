// The main screen prints through the label printer the program registers at
// start-up: FNSKU labels of a replenishment row (by its button or as the row
// is added) and product-id labels, each list one job on the chosen printer.
#include "scanlist/MainScreenTestSupport.h"

#include "app/Utilities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/ReplishmentProduct.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "scanlist/ScanListTable.h"
#include "printing/PrintLabel.h"
#include "startup/CatalogueLabelPrinter.h"
#include "support/QtPrinters.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These tests print to a real CUPS queue and read the finished jobs back. A test notes the job
// ids, acts on the screen, takes the ids that are new and reads the barcodes from their pages.
class MainScreenLabels : public MainScreenTest {
protected:
    void SetUp() override {
        // The check for CUPS comes first because the tests here depend on its queue.
        ORV_REQUIRE_CUPS();
        MainScreenTest::SetUp();
        Clock::install(&clock);
        int index = 0;
        for (const char* code : {"New", "UsedGood"}) {
            // The conditions are stored before a screen is opened, since a test later looks one up
            // by its text through the screen.
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
        }
        saveStore();
        // The two kinds of label have their own sizes, so the paper size of a job tells which kind
        // was printed.
        store({{"FNSKULabel", "2 x 1"},
               {"LablePrinter", "Orvanta_PDF"},
               {"ProductIDLabel", "2 \u215D x 1"},
               {"ProductIDPrinter", "Orvanta_PDF"},
               {"Replenishment", "1"},
               {"PrintProductId", "1"},
               {"addexistingsku", "0"}});
    }
    void TearDown() override {
        MainScreenTest::TearDown();
        // The clock is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed. It is cleared after the base class has finished, so
        // that the clock is still there during that clean-up.
        Clock::install(nullptr);
    }

    // The screen as the program starts it, with the catalogues' printer.
    OVScanListController& openAsAtStartUp() {
        OVScanListController& w = open();
        // The screen is opened first and then given its printer. Because the type is known here,
        // later tests can cast labelPrinter() back to it.
        w.setLabelPrinter(std::make_shared<CatalogueLabelPrinter>());
        return w;
    }
    static void selectRow(OVScanListController& w, int row) {
        QItemSelectionModel* selection = w.findChild<ScanListTable*>("theTable")->selectionModel();
        const QModelIndex index = w.findChild<ScanListTable*>("theTable")->model()->index(row, 0);
        // The selection is replaced by the whole row. The current index is then set with NoUpdate,
        // which moves it without touching that selection.
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    static QList<int> jobsAfter(const QList<int>& before) {
        // The queue can still list jobs of earlier tests, so a job counts as new only if its id
        // was not there before the action.
        QList<int> added;
        for (int id : CupsSandbox::jobIds()) {
            if (!before.contains(id)) added << id;
        }
        return added;
    }
    static QList<QStringList> printedPages(int job) {
        // CUPS finishes a job some time after it is accepted, so the output is waited for before
        // the file is read. Each page then yields the list of barcodes found on it.
        const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
        QList<QStringList> pages;
        for (int p = 0; p < printed.pageCount(); ++p) pages << printed.symbols(p);
        return pages;
    }

    TestClock clock;
    RecordingSoundPlayer sound;
};

}  // namespace

TEST_F(MainScreenLabels, AReplenishmentRowOfThreeUnitsPrintsOneJobOfThreeLabels) {
    ScanListObject* row = addRow(1, {{"mSKU", "SBX-TV-32-FBA"}, {"productID", "B0SBX00001"}, {"title", "TV"},
                                     {"conditionMessage", "New"}, {"quantity", "3"}, {"fnsku", "X00SBXT001"}});
    // The mark makes this a replenishment row. It is saved before the screen opens, so that the
    // screen loads the row with it.
    row->setIsreplist(true);
    saveStore();
    OVScanListController& w = openAsAtStartUp();
    selectRow(w, 0);
    const QList<int> before = CupsSandbox::jobIds();
    w.findChild<QPushButton*>("cmdPrintFNSKU")->click();
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    // The sizes are in points, 72 to the inch, with the short side first: 1 inch is 72 and 2
    // inches are 144.
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.72x144");
    // Three units give three pages with one barcode each, all in the same job.
    EXPECT_EQ(printedPages(jobs[0]), (QList<QStringList>(3, QStringList{"X00SBXT001"})));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenLabels, AProductCodeScannedIntoTheQuantityIsRefusedBeforeAnyLabelIsMade) {
    // A UPC read into the quantity cell is no quantity the program can
    // hold: it is refused, not cut to the largest, and no label is made.
    ScanListObject* row = addRow(1, {{"mSKU", "SBX-TV-32-FBA"}, {"productID", "B0SBX00001"}, {"title", "TV"},
                                     {"conditionMessage", "New"}, {"quantity", "012345678905"},
                                     {"fnsku", "X00SBXT001"}});
    row->setIsreplist(true);
    saveStore();
    OVScanListController& w = openAsAtStartUp();
    selectRow(w, 0);
    const QList<int> before = CupsSandbox::jobIds();
    w.findChild<QPushButton*>("cmdPrintFNSKU")->click();
    // As a number the code is 12345678905, above the limit of 2147483647 that a 32-bit int can
    // hold.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "The quantity cannot be more than 2147483647");
    EXPECT_EQ(alerts.last().buttons, (QStringList{"OK"}));
    // The refusal must come before anything is sent. A quantity cut to the limit would have queued
    // over two thousand million labels.
    EXPECT_TRUE(jobsAfter(before).isEmpty());
}

TEST_F(MainScreenLabels, TheProductIdButtonPrintsOneLabelOfTheRow) {
    // The quantity is 5 so that a print following the quantity would show up as five pages instead
    // of one.
    addRow(1, {{"mSKU", "NEW-1"}, {"productID", "0974320625"}, {"title", "Emotional Intelligence 2.0"},
               {"conditionMessage", "UsedGood"}, {"quantity", "5"}});
    saveStore();
    OVScanListController& w = openAsAtStartUp();
    selectRow(w, 0);
    const QList<int> before = CupsSandbox::jobIds();
    w.findChild<QPushButton*>("cmdPrintProductId")->click();
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    // The size 2 5/8 is used as 2.62 inches: 2.62 x 72 = 188.64, where 2.625 would give 189.
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.72x188.64");
    EXPECT_EQ(printedPages(jobs[0]), (QList<QStringList>{{"0974320625"}}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenLabels, ARelistedRowPrintsALabelForEachUnitItHolds) {
    // These settings are stored before the screen opens and make it print the FNSKU labels as the
    // row is added, with no button pressed.
    store({{"UseFBAMode", "1"}, {"ReplenishmentPrintFNSKU", "1"}});
    OVScanListController& w = openAsAtStartUp();
    auto product = std::make_shared<OVProductDetails>();
    product->ASIN = QStringLiteral("B0SBX00001");
    product->searchID = product->ASIN;
    product->title = QStringLiteral("TV");
    product->saleRank = QStringLiteral("1234");
    product->productType = QStringLiteral("1");
    product->productTypeMessage = QStringLiteral("ASIN");
    product->qty = 1;  // one unit scanned
    product->price = 19.99f;
    // The condition is taken from the opened screen, so the product refers to one of the stored
    // conditions and not to a copy.
    product->condition = w.findConditionByText(QStringLiteral("New"));
    ReplishmentProduct listing;
    listing.sku = QStringLiteral("SBX-TV-32-FBA");
    listing.asin = product->ASIN;
    listing.condition = QStringLiteral("New");
    listing.fulfillmentby = QStringLiteral("Amazon");
    listing.isfba = true;
    listing.fnsku = QStringLiteral("X00FNSKU01");
    // The relist quantity differs from the single scanned unit, so the checks can tell which of
    // the two the new row takes.
    listing.replishQty = 3;  // the seller relists three units
    QList<int> before = CupsSandbox::jobIds();
    w.addNewRow_replishProduct_listMode(product, &listing, QStringLiteral("Bulk"));
    QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    ASSERT_EQ(w.productsToList().size(), 1);
    // The new row holds the 3 units of the listing, not the 1 scanned, and the number of labels
    // follows the row.
    EXPECT_EQ(w.productsToList().first()->quantity(), "3");
    EXPECT_EQ(printedPages(jobs[0]), (QList<QStringList>(3, QStringList{"X00FNSKU01"})));
    // Scanned again, the row gains the scanned unit and its one label.
    before = CupsSandbox::jobIds();
    // The same product and listing are passed again, so the existing row is raised from 3 to 4.
    // Only the unit gained gets a label, as the other three have theirs.
    w.addNewRow_replishProduct_listMode(product, &listing, QStringLiteral("Bulk"));
    jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(w.productsToList().first()->quantity(), "4");
    EXPECT_EQ(printedPages(jobs[0]), (QList<QStringList>{{"X00FNSKU01"}}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenLabels, ThePrintLabelsButtonShowsOneWindowThatKeepsWhatItHolds) {
    OVScanListController& w = openAsAtStartUp();
    // The connection test is replaced for the whole program, so it has to be put back with nullptr
    // once the last click that needs it is done.
    Utilities::setMWSReadyTest([] { return true; });
    // Available now that the label printer is registered.
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintLabel")->isEnabled());
    w.findChild<QPushButton*>("cmdPrintLabel")->click();
    auto* printer = static_cast<CatalogueLabelPrinter*>(w.labelPrinter());
    PrintLabel* window = printer->printLabelsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // It is a window of its own on the desktop although the screen is its parent, as the search
    // among the screen's children at the end shows.
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(alerts.count(), 0u);  // a printer and a label size are set
    window->findChild<QLineEdit*>(QStringLiteral("txtSearchText"))->setText(QStringLiteral("birds"));
    window->findChild<QCheckBox*>(QStringLiteral("chkPreview"))->setChecked(true);
    // Closing hides the window and does not destroy it, which is why the typed text and the
    // preview tick are still there when it is shown again.
    window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    EXPECT_FALSE(window->isVisible());

    w.didClickPrintLabelButton();
    Utilities::setMWSReadyTest(nullptr);
    // The same pointer shows that the window was brought back and not built anew.
    EXPECT_EQ(printer->printLabelsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("txtSearchText"))->text(), "birds");
    EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("chkPreview"))->isChecked());
    EXPECT_EQ(w.findChildren<PrintLabel*>().size(), 1);
}

TEST_F(MainScreenLabels, WithoutAConnectedAccountThePrintLabelsButtonSaysSo) {
    OVScanListController& w = openAsAtStartUp();
    // The account is reported as not connected. The slot is called directly, so the outcome does
    // not depend on whether the button is enabled.
    Utilities::setMWSReadyTest([] { return false; });
    w.didClickPrintLabelButton();
    Utilities::setMWSReadyTest(nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    // The account is checked before the window is made, so after the message there is still none.
    EXPECT_EQ(static_cast<CatalogueLabelPrinter*>(w.labelPrinter())->printLabelsWindow(), nullptr);
}
