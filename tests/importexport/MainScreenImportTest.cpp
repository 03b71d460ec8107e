// The main screen's Import command over the real store: the account check,
// the Import dialog's choice, the open panel and the list-file reader, and
// the batch import's checks in their order.
#include "scanlist/MainScreenTestSupport.h"

#include "app/UtilitiesAccount.h"
#include "importexport/ImportExportFunctions.h"
#include "platform/FileDialogs.h"
#include "app/Utilities.h"
#include "scanlist/ImportSelection.h"
#include "scanlist/OVExportController.h"
#include "scanlist/ScanListSettings.h"
#include "support/ScriptedModal.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// 27 columns; line() and the later ownLine() must give their fields in this order, and
// withTickets() counts on the ticket number being the 23rd.
const QString kHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

QString line(const char* sku, const char* productId, const char* condition) {
    // One arg() call with all the values replaces the markers in a single pass, so a "%" sequence
    // inside a value is not taken for a marker. The runs of tabs are empty fields and must keep
    // their number, or the fields after them move to other columns.
    return QStringLiteral("1\t%1\tTitle\t1.00\t100\t%2\t1\t9.99\t1\t\t%3\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0\tBulk\t\t\t\t0\t")
        .arg(QString::fromLatin1(sku), QString::fromLatin1(productId), QString::fromLatin1(condition));
}

