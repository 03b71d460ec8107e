// The main screen's small commands: the offer pages in the browser, the
// replenishment switches, the European number warning, and label printing
// from the grid up to the label printer.
#include "RowsTestSupport.h"

#include "app/Utilities.h"
#include "platform/Browser.h"
#include "app/SupportTicketService.h"
#include "platform/Commands.h"
#include "platform/Log.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListTable.h"
#include "support/ScriptedModal.h"
#include "support/NoCountTexts.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>

namespace {

// Exercises the main screen's small commands by writing settings and rows, opening the screen and
// pressing its buttons or calling the methods behind them. Effects are read from recorders: the
// browser's opened URLs, the modal windows, the alerts and the label printer's jobs. These
// recorders add up over a test, so many checks compare against a count taken earlier. Settings are
// often changed while a screen is open, which also shows that a command reads them when it runs.
// PrintButtons extends the fixture with three fixed rows for the printing tests.
const char* const kPrimeSuffix = "/ref=olp_prime_all?ie=UTF8&shipPromoFilter=1";
// Unlike the prime suffix, this one names the new and used conditions one by one; the text must
// match the screen's URL character for character, because whole URLs are compared.
const char* const kAllSuffix =
    "/ref=olp_page_1?ie=UTF8&f_new=true&f_used=true&f_usedAcceptable=true&f_usedGood=true&f_usedLikeNew=true"
    "&f_usedVeryGood=true&startIndex=1";

}  // namespace

// ---------------------------------------------------------------- offer pages

TEST_F(RowsTest, TheOfferButtonsOpenTheMarketplacesOfferPagesOfTheLastProduct) {
    RecordingBrowser browser;
    store({{"marketplaceIndex", "AMAZON.CO.UK"}});
    OVScanListController& w = open();
    // Nothing before a product was looked up.
    w.cmdShowPrimeClick();
    // With no product yet both commands do nothing at all: no page here, and no alert by the check
    // further down.
    w.cmdShowAllOfferClick();
    EXPECT_TRUE(browser.opened().isEmpty());

    w.setAmazonDetails(product("B0SBX00001", "New", 1));
    w.controlStatus(false);
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdShowPrime")->isEnabled());
    w.findChild<QPushButton*>("cmdShowPrime")->click();
    store({{"marketplaceIndex", "AMAZON.MX"}});
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdShowAllOffer")->isEnabled());
    w.findChild<QPushButton*>("cmdShowAllOffer")->click();
    store({{"marketplaceIndex", "AMAZON.DE"}});
    w.cmdShowPrimeClick();
    EXPECT_EQ(browser.opened(),
              (QList<QUrl>{QUrl(QStringLiteral("https://www.amazon.co.uk/gp/offer-listing/B0SBX00001") + kPrimeSuffix),
                           QUrl(QStringLiteral("https://www.amazon.com/gp/offer-listing/B0SBX00001") + kAllSuffix),
                           QUrl(QStringLiteral("https://www.amazon.de/gp/offer-listing/B0SBX00001") + kPrimeSuffix)}));
    EXPECT_TRUE(alerts.shown().empty());

    // A scan that ended without a product leaves nothing to show.
    w.setAmazonDetails(nullptr);
    w.cmdShowPrimeClick();
    EXPECT_EQ(browser.opened().size(), 3);
}

// ---------------------------------------------------------------- replenishment switches

