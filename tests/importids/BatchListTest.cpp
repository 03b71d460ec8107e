// The main screen's Batch List and Import commands open the Import IDs
// window once it is registered: a batch of codes goes from the window into
// the scan list, priced, with SKUs, in the screen's condition and note.
#include "ImportIDsTestSupport.h"

#include "scanlist/ImportSelection.h"
#include "scanlist/OVScanListController.h"
#include "startup/ImportIDsWindow.h"

#include <QRadioButton>
#include <QTest>

using namespace importids;

namespace {

class BatchListTest : public ImportIDsTest {
protected:
    void SetUp() override {
        ImportIDsTest::SetUp();
        OVScanListController::resetStartupForTests();
        UtilitiesAccount::setMWSReadyTest([] { return true; });
        store({{"conditionIndex", "1"},
               {"SelectedConditionNote", "Good: light wear"},
               {"UseFBAMode", "0"},
               {"ListingMethod", "Bulk Listing"},
               {"MatchPriceBulk", "NEW - Lowest FBA"},
               {"$", "plus $"},
               {"totalPrice", "0"},
               {"NumericEUWarning", "1"}});
    }
    void TearDown() override {
        screen.reset();
        ImportIDsWindow::uninstall();
        ImportIDsTest::TearDown();
    }
    OVScanListController& openScreen() {
        screen = std::make_unique<OVScanListController>();
        screen->resize(1400, 900);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        return *screen;
    }
    // What the Import IDs window does when it runs: codes added, looked up and imported.
    void importInTheWindow(const QStringList& codes, QString* condition, QString* note) {
        modal.then([this, codes, condition, note](QDialog& dialog) {
            auto* w = qobject_cast<ImportIDController*>(&dialog);
            ASSERT_NE(w, nullptr) << dialog.objectName().toStdString();
            for (const QString& code : codes) w->AddNewID(code);
            w->reloadTable();
            w->findChild<QPushButton*>("cmdProcess")->click();
            QElapsedTimer timer;
            timer.start();
            while (w->isBusy() && timer.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(2);
            }
            ASSERT_FALSE(w->isBusy());
            const QList<OVProductDetails> records = w->records();
            if (!records.isEmpty()) {
                *condition = records.first().isvalid ? QStringLiteral("found") : QStringLiteral("not found");
            }
            *note = w->tableView_viewForTableColumn_row(QStringLiteral("colvalid"), 0);
            w->findChild<QPushButton*>("cmdImportThisResult")->click();
        });
    }
    std::unique_ptr<OVScanListController> screen;
};

TEST_F(BatchListTest, BatchListIsAvailableOnlyWithTheWindowRegistered) {
    OVScanListController& w = openScreen();
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdBatchListing")->isEnabled());

    screen.reset();
    Commands::clearForTests();
    OVScanListController::resetStartupForTests();
    ImportIDsWindow::install();
    OVScanListController& again = openScreen();
    EXPECT_TRUE(again.findChild<QPushButton*>("cmdBatchListing")->isEnabled());
}

TEST_F(BatchListTest, BatchListImportsPricedRowsIntoTheScanList) {
    ImportIDsWindow::install();
    OVScanListController& w = openScreen();
    QString found, valid;
    importInTheWindow({"9780306406157", "084215001175"}, &found, &valid);
    w.findChild<QPushButton*>("cmdBatchListing")->click();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();

    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened()[0], QStringLiteral("ImportIDController"));
    EXPECT_EQ(found, QStringLiteral("found"));
    EXPECT_EQ(valid, QStringLiteral("Y"));
    const QList<ScanListObject*> rows = w.productsToList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->productID(), QStringLiteral("0306406152"));
    EXPECT_EQ(rows[1]->productID(), QStringLiteral("B0SBX00003"));
    for (const ScanListObject* row : rows) {
        EXPECT_EQ(row->conditionMessage(), QStringLiteral("UsedGood"));
        EXPECT_EQ(row->note(), QStringLiteral("Good: light wear"));
        EXPECT_TRUE(row->mSKU().startsWith(QStringLiteral("IMP-")));
        EXPECT_GT(row->priceTotal().toFloat(), 0.0f) << row->productID().toStdString();
    }
    EXPECT_FALSE(context()->hasChanges()) << "saved once";
}

TEST_F(BatchListTest, TheImportDialogsSecondChoiceOpensTheWindow) {
    ImportIDsWindow::install();
    // The Import command is there once a list-file reader is.
    MainScreenServices::shared().importListFile = [](const QString&, const QList<ScanListObject*>*) { return false; };
    OVScanListController& w = openScreen();
    modal.then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("optBatch")->click();
        dialog.findChild<QPushButton*>("cmdOK")->click();
    });
    modal.then([](QDialog& dialog) { dialog.findChild<QPushButton*>("cmdCancel")->click(); });
    w.findChild<QPushButton*>("cmdImport")->click();
    ASSERT_EQ(modal.opened().size(), 2u);
    EXPECT_EQ(modal.opened()[1], QStringLiteral("ImportIDController"));
    EXPECT_TRUE(w.productsToList().isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