// Clicks a button by its object name. The assertion returns from this helper only, not from the
// test that called it.
void press(QDialog& dialog, const char* name) {
    QPushButton* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

class MainScreenImport : public MainScreenTest {
protected:
    void SetUp() override {
        // The base set-up comes first, and what follows replaces parts of the environment: the
        // account check is made to pass, and the screen's import service is tied to the real
        // list-file reader, so a click goes all the way to the store.
        MainScreenTest::SetUp();
        UtilitiesAccount::setMWSReadyTest([] { return true; });
        MainScreenServices::shared().importListFile = [](const QString& path, const QList<ScanListObject*>* rows) {
            return ImportExportFunctions().importFile_currentList(path, rows);
        };
        // Off by default here, so file lines become new rows; tests about adding to stored rows
        // switch it on themselves.
        store({{"addexistingsku", "0"}});
    }
    void TearDown() override {
        // The replaced check is set on the class and would outlast this fixture. Clearing it here
        // also covers a test that put in its own, such as the one without an account.
        UtilitiesAccount::setMWSReadyTest(nullptr);
        MainScreenTest::TearDown();
    }
    QString writeList(const QStringList& lines) {
        const QString path = dir.filePath(QStringLiteral("supplier.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((kHeader + "\n" + lines.join("\n")).toUtf8());
        return path;
    }
    // Resets the context before fetching, so the result reflects the store. Look at unsaved state,
    // such as insertedObjects(), before calling this.
    QList<ScanListObject*> rows() {
        context()->reset();
        return context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy("rowno"));
    }
    // Gives New the index 0 and UsedGood the index 1; the batch test chooses its condition by
    // these numbers.
    void addConditions() {
        int index = 0;
        for (const char* code : {"New", "UsedGood"}) {
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
        }
        saveStore();
    }

    QTemporaryDir dir;
    ScriptedModal modal;
    // Answers the open and save panels. With no answer queued a panel counts as cancelled.
    ScriptedFileDialogs files;
};

}  // namespace

TEST_F(MainScreenImport, TheCommandIsAvailableWithTheReader) {
    OVScanListController& w = open();
    EXPECT_TRUE(Commands::isAvailable(QStringLiteral("cmdImport")));
    auto* button = w.findChild<QPushButton*>(QStringLiteral("cmdImport"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(MainScreenImport, WithoutAnAccountNothingOpens) {
    // Replaces the passing check from SetUp(), and does so before the command runs.
    UtilitiesAccount::setMWSReadyTest([] { return false; });
    OVScanListController& w = open();
    w.didClickImportList();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    // The account is checked first: neither the Import dialog nor the open panel may have been
    // asked for.
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(files.requests().empty());
}

TEST_F(MainScreenImport, CancelImportsNothingEvenAfterAChoice) {
    const QString path = writeList({line("A", "B00000000A", "11")});
    // An answer is ready, so if the panel were opened by mistake the import would go through and
    // the checks below would fail.
    files.answer(path);
    // Queued before the command, because the dialog runs inside didClickImportList(). It picks the
    // batch option first, to show that Cancel overrides a choice already made.
    modal.then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("optBatch"))->click();
        press(dialog, "cmdCancel");
    });
    OVScanListController& w = open();
    w.didClickImportList();
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened().front(), "ImportSelection");
    EXPECT_TRUE(files.requests().empty());
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(MainScreenImport, TheDialogsTagsAndModes) {
    ImportSelection dialog;
    auto* fromFile = dialog.findChild<QRadioButton*>(QStringLiteral("optFromExcel"));
    auto* batch = dialog.findChild<QRadioButton*>(QStringLiteral("optBatch"));
    ASSERT_TRUE(fromFile && batch);
    // The tag of the chosen button is what selectedMode() reports: 1 for a list file and 2 for a
    // batch. Cancelling gives 0, which belongs to neither button.
    EXPECT_EQ(ImportSelection::tagOf(fromFile), 1);
    EXPECT_EQ(ImportSelection::tagOf(batch), 2);
    EXPECT_EQ(dialog.selectedMode(), 1);
    batch->click();
    EXPECT_EQ(dialog.selectedMode(), 2);
    // Loading the window starts over from the list file.
    dialog.windowDidLoad();
    EXPECT_EQ(dialog.selectedMode(), 1);
    dialog.cmdCancelClick();
    EXPECT_EQ(dialog.selectedMode(), 0);
}

TEST_F(MainScreenImport, AListFileGoesAfterTheHighestRow) {
    // The higher number is inserted first, so the last row added is not the highest one. New rows
    // must follow 7, giving 8 and 9, not 4 and 5.
    addRow(7, {{"mSKU", "OLD"}, {"productID", "B0000000OL"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    addRow(3, {{"mSKU", "LOW"}, {"productID", "B0000000LO"}, {"conditionMessage", "New"}, {"quantity", "1"}});
    saveStore();
    const QString path = writeList({line("A", "B00000000A", "11"), line("B", "B00000000B", "1")});
    files.answer(path);
    // Runs while didClickImportList() has the dialog open, so it has to be queued first.
    modal.then([](QDialog& dialog) { press(dialog, "cmdOK"); });  // the radio buttons untouched: a list file
    OVScanListController& w = open();
    w.didClickImportList();

    ASSERT_EQ(files.requests().size(), 1u);
    const FileDialogRequest asked = files.requests().front();
    EXPECT_EQ(asked.kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_TRUE(asked.filter.contains("*.txt"));
    EXPECT_EQ(asked.directory, QDir::homePath());
    // Sorted by number the rows are 3, 7, 8 and 9, so the new ones are at indexes 2 and 3 and OLD
    // is at index 1.
    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[2]->mSKU(), "A");
    EXPECT_EQ(all[2]->rowno(), 8u);
    EXPECT_EQ(all[3]->mSKU(), "B");
    EXPECT_EQ(all[3]->rowno(), 9u);
    EXPECT_EQ(all[1]->mSKU(), "OLD");
    EXPECT_EQ(all[1]->quantity(), "2");
}

TEST_F(MainScreenImport, NothingIsNumberedFromOneWhenTheHighestRowCannotBeRead) {
    addRow(7, {{"mSKU", "OLD"}, {"productID", "B0000000OL"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    saveStore();
    const QString path = writeList({line("A", "B00000000A", "11"), line("B", "B00000000B", "1")});
    // Starts as true, so the expectation below can pass only on the value the import returned.
    bool imported = true;
    {
        // The table is away only inside this block. It has to be back before rows() fetches from
        // it further down.
        const StoreTableAway away(QStringLiteral("ScanListObject"));
        // With the table gone the highest number is unknown. Taking that as an empty list would
        // number the new rows from 1 and collide with the order of the stored ones, so the import
        // has to fail.
        imported = ImportExportFunctions().importFile_currentList(path, nullptr);
    }
    EXPECT_FALSE(imported);
    ASSERT_EQ(alerts.count(), 1u);
    // Must come before rows(), whose reset would clear waiting inserts and hide them from this
    // check.
    EXPECT_TRUE(context()->insertedObjects().isEmpty()) << "no row waits to be saved with a number from 1";
    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->mSKU(), "OLD");
}

TEST_F(MainScreenImport, ACancelledOpenPanelImportsNothing) {
    modal.then([](QDialog& dialog) { press(dialog, "cmdOK"); });
    OVScanListController& w = open();
    w.didClickImportList();  // no answer queued: the panel is cancelled
    // The panel was asked for once, so the import ended at the panel and not earlier in the
    // dialog.
    EXPECT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(rows().isEmpty());
}

// The batch import's checks, in their order: the list condition, then the
// shelf location where tickets need one; the request reaches the Import IDs
// window only when both pass.
TEST_F(MainScreenImport, BatchChecksInOrder) {
    struct Case {
        const char* name;
        bool conditions;
        qint64 conditionIndex;
        std::pair<const char*, const char*> ticketSettings[4];
        const char* message;  // nullptr: the window is asked for
    };
    // With two conditions the valid indexes are 0 and 1, so -1 and 2 both fail. The first two
    // cases also have ticket settings that would ask for a shelf; getting the condition message
    // shows which check comes first. A shelf is asked for with MF_UseMFTicket and MF_AutoPrint
    // both on, or with ticket numbers and neither auto-print mode. TKIsAutoPrint with
    // MF_UseMFTicket off needs none, even with ticket numbers.
    const Case cases[] = {
        {"no conditions", false, 0, {{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "0"}},
         "Please select a list condition"},
        {"index -1", true, -1, {{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "0"}},
         "Please select a list condition"},
        {"index = count", true, 2, {{"MF_UseMFTicket", "0"}, {"MF_AutoPrint", "0"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "0"}},
         "Please select a list condition"},
        {"advanced auto print", true, 1, {{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "0"}},
         "Please select a shelf location"},
        {"ticket numbers, no mode", true, 1, {{"MF_UseMFTicket", "0"}, {"MF_AutoPrint", "0"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "1"}},
         "Please select a shelf location"},
        {"simple mode needs no shelf", true, 1, {{"MF_UseMFTicket", "0"}, {"TKIsAutoPrint", "1"}, {"TKIsPrintTicketLabel", "1"}, {"hasTicketNumber", "1"}},
         nullptr},
        {"no tickets", true, 0, {{"MF_UseMFTicket", "0"}, {"MF_AutoPrint", "0"}, {"TKIsPrintTicketLabel", "0"}, {"hasTicketNumber", "0"}},
         nullptr},
    };
    addConditions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without conditions empties the table, and the next case finds it empty and
        // fills it again, so the cases depend on this step and not on their order.
        if (!c.conditions) {
            for (Condition* condition : context()->fetchObjects<Condition>(FetchRequest())) context()->deleteObject(condition);
            saveStore();
        } else if (context()->fetchObjects<Condition>(FetchRequest()).isEmpty()) {
            addConditions();
        }
        // Only the simple-mode case sets this to 1. Without the reset, before the case's own
        // settings are stored, that value would carry over into the case after it.
        store({{"TKIsAutoPrint", "0"}});
        store({c.ticketSettings[0], c.ticketSettings[1], c.ticketSettings[2], c.ticketSettings[3]});
        store({{"SelectedConditionNote", "Clean copy"}});
        // Created anew in each pass, so a request handed over in one case cannot satisfy the next.
        std::optional<MainScreenServices::ImportIDsRequest> handed;
        MainScreenServices::shared().showImportIDs = [&handed](OVScanListController&,
                                                               const MainScreenServices::ImportIDsRequest& request) {
            handed = request;
        };
        OVScanListController& w = open();
        // Set after the window is open, so nothing done while opening can replace the case's
        // index.
        ScanListSettings().setConditionIndex(c.conditionIndex);
        const size_t before = alerts.count();
        w.showBatchLising();
        // A message means exactly one alert and no request. Without one there is no alert and the
        // request carries the condition at the chosen index: 1 gives UsedGood, 0 gives New.
        if (c.message) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.message);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_FALSE(handed.has_value());
        } else {
            EXPECT_EQ(alerts.count(), before);
            ASSERT_TRUE(handed.has_value());
            ASSERT_NE(handed->condition, nullptr);
            EXPECT_EQ(handed->condition->message(), c.conditionIndex == 1 ? "UsedGood" : "New");
            EXPECT_EQ(handed->note, "Clean copy");
            // These cases pass without a shelf having been chosen, so the request carries a null
            // location; code that takes the request has to expect that.
            EXPECT_EQ(handed->location, nullptr);
        }
    }
}

// ---------------------------------------------------------------- the import's summary

namespace {

// One line of the program's own layout with the given quantity and price.
QString ownLine(const char* sku, const char* productId, const char* condition, const char* quantity,
                const char* price, const QString& title = QStringLiteral("Title")) {
    // The markers follow the arguments, not the columns: the title is %6 though it is the third
    // field, and the price %5 comes before the quantity %4. A change in the argument order must be
    // matched here.
    return QStringLiteral("1\t%1\t%6\t1.00\t100\t%2\t1\t%5\t%4\t\t%3\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0\tBulk\t\t\t\t0\t")
        .arg(QString::fromLatin1(sku), QString::fromLatin1(productId), QString::fromLatin1(condition),
             QString::fromLatin1(quantity), QString::fromLatin1(price), title);
}

class ListImportSummary : public MainScreenImport {
protected:
    // Writes the bytes as they are, without adding a header or encoding them, for files that are
    // not UTF-8 or not text at all.
    QString writeRaw(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("supplier.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Import, List file, OK, the file in the open panel: as the seller does it.
    void importThroughTheWindow(OVScanListController& w, const QString& path) {
        // Both answers are queued before the click, because the dialog, the panel and the import
        // all run inside it. The click is a real mouse event, so callers open the window with
        // openShown().
        files.answer(path);
        modal.then([](QDialog& dialog) { press(dialog, "cmdOK"); });
        QPushButton* import = w.findChild<QPushButton*>(QStringLiteral("cmdImport"));
        ASSERT_NE(import, nullptr);
        QTest::mouseClick(import, Qt::LeftButton);
    }
    // The alert the import ended with.
    AlertRequest summary(size_t before) {
        // Exactly one alert may have come since `before`. If none came, an empty request is
        // returned, so the caller's comparison fails without last() being read on an empty record.
        EXPECT_EQ(alerts.count(), before + 1);
        return alerts.count() > before ? alerts.last() : AlertRequest();
    }
};

}  // namespace

TEST_F(ListImportSummary, RefusedLinesAreNamedWithTheirReasonsAndAMergeAddsTheFilesQuantity) {
    store({{"addexistingsku", "1"}});
    addRow(4, {{"mSKU", "OLD-SKU"}, {"productID", "B0000000MG"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    saveStore();
    const QString path = writeList({
        ownLine("A", "B00000000A", "11", "3", "9.99"),                   // line 2: a new row
        ownLine("Q", "B00000000Q", "11", "abc", "9.99"),                 // 3
        ownLine("P", "B00000000P", "11", "1", "twelve"),                 // 4
        QStringLiteral("1\tSHORT\tTitle\t1.00"),                         // 5
        ownLine("M", "B00000000M", "Mint", "1", "4.50"),                 // 6: taken as New
        ownLine("N", "B00000000N", "11", "-5", "9.99"),                  // 7
        ownLine("H", "B00000000H", "11", "99999999999999999999", "9.99"),  // 8
        ownLine("OLD-SKU", "B0000000MG", "UsedGood", "5", "9.99"),       // 9: into the stored row
        QString(),                                                       // 10: blank, passed over
        ownLine("", "B00000000E", "11", "1", "9.99"),                    // 11
    });
    OVScanListController& w = openShown();
    const size_t before = alerts.count();
    importThroughTheWindow(w, path);

    const AlertRequest shown = summary(before);
    EXPECT_EQ(shown.windowTitle, QStringLiteral("Import"));
    // The import took rows and still warns, because lines were refused.
    EXPECT_TRUE(shown.warning);
    EXPECT_EQ(shown.message,
              QString::fromUtf8("Rows imported from supplier.txt: 3 (2 new, 1 added to rows already in the list).\n"
                                "\n"
                                "Lines refused: 6\n"
                                "Line 3: the quantity \u201Cabc\u201D is not a number\n"
                                "Line 4: the price \u201Ctwelve\u201D is not a number\n"
                                "Line 5: the line ends before its column \u201CProduct ID\u201D (it has 4 fields)\n"
                                "Line 7: the quantity -5 is below 0\n"
                                "Line 8: the quantity 99999999999999999999 is above the largest count, 2147483647\n"
                                "Line 11: it has no MSKU\n"
                                "\n"
                                "Conditions not known, imported as New: 1\n"
                                "Line 6: \u201CMint\u201D"));

    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 3);
    // The stored row takes the line's 5.
    EXPECT_EQ(all[0]->rowno(), 4u);
    EXPECT_EQ(all[0]->quantity(), "7");
    EXPECT_EQ(all[0]->mSKU(), "OLD-SKU");
    EXPECT_EQ(all[1]->mSKU(), "A");
    EXPECT_EQ(all[1]->quantity(), "3");
    EXPECT_EQ(all[1]->priceTotal(), "9.99");
    EXPECT_EQ(all[2]->mSKU(), "M");
    EXPECT_EQ(all[2]->conditionMessage(), "New");
}

namespace {

// `line` with its ticket-number column (the 23rd) set.
QString withTickets(const QString& line, const char* tickets) {
    // split() keeps empty fields, so the index still matches the column. The line needs at least
    // 23 fields, which ownLine() provides.
    QStringList fields = line.split(QLatin1Char('\t'));
    fields[22] = QString::fromLatin1(tickets);
    return fields.join(QLatin1Char('\t'));
}

}  // namespace

// A line merges only into a shown row of its own SKU, whose ticket numbers
// it adds; what the row does not take is named; a line of another SKU is a
// row of its own, with everything it carries.
TEST_F(ListImportSummary, ALineMergesOnlyIntoItsOwnSKUAndWhatTheRowKeepsIsNamed) {
    store({{"addexistingsku", "1"}});
    // The row has a price and two ticket numbers of its own, so the test can tell what a merge
    // adds from what the row keeps.
    addRow(1, {{"mSKU", "OWN"},
               {"productID", "B0000000MG"},
               {"conditionMessage", "UsedGood"},
               {"quantity", "2"},
               {"priceTotal", "9.99"},
               {"ticket_number", "A1001,A1002"}});
    saveStore();
    // The three lines share product and condition, so only the SKU decides. OWN goes from 2 by 3
    // and 1 to 6, and OTHER becomes a row with its own price and ticket.
    const QString path = writeList({
        withTickets(ownLine("OWN", "B0000000MG", "UsedGood", "3", "12.50"), "A1003,A1004,A1005"),  // 2
        withTickets(ownLine("OTHER", "B0000000MG", "UsedGood", "1", "7.00"), "A2001"),             // 3
        withTickets(ownLine("OWN", "B0000000MG", "UsedGood", "1", "9.99"), "A1002"),              // 4
    });
    OVScanListController& w = openShown();
    const size_t before = alerts.count();
    importThroughTheWindow(w, path);

    EXPECT_EQ(summary(before).message.toStdString(),
              std::string("Rows imported from supplier.txt: 3 (1 new, 2 added to rows already in the list).\n"
                                "\n"
                                "Lines added to rows already in the list whose own values were not taken: 1\n"
                          "Line 2: added to the row of OWN, which keeps its price 9.99 (the line's 12.50)"));
    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->mSKU(), "OWN");
    EXPECT_EQ(all[0]->quantity(), "6");
    EXPECT_EQ(all[0]->priceTotal(), "9.99");
    EXPECT_EQ(all[0]->ticket_number(), "A1001,A1002,A1003,A1004,A1005");
    EXPECT_EQ(all[1]->mSKU(), "OTHER");
    EXPECT_EQ(all[1]->quantity(), "1");
    EXPECT_EQ(all[1]->priceTotal(), "7.00");
    EXPECT_EQ(all[1]->ticket_number(), "A2001");
}

// A quantity that is no whole number and a SKU longer than the marketplace
// takes refuse their lines, named; "2.00" is a whole number.
TEST_F(ListImportSummary, FractionsAndOverlongSKUsAreRefusedByLine) {
    // One SKU at the limit of 40 characters and one just over it, so the test fixes the limit as
    // inclusive.
    const QByteArray sku40(40, 'S'), sku41(41, 'L');
    const QString path = writeList({
        ownLine("HALF", "B00000000H", "11", "2.5", "9.99"),                // 2
        ownLine("WHOLE", "B00000000W", "11", "2.00", "9.99"),              // 3
        ownLine(sku41.constData(), "B00000000L", "11", "1", "9.99"),       // 4
        ownLine(sku40.constData(), "B00000000S", "11", "1", "9.99"),       // 5
        ownLine("TINY", "B00000000T", "11", "0.1", "9.99"),                // 6
    });
    OVScanListController& w = openShown();
    const size_t before = alerts.count();
    importThroughTheWindow(w, path);
    EXPECT_EQ(summary(before).message,
              QString::fromUtf8("Rows imported from supplier.txt: 2 (2 new, 0 added to rows already in the list).\n"
                                "\n"
                                "Lines refused: 3\n"
                                "Line 2: the quantity 2.5 is not a whole number\n"
                                "Line 4: its SKU \u201C") +
                  QString::fromLatin1(sku41) +
                  QString::fromUtf8("\u201D is longer than the 40 characters the marketplace takes\n"
                                    "Line 6: the quantity 0.1 is not a whole number"));
    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->mSKU(), "WHOLE");
    EXPECT_EQ(all[0]->quantity(), "2");
    EXPECT_EQ(all[1]->mSKU(), QString::fromLatin1(sku40));
}

// A save the store refuses is shown and takes the import back whole: no
// later save writes it, so importing the file again adds it once.
TEST_F(ListImportSummary, ARefusedSaveTakesTheImportBackSoImportingAgainAddsItOnce) {
    // The file holds both kinds of change, an addition to a stored row and a new row, because a
    // refused save has to undo both.
    store({{"addexistingsku", "1"}});
    addRow(1, {{"mSKU", "OWN"}, {"productID", "B0000000MG"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    saveStore();
    const QString path = writeList({withTickets(ownLine("OWN", "B0000000MG", "UsedGood", "3", "9.99"), "A1003"),
                                    ownLine("NEW", "B00000000N", "11", "1", "9.99")});
    OVScanListController& w = openShown();
    {
        // Saves are refused only within this block, so the second import further down can succeed.
        const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
        const size_t before = alerts.count();
        importThroughTheWindow(w, path);
        // Asks for at least one new alert and not for exactly one, since only the last is
        // examined.
        ASSERT_GT(alerts.count(), before);
        EXPECT_TRUE(alerts.last().warning);
        // Neither the raised quantity nor the new row may stay waiting in the context, or the next
        // save would write them.
        EXPECT_FALSE(context()->hasChanges());
    }
    // Whatever saves next writes nothing of the refused import.
    saveStore();
    QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->quantity(), "2");
    EXPECT_EQ(all[0]->ticket_number(), "");

    // The same file again, now accepted. The quantity becomes 2 + 3 = 5; had the first attempt
    // left its change behind, it would be 8.
    importThroughTheWindow(w, path);
    all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->quantity(), "5");
    EXPECT_EQ(all[0]->ticket_number(), "A1003");
    EXPECT_EQ(all[1]->mSKU(), "NEW");
}

// A spreadsheet's export in the Windows code page is read in it; a file that
// gives nothing says why.
TEST_F(ListImportSummary, AFileNotInUtf8IsReadInItsEncodingOrTheSummarySaysWhyNothingWasRead) {
    // Ends in a carriage return and line feed, as the Windows cases need; the cases with UTF-16
    // build their own header line.
    const QByteArray header = kHeader.toUtf8() + "\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* title;  // of the one row imported, or nullptr
        const char* message;
        bool warning;
    };
    // The bytes 96 and 80 separate Windows-1252 from Latin-1: in the first they are a dash and the
    // euro sign, in the second control characters. A file with a UTF-16 mark is not reported as
    // being in another encoding. The binary case gives its length, 12, because the text holds NUL
    // bytes at which a length count would stop.
    const Case cases[] = {
        {"Windows-1252",
         header + ownLine("W", "B00000000W", "11", "2", "5.00", QStringLiteral("TITLE")).toLatin1().replace(
                      "TITLE", QByteArray("Caf\xE9 Cr\xE8me \x96 2\x80")),
         "Caf\u00E9 Cr\u00E8me \u2013 2\u20AC",
         "Rows imported from supplier.txt: 1 (1 new, 0 added to rows already in the list).\n"
         "The file is not UTF-8 text: it was read as Windows-1252.",
         false},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) +
             [&] {
                 // utf16() gives the units in the machine's own byte order, which agrees with the
                 // FF FE mark on a little-endian machine. The size is doubled because each unit
                 // takes two bytes.
                 const QString text = kHeader + "\n" + ownLine("U", "B00000000U", "11", "1", "5.00", QString::fromUtf8("Ni\u00F1o"));
                 return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
             }(),
         "Ni\u00F1o", "Rows imported from supplier.txt: 1 (1 new, 0 added to rows already in the list).", false},
        {"not text", QByteArray("PK\x03\x04\0\0binary", 12), nullptr,
         "Nothing was imported from supplier.txt: the file is not a text file.", true},
        // UTF-16 whose last character is cut, and UTF-16 holding a NUL: as a
        // UTF-8 file, neither is taken.
        {"UTF-16 of odd length",
         QByteArray("\xFF\xFE", 2) +
             [&] {
                 // One extra byte after whole units makes the length odd, so the last character
                 // cannot be complete.
                 const QString text = kHeader + "\n" + ownLine("U", "B00000000U", "11", "1", "5.00");
                 return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) + QByteArray("7", 1);
             }(),
         nullptr, "Nothing was imported from supplier.txt: the file is marked as UTF-16LE text but ends in a cut character.",
         true},
        {"UTF-16 with a NUL",
         QByteArray("\xFF\xFE", 2) +
             [&] {
                 // The NUL is inside the title, between well-formed units, so the file is refused
                 // for its content and not for its length.
                 const QString text = kHeader + "\n" + ownLine("U", "B00000000U", "11", "1", "5.00", QStringLiteral("A") + QChar(u'\0'));
                 return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
             }(),
         nullptr, "Nothing was imported from supplier.txt: the file is not a text file.", true},
        {"header only", header, nullptr, "Nothing was imported from supplier.txt: the file holds its header line only.",
         true},
        {"every line refused", header + ownLine("Z", "B00000000Z", "11", "lots", "1.00").toUtf8(), nullptr,
         "Nothing was imported from supplier.txt: every line was refused.\n\nLines refused: 1\n"
         "Line 2: the quantity \u201Clots\u201D is not a number",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the row a previous case imported, so the count below belongs to this case alone.
        for (ScanListObject* row : rows()) context()->deleteObject(row);
        saveStore();
        const QString path = writeRaw(c.bytes);
        OVScanListController& w = openShown();
        const size_t before = alerts.count();
        importThroughTheWindow(w, path);
        const AlertRequest shown = summary(before);
        EXPECT_EQ(shown.message, QString::fromUtf8(c.message));
        EXPECT_EQ(shown.warning, c.warning);
        const QList<ScanListObject*> all = rows();
        // A title means one row was imported, and its decoded text is compared; otherwise the
        // store has to be empty.
        if (c.title) {
            ASSERT_EQ(all.size(), 1);
            EXPECT_EQ(all[0]->title(), QString::fromUtf8(c.title));
        } else {
            EXPECT_TRUE(all.isEmpty());
        }
    }
}

// ---------------------------------------------------------------- export

namespace {

// Takes over the account and dialog set-up of the import tests and adds a saved row to export and
// a way to read the result back.
class MainScreenExport : public MainScreenImport {
protected:
    void addListRow() {
        addRow(1, {{"mSKU", "SKU-1"},
                   {"productID", "B00000000A"},
                   {"productIDType", "1"},
                   {"conditionMessage", "New"},
                   {"conditionType", "11"},
                   {"quantity", "2"},
                   {"price", "9.99"},
                   {"title", "A title"}});
        saveStore();
    }
    // A file that cannot be opened gives a null string, so a check for contained text fails where
    // no file was written.
    static QString read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }
};

}  // namespace

TEST_F(MainScreenExport, EveryOpeningStartsReset) {
    OVScanListController& w = open();
    EXPECT_TRUE(Commands::isAvailable(QStringLiteral("cmdExport")));
    // The two scripts are used in order, one for each opening. This one leaves a changed option
    // and a changed owner behind and then cancels, so the second has something to find reset.
    modal.then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("optSend2Amazon"))->click();
        auto* prep = dialog.findChild<QComboBox*>(QStringLiteral("cboDefaultPrep"));
        // The owner boxes can be used only with the optSend2Amazon option.
        EXPECT_TRUE(prep->isEnabled());
        prep->setCurrentText(QStringLiteral("Seller"));
        // Another option disables the owners and keeps their texts.
        dialog.findChild<QRadioButton*>(QStringLiteral("optMFN"))->click();
        EXPECT_FALSE(prep->isEnabled());
        EXPECT_EQ(prep->currentText(), "Seller");
        EXPECT_EQ(OVExportController::selectedOption(), OVExportController::MerchantFeed);
        press(dialog, "cmdCancel");
    });
    QDialog* first = nullptr;
    modal.then([&first](QDialog& dialog) {
        first = &dialog;
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("optText"))->isChecked());
        EXPECT_EQ(OVExportController::selectedOption(), OVExportController::ListFile);
        for (const char* name : {"cboDefaultPrep", "cboDefaultLabelingOwner"}) {
            auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(name));
            EXPECT_EQ(box->currentText(), "Amazon") << name;
            EXPECT_FALSE(box->isEnabled()) << name;
        }
        press(dialog, "cmdCancel");
    });
    w.didClickExportList();
    // Taken after the first opening and compared with the dialog seen in the second, so the reset
    // has to happen on a reused object and does not come from building a new one.
    QDialog* kept = w.mExportController;
    w.didClickExportList();
    EXPECT_EQ(first, kept);  // the same dialog, reset
    EXPECT_TRUE(files.requests().empty());  // cancelling writes nothing
}