TEST_F(RowsTest, TheReplenishmentSwitchesReadAsTrueByTheirText) {
    struct Case {
        const char* stored;  // nullptr: missing
        bool on;
    };
    // The rows fit one reading: skip leading blanks, one sign and then zeros, and the next
    // character decides, with Y, T or 1 to 9 meaning true. "  +007" comes down to 7 and is on;
    // "0.5" stops at the point and is off; "- 3" has a blank after the sign and is off.
    const Case cases[] = {
        {nullptr, false}, {"", false},    {"0", false},    {"1", true},      {"YES", true},  {"yes", true},
        {"true", true},   {"T", true},    {"no", false},   {"false", false}, {"  +007", true}, {"-1", true},
        {"00", false},    {"0.5", false}, {"abc", false},  {"9", true},     {" 0y", true},   {"- 3", false},
    };
    OVScanListController& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // All three keys get the same text, so the three getters are held to the same reading in
        // each case.
        for (const char* key : {"Replenishment", "ReplenishmentAuto", "ReplenishmentSearchFNSKU"}) {
            // A missing key is removed rather than set to an empty string, since the two are
            // separate cases.
            if (c.stored) settings().setValue(QString::fromLatin1(key), QString::fromLatin1(c.stored));
            else settings().remove(QString::fromLatin1(key));
        }
        EXPECT_EQ(w.isUseReplishment(), c.on);
        EXPECT_EQ(w.isUseReplishment_auto(), c.on);
        EXPECT_EQ(w.isUseReplishment_allowSeachByFNSKU(), c.on);
    }
    // A stored boolean.
    settings().setValue("Replenishment", true);
    EXPECT_TRUE(w.isUseReplishment());
    settings().setValue("Replenishment", false);
    EXPECT_FALSE(w.isUseReplishment());
    // Each switch is its own setting.
    store({{"Replenishment", "1"}, {"ReplenishmentAuto", "0"}, {"ReplenishmentSearchFNSKU", "0"}});
    EXPECT_TRUE(w.isUseReplishment());
    EXPECT_FALSE(w.isUseReplishment_auto());
    EXPECT_FALSE(w.isUseReplishment_allowSeachByFNSKU());
}

TEST_F(RowsTest, TheFNSKUButtonIsShownWhenReplenishmentReadsAsTrue) {
    struct Case {
        const char* stored;
        bool shown;
    };
    for (const Case c : {Case{"1", true}, Case{"Y", true}, Case{"true", true}, Case{"YES", true}, Case{"0", false},
                         Case{"", false}, Case{"no", false}}) {
        SCOPED_TRACE(c.stored);
        store({{"Replenishment", c.stored}});
        // The switch is stored before the screen opens, so the visibility checked is the one set
        // up at start.
        OVScanListController& w = open();
        // isHidden() asks about the button's own state; isVisible() would also depend on whether
        // its parents are on screen.
        EXPECT_EQ(!w.findChild<QPushButton*>("cmdPrintFNSKU")->isHidden(), c.shown);
        EXPECT_EQ(w.isUseReplishment(), c.shown);
    }
}

TEST_F(RowsTest, TheHelpAndBuildNoteButtonsFollowTheirServices) {
    // Neither service has landed: both buttons exist and are unavailable,
    // also after a busy and free cycle.
    OVScanListController& w = open();
    auto* help = w.findChild<QPushButton*>(QStringLiteral("cmdHelp"));
    auto* note = w.findChild<QPushButton*>(QStringLiteral("cmdBuildNote"));
    ASSERT_TRUE(help);
    ASSERT_TRUE(note);
    // Going free turns controls back on, so this cycle would show a button that is enabled without
    // asking whether its service exists.
    w.IAmBusyDeletate("busy");
    w.IAmFreeDelegate();
    EXPECT_FALSE(help->isEnabled());
    EXPECT_FALSE(note->isEnabled());
    EXPECT_FALSE(Commands::isAvailable("cmdHelp"));
    EXPECT_FALSE(Commands::isAvailable("cmdBuildNote"));

    // Registered before the screen starts: both are available, and each
    // button runs its service through the screen's named method.
    int tickets = 0, notes = 0;
    SupportTicketService::install([&](QWidget*, const QString&) { ++tickets; });
    MainScreenServices::shared().showNoteBuilder = [&](OVScanListController&) { ++notes; };
    // The services must be in place and the command state emptied before the second open(), so
    // that the availability checked below comes from the new start and not from the first one.
    Commands::clearForTests();
    OVScanListController& again = open();
    // The buttons are children of the screen that made them, so they are looked up again in the
    // new one.
    help = again.findChild<QPushButton*>(QStringLiteral("cmdHelp"));
    note = again.findChild<QPushButton*>(QStringLiteral("cmdBuildNote"));
    EXPECT_TRUE(help->isEnabled());
    EXPECT_TRUE(note->isEnabled());
    help->click();
    note->click();
    EXPECT_EQ(tickets, 1);
    EXPECT_EQ(notes, 1);
    // The busy state takes the build-note button with it.
    again.IAmBusyDeletate("busy");
    EXPECT_FALSE(note->isEnabled());
    again.IAmFreeDelegate();
    EXPECT_TRUE(note->isEnabled());
}

TEST_F(RowsTest, AutomaticFNSKULabelsNeedBothSwitches) {
    OVScanListController& w = open();
    struct Case {
        const char* replenishment;
        const char* printFNSKU;
        bool on;
    };
    for (const Case& c : {Case{"1", "1", true}, Case{"1", "0", false}, Case{"0", "1", false}, Case{"0", "0", false},
                          Case{"yes", "true", true}, Case{"", "1", false}}) {
        // One screen serves all the cases, so the answer has to follow the stored values at each
        // call. The pair "yes" and "true" shows that the texts are read by meaning, not compared
        // with "1".
        store({{"Replenishment", c.replenishment}, {"ReplenishmentPrintFNSKU", c.printFNSKU}});
        EXPECT_EQ(w.isAutoPrintFNSKU(), c.on) << c.replenishment << " " << c.printFNSKU;
    }
}

// ---------------------------------------------------------------- European number warning

TEST_F(RowsTest, TheEuropeanNumberWarningComesUntilTheBoxIsTicked) {
    store({{"marketplaceIndex", "AMAZON.DE"}, {"NumericEUWarning", "0"}});
    OVScanListController& w = open();
    // Closed with the box clear: it comes again.
    modal.then([](QDialog& d) { d.findChild<QPushButton*>("cmdOK")->click(); });
    w.showWarningEUNumberFormat();
    modal.then([](QDialog& d) { d.close(); });
    w.showWarningEUNumberFormat();
    modal.then([](QDialog& d) {
        // The box must start clear even after two earlier showings.
        EXPECT_FALSE(d.findChild<QCheckBox*>("chkDoNotShow")->isChecked());
        d.findChild<QCheckBox*>("chkDoNotShow")->setChecked(true);
        d.findChild<QPushButton*>("cmdOK")->click();
    });
    w.showWarningEUNumberFormat();
    EXPECT_EQ(setting("NumericEUWarning"), "1");
    // No handler is queued for this fourth call: the stored "1" has to keep the window from
    // opening, so the count stays at three.
    w.showWarningEUNumberFormat();
    EXPECT_EQ(modal.opened(), (std::vector<QString>(3, "WarningNumericNumberEU")));
    EXPECT_TRUE(OVScanListController::isEUNumberWarningAcknowledged());

    // Never on a marketplace outside Europe.
    store({{"marketplaceIndex", "AMAZON.COM"}, {"NumericEUWarning", "0"}});
    // The acknowledgement is back at "0" here, so it is the marketplace alone that keeps the
    // window away.
    OVScanListController& us = open();
    EXPECT_FALSE(OVScanListController::isEUNumberWarningAcknowledged());
    us.showWarningEUNumberFormat();
    EXPECT_EQ(modal.opened().size(), 3u);
}

// ---------------------------------------------------------------- label printing from the grid