TEST_F(MainScreenExport, ACancelledSavePanelKeepsTheDialog) {
    OVScanListController& w = open();
    // Used directly and not through the screen's command, so cmdOK() can be called and the
    // finished signal watched without a modal run.
    OVExportController dialog;
    dialog.setMMainScreen(&w);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
    dialog.cmdOK();  // no answer queued: the panel is cancelled
    EXPECT_EQ(files.requests().size(), 1u);
    // Cancelling the panel goes back to the dialog, so the chosen options are still there for
    // another try.
    EXPECT_FALSE(finished);
}

// A name typed without ".txt" gets it after the panel: an existing file of
// that name is replaced only when the seller says so.
TEST_F(MainScreenExport, ANameThatBecomesAnExistingFileAsksBeforeReplacingIt) {
    addListRow();
    OVScanListController& w = open();
    const QString existing = dir.filePath(QStringLiteral("stock.txt"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    // Closed before the export, so the text is on disk when the file is checked and replaced.
    old.close();
    OVExportController dialog;
    dialog.setMMainScreen(&w);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });

    // The panel returns "stock", a name that does not exist yet. Only with ".txt" added does it
    // become the existing file, so the question has to come after the panel, from the export
    // itself.
    files.answer(dir.filePath(QStringLiteral("stock")));
    alerts.answer(kAlertSecondButton);  // Cancel
    dialog.cmdOK();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cstock.txt\u201D already exists. Do you want to replace it?"));
    EXPECT_EQ(alerts.last().buttons, (QStringList{"Replace", "Cancel"}));
    // The answer is needed before anything is written: after Cancel the old content is still
    // whole.
    EXPECT_EQ(read(existing), QStringLiteral("kept"));
    EXPECT_FALSE(finished) << "as a cancelled panel: the dialog stays open";

    // The same dialog goes on after the cancelled try, this time with Replace. The alert count of
    // 2 below covers both tries.
    files.answer(dir.filePath(QStringLiteral("stock")));
    alerts.answer(kAlertFirstButton);  // Replace
    dialog.cmdOK();
    EXPECT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(read(existing).contains(QStringLiteral("SKU-1")));
    EXPECT_TRUE(finished);
    EXPECT_EQ(files.requests().back().suffix, QStringLiteral("txt"));

    // A new name asks nothing.
    files.answer(dir.filePath(QStringLiteral("fresh")));
    dialog.cmdOK();
    EXPECT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("fresh.txt"))));
}