class PrintButtons : public RowsTest {
protected:
    OVScanListController& openWithRows() {
        // addRow's numbers start at 1 but select() counts table rows from 0. Row 0 has no FNSKU,
        // row 1 is the replenished one with quantity 3, and row 2 has an FNSKU but quantity 0.
        addRow(1, {{"mSKU", "NEW-1"}, {"productID", "B0SBX00003"}, {"title", "Lantern"},
                   {"conditionMessage", "New"}, {"quantity", "5"}});
        ScanListObject* rep = addRow(2, {{"mSKU", "SBX-TV-32-FBA"}, {"productID", "B0SBX00001"}, {"title", "TV"},
                                         {"conditionMessage", "New"}, {"quantity", "3"}, {"fnsku", "X00SBXT001"}});
        rep->setIsreplist(true);
        addRow(3, {{"mSKU", "SBX-BIRDS-UVG"}, {"productID", "0306406152"}, {"title", "Birds"},
                   {"conditionMessage", "UsedVeryGood"}, {"quantity", "0"}, {"fnsku", "X00SBXB002"}});
        // Rows and settings are stored before the screen opens, so that it starts with them in
        // place.
        saveStore();
        store({{"FNSKULabel", "Avery 5160"}, {"LablePrinter", "Label Writer"}, {"ProductIDLabel", "2 x 1"},
               {"ProductIDPrinter", "Zebra"}, {"Replenishment", "1"}});
        OVScanListController& w = openWithPrinter();
        w.controlStatus(false);
        return w;
    }
    void select(OVScanListController& w, std::initializer_list<int> rows) {
        QItemSelectionModel* selection = w.findChild<ScanListTable*>("theTable")->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            const QModelIndex index = w.findChild<ScanListTable*>("theTable")->model()->index(row, 0);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current row without touching the selection. After the loop the
            // last row listed is the current one, so the order of the list matters: {1, 2} ends on
            // row 2, {2, 1} on row 1.
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
};

TEST_F(PrintButtons, AReplenishmentRowPrintsOneFNSKULabelPerUnitInOneJob) {
    OVScanListController& w = openWithRows();
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdPrintFNSKU")->isEnabled());
    select(w, {1});
    w.findChild<QPushButton*>("cmdPrintFNSKU")->click();
    ASSERT_EQ(printer->jobs.size(), 1u);
    const RecordingLabelPrinter::Job& job = printer->jobs[0];
    EXPECT_EQ(job.kind, "FNSKU");
    EXPECT_FALSE(job.preview);
    EXPECT_EQ(job.labelSize, "Avery 5160");
    EXPECT_EQ(job.printer, "Label Writer");
    const BarcodeData label = BarcodeData::InitWithData_productname_ProductCondition_warehouse("X00SBXT001", "TV", "New", "");
    EXPECT_EQ(job.label, label);
    // One job carries the label once with a count equal to the row's quantity of 3, instead of
    // three jobs.
    EXPECT_EQ(job.count, 3);

    // Several rows selected: the one selected last.
    select(w, {1, 2});
    w.cmdPrintFNSKULabel();
    // A quantity of 0 has no label to print.
    EXPECT_EQ(printer->jobs.size(), 1u);
    // The same two rows in the other order: row 1 is now current, and its quantity of 3 gives the
    // second job.
    select(w, {2, 1});
    w.cmdPrintFNSKULabel();
    EXPECT_EQ(printer->jobs.size(), 2u);
    // The row with quantity 0 was passed over silently, without an alert.
    EXPECT_TRUE(alerts.shown().empty());
}

// The row's quantity is read as a count: one that is no count prints no
// label and says why; never its leading digits, a wrapped or a held count.
TEST_F(PrintButtons, AQuantityThatIsNoCountPrintsNoFNSKULabel) {
    // The row's quantity held, and how many labels are printed when it is a
    // count.
    const auto cases = nocount::cases(CountText::kLargestCount, qint64(0), {{" 7 ", "", 7}});
    OVScanListController& w = openWithRows();
    ScanListObject* row = w.productsToList().at(1);
    // Guards the index: the row edited here must be the one that select(w, {1}) picks in the loop.
    ASSERT_EQ(row->fnsku(), "X00SBXT001");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        row->setQuantity(c.text);
        saveStore();
        select(w, {1});
        const size_t before = alerts.count();
        const size_t jobs = printer->jobs.size();
        w.cmdPrintFNSKULabel();
        // An empty refusal marks a text that is a count. Otherwise exactly one alert with that
        // text is due and the number of jobs must not move.
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.refusal);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_EQ(printer->jobs.size(), jobs);
        } else {
            EXPECT_EQ(alerts.count(), before);
            ASSERT_EQ(printer->jobs.size(), jobs + 1);
            EXPECT_EQ(printer->jobs.back().count, c.result);
        }
    }
}

TEST_F(PrintButtons, TheFNSKUButtonRefusesWithoutASelectionOrAnFNSKU) {
    OVScanListController& w = openWithRows();
    w.findChild<ScanListTable*>("theTable")->selectionModel()->clearSelection();
    w.cmdPrintFNSKULabel();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Please select an product you want to print");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");

    // Row 0 has a product ID but no FNSKU, so it passes the selection check and stops at the next
    // one with its own message.
    select(w, {0});
    w.cmdPrintFNSKULabel();
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message,
              "The FNSKU label can only be printed for replenished SKUs on this screen.  If you need to print the "
              "FBA labels for new SKUs, you can do so later on in the workflow");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(printer->jobs.empty());
}

TEST_F(PrintButtons, MissingPrinterOrLabelSettingsStopBothButtons) {
    for (const char* missing : {"FNSKULabel", "LablePrinter", "ProductIDLabel", "ProductIDPrinter"}) {
        SCOPED_TRACE(missing);
        OVScanListController& w = openWithRows();
        // Removed after openWithRows(), which writes all four settings; done earlier, the key
        // would be put back.
        settings().remove(QString::fromLatin1(missing));
        const size_t before = alerts.count();
        select(w, {1});
        // Sorts the four keys by button: FNSKULabel and LablePrinter stop the FNSKU button, the
        // other two stop the product ID button. LablePrinter is the key as stored, so its spelling
        // must be kept.
        const bool fnskuKey = QByteArray(missing).contains("FNSKU") || QByteArray(missing) == "LablePrinter";
        if (fnskuKey) w.cmdPrintFNSKULabel();
        else w.cmdPrintProductIdClicked();
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, "Not ready");
        EXPECT_EQ(alerts.last().message,
                  "There is NO printer or label selected.\nPlease select a printer & label in\nSettings->'Printer "
                  "Settings' screen");
        EXPECT_TRUE(printer->jobs.empty());
        // The other button still prints.
        if (fnskuKey) w.cmdPrintProductIdClicked();
        else w.cmdPrintFNSKULabel();
        EXPECT_EQ(printer->jobs.size(), 1u);
        // The screen goes first, so that it is not left showing rows that are about to be dropped.
        // Then the context is emptied and the stored rows are fetched afresh and deleted; without
        // this the next pass would add its three rows to the old ones.
        screen.reset();
        context()->reset();
        for (ScanListObject* row : context()->fetchObjects<ScanListObject>(FetchRequest("ScanListObject"))) {
            context()->deleteObject(row);
        }
        saveStore();
    }
}

TEST_F(PrintButtons, TheProductIdButtonPrintsOneLabelWhateverTheQuantity) {
    OVScanListController& w = openWithRows();
    // Row 0 has a quantity of 5 and no FNSKU, yet one label is due, made from its product ID.
    select(w, {0});
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdPrintProductId")->isEnabled());
    w.findChild<QPushButton*>("cmdPrintProductId")->click();
    ASSERT_EQ(printer->jobs.size(), 1u);
    EXPECT_EQ(printer->jobs[0].kind, "ProductId");
    EXPECT_FALSE(printer->jobs[0].preview);
    EXPECT_EQ(printer->jobs[0].labelSize, "2 x 1");
    EXPECT_EQ(printer->jobs[0].printer, "Zebra");
    EXPECT_EQ(printer->jobs[0].labels, (QList<BarcodeData>{BarcodeData::InitWithData_productname_ProductCondition_warehouse("B0SBX00003", "Lantern", "New", "")}));

    w.findChild<ScanListTable*>("theTable")->selectionModel()->clearSelection();
    w.cmdPrintProductIdClicked();
    EXPECT_EQ(alerts.last().message, "Please select an product you want to print");
    EXPECT_EQ(printer->jobs.size(), 1u);
}

TEST_F(PrintButtons, PrintLabelsAsksForTheAccountFirst) {
    OVScanListController& w = openWithRows();
    // Replaces the account check for the whole process, which is why the last line of the test
    // puts it back with nullptr.
    Utilities::setMWSReadyTest([] { return false; });
    w.didClickPrintLabelButton();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(printer->jobs.empty());

    Utilities::setMWSReadyTest([] { return true; });
    w.didClickPrintLabelButton();
    // The second click shows that the command can be repeated: one job for each click, and the
    // alert count still at 1 from the refusal.
    w.didClickPrintLabelButton();
    ASSERT_EQ(printer->jobs.size(), 2u);
    EXPECT_EQ(printer->jobs[1].kind, "PrintLabels");
    EXPECT_EQ(alerts.count(), 1u);
    Utilities::setMWSReadyTest(nullptr);
}

TEST_F(PrintButtons, WithoutARegisteredLabelPrinterNothingIsPrintedAndPrintLabelsStaysUnavailable) {
    OVScanListController& w = openWithRows();
    // Takes the printer from the screen while the fixture keeps its recorder, so the empty job
    // list can still be checked. The label and printer settings are present, so the "Not ready"
    // alert does not come and the lack is told in the log alone.
    w.setLabelPrinter(nullptr);
    select(w, {1});
    w.cmdPrintFNSKULabel();
    w.cmdPrintProductIdClicked();
    EXPECT_TRUE(printer->jobs.empty());
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("No label printer is registered")));
    // The Print Labels button stays unavailable until its window lands.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrintLabel")->isEnabled());
}