// Each option goes to its writer: the list file, the feeds with their
// channel, the template with the owners shown when OK was pressed.
TEST_F(MainScreenExport, EachOptionWritesItsKind) {
    struct Case {
        const char* option;
        const char* file;
        QString expected;
    };
    // The expected text is something its own writer puts out: the column names for the list file,
    // the channel for the two feeds and the prep owner line for the template. A mix-up between the
    // writers therefore shows.
    const Case cases[] = {
        {"optText", "list.txt", QStringLiteral("#\tMSKU\tTitle")},
        {"optAFN", "fba.txt", Utilities::getFulfillBy(true)},
        {"optMFN", "mfn.txt", QStringLiteral("DEFAULT")},
        {"optSend2Amazon", "sta.txt", QStringLiteral("Default prep owner\tSeller")},
    };
    addListRow();
    OVScanListController& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        files.answer(path);
        // The reference to `c` is good because the script runs inside didClickExportList() below,
        // in the same pass of the loop.
        modal.then([&c](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(QString::fromLatin1(c.option))->click();
            // The owner is set after the option was clicked, which is what enables the box.
            // "Seller" is not the default "Amazon", so the file must have taken the value shown in
            // the dialog.
            if (QString::fromLatin1(c.option) == "optSend2Amazon") {
                dialog.findChild<QComboBox*>(QStringLiteral("cboDefaultPrep"))->setCurrentText(QStringLiteral("Seller"));
            }
            press(dialog, "cmdOK");
        });
        w.didClickExportList();
        const QString text = read(path);
        EXPECT_TRUE(text.contains(c.expected)) << text.left(400).toStdString();
        // Whatever its kind, the file also has to carry the saved row, not just its own heading.
        EXPECT_TRUE(text.contains("SKU-1")) << text.left(400).toStdString();
    }
    // The four names are new and already end in ".txt", so no question about replacing a file
    // comes up.
    EXPECT_EQ(alerts.count(), 0u);
}
