// The inventory map over the sandbox's ticket service and the real store.
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFImportTickets.h"

#include "WarehouseTestSupport.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/TicketUploader.h"
#include "platform/Sound.h"
#include "printing/PrintFNSKUUtils.h"
#include "support/print/CupsSandbox.h"
#include "support/InsideWaits.h"
#include "support/TypeThrough.h"
#include "support/print/PrintedDocument.h"

#include <poppler-qt6.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace warehousetest;

namespace {

// Drives the real inventory map window against a sandbox ticket server and a local store. Setup
// puts two shelves and three tickets on the server and opens the window; the tests then find
// widgets by object name, click or type, and compare the shown rows, the requests the server
// received and the stored shelf balances. Answers to questions, file choosers and modal dialogs
// are queued before the click that raises them, because the click runs the whole action before it
// returns. Tests that need the shelf list first move the fixture's clock on by two seconds.
class InventoryMap : public WarehouseTest {
protected:
    // The base setup comes first because the sandbox and the clock belong to it. The last number
    // of a ticket is its age in hours: B2003 is 10 hours old. The SKUs run C, A, B against the
    // ticket numbers, so a list sorted by SKU reads A1002, B2003, A1001; the row numbers used in
    // the tests rely on that order.
    void SetUp() override {
        WarehouseTest::SetUp();
        fx.sandbox.addServerShelf({{"id", "S-A1"}, {"code", "A1"}, {"name", "A ONE"}, {"maxcounter", 500}});
        fx.sandbox.addServerShelf({{"id", "S-B2"}, {"code", "B2"}, {"name", "B TWO"}, {"maxcounter", 500}});
        serverTicket("A1001", "SKU-C", "A1", 30);
        serverTicket("A1002", "SKU-A", "A1", 20);
        serverTicket("B2003", "SKU-B", "B2", 10);
        window = new MFInventoryMap;
        window->show();
    }
    // The window goes before the base fixture it works with is torn down. If it is already gone,
    // the pointer is null and the delete does nothing.
    void TearDown() override {
        delete window.data();
        WarehouseTest::TearDown();
    }
    template <class T>
    T* child(const char* name) const {
        // Gives null when the window has no child of this type under this object name, so T has to
        // fit the widget's real class.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Keeps the order of the rows. A ticket without a number gives an empty string, so the list is
    // as long as the table.
    QStringList shown() const {
        QStringList numbers;
        for (const ServerMFTicket& t : window->shownTickets()) numbers << t.ticket_number.value_or(QString());
        return numbers;
    }
    // Relies on an empty search value, which is what raises the list-all question; 1000 is the
    // answer that goes ahead, 1001 the one that declines.
    void listAll() {
        alerts.answer(1000);
        child<QPushButton>("cmdSearch")->click();
    }
    // Rows are counted as the table shows them now, after sorting and filtering. They are gathered
    // into one selection first: ClearAndSelect applied row by row would leave just the last one
    // selected. The Rows flag widens the cell in column 0 to its full row.
    void selectRows(std::initializer_list<int> rows) {
        QTableView* table = child<QTableView>("tbTickets");
        QItemSelection pick;
        for (int r : rows) pick.select(table->model()->index(r, 0), table->model()->index(r, 0));
        table->selectionModel()->select(pick, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Counts what reached the server, so an unchanged number proves that the window stopped before
    // asking it.
    int searches() const { return fx.sandbox.requestCount(kTicketPath + "searchTickets/"); }
    // The date column's text of a shown row.
    QString dateShown(int row) const {
        // Read through the view's own model, so the row means the same as in shown() after a sort
        // or a filter.
        const QAbstractItemModel* model = child<QTableView>("tbTickets")->model();
        return model->index(row, kDateColumn).data().toString();
    }
    QJsonObject lastSearch() const {
        // Needs a search to have been sent already, since the last request is dereferenced.
        return QJsonDocument::fromJson(fx.sandbox.lastRequest(kTicketPath + "searchTickets/")->body).object();
    }

    // Turns null by itself when the window is destroyed, which keeps TearDown from deleting it
    // twice.
    QPointer<MFInventoryMap> window;
};

}  // namespace

// The same click is made twice, first declined and then accepted, so the request count shows that
// the answer alone decides whether the server is asked.
TEST_F(InventoryMap, ListingAllAsksFirst) {
    EXPECT_EQ(child<QLabel>("lblNumberOfTickets")->text(), "Tickets:");
    alerts.answer(1001);
    child<QPushButton>("cmdSearch")->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to list all tickets?");
    EXPECT_EQ(searches(), 0);

    listAll();
    EXPECT_EQ(searches(), 1);
    // Listing all is an ordinary SKU search with an empty value.
    EXPECT_EQ(lastSearch().value("searchField").toString(), "SKU");
    EXPECT_EQ(lastSearch().value("searchValue").toString(), "");
    EXPECT_EQ(shown(), (QStringList{"A1002", "B2003", "A1001"}));  // sorted by SKU
    EXPECT_EQ(child<QLabel>("lblNumberOfTickets")->text(), "Tickets: 3");
    // Dates shown month first with the time, in local time.
    EXPECT_EQ(dateShown(1), clock->now().addSecs(-10 * 3600).toLocalTime().toString("MM/dd/yyyy HH:mm"));

    // A value searches without asking; Return in the value field searches.
    child<QLineEdit>("txtSearchValue")->setText("sku-b");
    QTest::keyClick(child<QLineEdit>("txtSearchValue"), Qt::Key_Return);
    EXPECT_EQ(searches(), 2);
    // Typed in lower case, the value still finds SKU-B.
    EXPECT_EQ(shown(), QStringList{"B2003"});
}

// Switching the search to Location swaps the text field for the shelf box. isHidden is asked
// rather than isVisible, as it reports the widget's own state whatever its parents do.
TEST_F(InventoryMap, ShelvesLoadTwoSecondsAfterOpeningAndSearchByShelf) {
    QComboBox* shelves = child<QComboBox>("cboLocation");
    EXPECT_EQ(shelves->count(), 0);
    child<QComboBox>("cboSearchBy")->setCurrentText("Location");
    EXPECT_TRUE(child<QLineEdit>("txtSearchValue")->isHidden());
    EXPECT_FALSE(shelves->isHidden());
    EXPECT_EQ(child<QLabel>("lblSearchValue")->text(), "Location:");
    // Without a shelf a shelf search asks for one.
    child<QPushButton>("cmdSearch")->click();
    EXPECT_EQ(alerts.last().message, "Please select a location to search");
    EXPECT_EQ(searches(), 0);

    // Advancing the clock fires the delayed load without a real two-second pause. The reply still
    // has to come from the sandbox, hence the real wait of up to five seconds.
    clock->advance(std::chrono::milliseconds(2000));
    QTRY_COMPARE_WITH_TIMEOUT(shelves->count(), 2, 5000);
    shelves->setCurrentIndex(1);
    child<QPushButton>("cmdSearch")->click();
    EXPECT_EQ(lastSearch().value("searchField").toString(), "Location");
    // The shelf's code is sent, not its name "B TWO".
    EXPECT_EQ(lastSearch().value("searchValue").toString(), "B2");
    EXPECT_EQ(shown(), QStringList{"B2003"});
}

TEST_F(InventoryMap, TheFilterIgnoresCaseAndAccentsButNotTheDate) {
    serverTicket("A1004", "SKU-D", "A1", 5);
    // This ticket is given no condition, which makes it the odd one out in the condition filter
    // below: five tickets, four matches.
    fx.sandbox.addServerTicket({{"id", "TID-B2005"},
                                {"ticket_number", "B2005"},
                                {"sku", "SKU-E"},
                                {"locationid", "B2"},
                                {"productname", QStringLiteral("Crème Brûlée Torch")},
                                {"generated_date", clock->now().toString(Qt::ISODate)}});
    // Listed after the two additions, since the filter works on what the last search brought back.
    listAll();
    // Case and accents are dropped on both sides. The last spelling carries an acute accent where
    // the title has a grave one, and still matches.
    for (const char* typed : {"creme brulee", "CRÈME", "brûlée torch", "CRÉME"}) {
        child<QLineEdit>("txtSearch")->setText(QString::fromUtf8(typed));
        EXPECT_EQ(shown(), QStringList{"B2005"}) << typed;
    }
    child<QLineEdit>("txtSearch")->setText("TITLE OF sku-d");
    EXPECT_EQ(shown(), QStringList{"A1004"});
    EXPECT_EQ(child<QLabel>("lblNumberOfTickets")->text(), "Tickets: 1");
    child<QLineEdit>("txtSearch")->setText(QStringLiteral("úsedgóod"));
    EXPECT_EQ(shown().size(), 4);  // the four with a condition
    // Each shown date contains this year, so an empty result proves that the date column is left
    // out of the filter.
    const QString year = QString::number(clock->now().toLocalTime().date().year());
    child<QLineEdit>("txtSearch")->setText(year);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(child<QLabel>("lblNumberOfTickets")->text(), "Tickets: 0");
    // A filter of nothing but spaces counts as no filter, and the five tickets return.
    child<QLineEdit>("txtSearch")->setText("  ");
    EXPECT_EQ(shown().size(), 5);
}

// The date column sorts by the instant: month-first texts of two years, a
// time with a fraction of a second and one in another zone.
TEST_F(InventoryMap, TheDateColumnSortsByTheInstantNotTheText) {
    // Adds its tickets next to the three from setup; searching for SKU-T keeps those three out and
    // also avoids the list-all question.
    timedServerTickets();
    child<QLineEdit>("txtSearchValue")->setText("SKU-T");
    child<QPushButton>("cmdSearch")->click();
    ASSERT_EQ(shown().size(), 4);
    // Sorted as text, a January of the later year would come before a December of the earlier one.
    // The expected order holds only if the instants are compared.
    child<QTableView>("tbTickets")->sortByColumn(kDateColumn, Qt::AscendingOrder);
    EXPECT_EQ(shown(), kTimesInOrder);
    child<QTableView>("tbTickets")->sortByColumn(kDateColumn, Qt::DescendingOrder);
    QStringList reversed = kTimesInOrder;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(shown(), reversed);
}

TEST_F(InventoryMap, ExportWritesTheShownRows) {
    listAll();
    // Leaves out B2003, so the export below shows that hidden rows are not written.
    child<QLineEdit>("txtSearch")->setText("a1");
    child<QTableView>("tbTickets")->sortByColumn(0, Qt::DescendingOrder);  // by number, 9 to 0
    ASSERT_EQ(shown(), (QStringList{"A1002", "A1001"}));
    QTemporaryDir dir;
    files.answer(dir.filePath("map.txt"));
    child<QPushButton>("cmdExport")->click();
    QFile file(dir.filePath("map.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Taken from the table, which makes the expected text independent of the local time zone.
    const QString d2 = dateShown(0);
    const QString d1 = dateShown(1);
    // The layout is exact: each ticket row ends with a tab, the header does not, and no line break
    // follows the last row.
    EXPECT_EQ(file.readAll(), ("Location\tTicket\tASIN\tSKU\tCondition\tGenerate Date\tProduct Name\n"
                               "A1\tA1002\tB0SBX00002\tSKU-A\tUsedGood\t" + d2 + "\tTitle of SKU-A\t\n"
                               "A1\tA1001\tB0SBX00002\tSKU-C\tUsedGood\t" + d1 + "\tTitle of SKU-C\t")
                                  .toUtf8());
    EXPECT_EQ(alerts.last().message, "Rows are exported successfully!");
    // No temporary file may stay behind next to the finished export.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("map.txt.tmp")));

    // A file that cannot be written is shown, and no success is said.
    const size_t before = alerts.count();
    // The parent folder does not exist, so the file cannot be created.
    files.answer(dir.filePath("missing/folder/map.txt"));
    child<QPushButton>("cmdExport")->click();
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    // The message names the file without its folder. Only its start is compared, because the
    // reason after it comes from the failure itself.
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The file \u201Cmap.txt\u201D couldn\u2019t be saved: ")))
        << alerts.last().message.toStdString();
}

TEST_F(InventoryMap, DeletingThreeWhenTheSecondFails) {
    addShelf("A1", 7);
    addShelf("B2", 1);
    save();
    listAll();  // A1002, B2003, A1001
    {
        // Deletes directly through the API, so the window keeps a row for a ticket that the server
        // no longer holds.
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        ASSERT_EQ(api.DeleteTicket_sku("B2003", "SKU-B").status, "");  // gone behind the window's back
    }
    // The order of deletion is A1002, B2003, A1001, which puts the failure in the middle.
    selectRows({0, 1, 2});
    alerts.answer(1000);
    child<QPushButton>("cmdDelete")->click();
    // Index 0 is the list-all question, index 1 the delete question; the error comes after them.
    EXPECT_EQ(alerts.shown()[1].request.message, "Are you sure want to delete 3 tickets?");
    // The first left the server and the table, its shelf lowered and saved.
    EXPECT_EQ(serverNumbers(), QStringList{"A1001"});
    EXPECT_EQ(shown(), (QStringList{"A1001", "B2003"}));  // filtered again, in the server's order
    // 7 less the one ticket that was deleted. B2 keeps its 1, as its ticket's delete was refused.
    EXPECT_EQ(storedShelf("A1")->balance(), 6);
    EXPECT_EQ(storedShelf("B2")->balance(), 1);
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(alerts.last().message.contains("Delete Ticket")) << alerts.last().message.toStdString();
    EXPECT_TRUE(alerts.last().message.contains("Ticket not found"));
    EXPECT_EQ(child<QTableView>("tbTickets")->selectionModel()->selectedRows().size(), 0);
    // A failed run must also give the search button back.
    EXPECT_TRUE(child<QPushButton>("cmdSearch")->isEnabled());

    // Nothing selected: nothing happens.
    const size_t before = alerts.count();
    // The failed delete left no row selected, so the three buttons have nothing to work on: no
    // message and no dialog.
    child<QPushButton>("cmdDelete")->click();
    child<QPushButton>("cmdMove")->click();
    child<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(alerts.count(), before);
    EXPECT_TRUE(modals.opened().empty());
}

TEST_F(InventoryMap, PurgeAsksWithTheServersCount) {
    addShelf("A1", 7, 40);
    save();
    // Replaces one reply of the count call. The server really holds three tickets, so the 0 in the
    // question can only come from this reply.
    fx.sandbox.answerNext(1, 200, R"({"status":"","count":0})", kTicketPath + "countMF/");
    alerts.answer(1001);
    child<QPushButton>("cmdPurge")->click();
    EXPECT_EQ(alerts.last().message, "Are you sure you want to DELETE 0 tickets?\n\nNote: your data cannot be recovered.");
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + "Purge/"), 0);

    // A count that does not read: no question, nothing purged.
    fx.sandbox.answerNext(1, 200, R"({"status":""})", kTicketPath + "countMF/");
    // No answer is queued, since an unreadable count has to end the purge before the question.
    child<QPushButton>("cmdPurge")->click();
    EXPECT_EQ(alerts.last().message, MFTicketAPI::unreadableReplyText());
    EXPECT_EQ(alerts.last().windowTitle, "MF Tickets");
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + "Purge/"), 0);
    EXPECT_EQ(storedShelf("A1")->currentcounter(), 40);

    listAll();
    child<QLineEdit>("txtSearch")->setText("A1");
    alerts.answer(1000);
    child<QPushButton>("cmdPurge")->click();
    // The question is the last message but one, followed by the success. It says 3 although the
    // filter shows just the two A1 tickets: a purge covers the server's whole stock, not the shown
    // rows.
    EXPECT_TRUE(alerts.shown()[alerts.count() - 2].request.message.startsWith("Are you sure you want to DELETE 3 tickets?"));
    EXPECT_EQ(alerts.last().message, "All tickets were removed successfully!");
    EXPECT_EQ(alerts.last().windowTitle, "Empty Tickets");
    EXPECT_TRUE(serverNumbers().isEmpty());
    EXPECT_TRUE(shown().isEmpty());
    // The filter text is cleared along with the list.
    EXPECT_TRUE(child<QLineEdit>("txtSearch")->text().isEmpty());
    EXPECT_EQ(child<QLabel>("lblNumberOfTickets")->text(), "Tickets: 0");
    EXPECT_EQ(storedShelf("A1")->balance(), 0);
    // A purge also takes the counter from 40 back to 0, whereas a move leaves counters as they
    // are.
    EXPECT_EQ(storedShelf("A1")->currentcounter(), 0);
}

TEST_F(InventoryMap, ReprintSendsEachSelectedTicketToTheTicketPrinter) {
    ORV_REQUIRE_CUPS();
    Settings::shared().setValue(QStringLiteral("TKLabelSize"), PrintFNSKUUtils::ticketLabelNames().first());
    Settings::shared().setValue(QStringLiteral("TKPrinter"), CupsSandbox::printer());
    listAll();  // A1002, B2003, A1001
    selectRows({0, 2});
    // The queue may hold earlier jobs, so the new ones are found by comparing the ids before and
    // after.
    const QList<int> before = CupsSandbox::jobIds();
    child<QPushButton>("cmdPrint")->click();
    QList<int> jobs;
    for (int id : CupsSandbox::jobIds()) {
        if (!before.contains(id)) jobs << id;
    }
    ASSERT_EQ(jobs.size(), 2);
    // Each label's PDF417 symbol carries its ticket's SKU (the printing
    // system's PDF holds glyphs without characters, so the symbol is read).
    QStringList skus;
    for (int job : jobs) {
        const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
        ASSERT_EQ(printed.pageCount(), 1);
        skus << printed.symbols(0);
    }
    // Rows 0 and 2 are A1002 and A1001; SKU-B in the unselected row between them must not be
    // printed.
    EXPECT_EQ(skus, (QStringList{"SKU-A", "SKU-C"}));
    EXPECT_EQ(alerts.count(), 1u);  // only the list-all question
}

TEST_F(InventoryMap, AReprintThePrinterRefusesEndsAtTheFirstTicketWithOneMessage) {
    ORV_REQUIRE_CUPS();
    Settings::shared().setValue(QStringLiteral("TKLabelSize"), PrintFNSKUUtils::ticketLabelNames().first());
    Settings::shared().setValue(QStringLiteral("TKPrinter"), CupsSandbox::refusingPrinter());
    listAll();
    // With three rows selected, a loop that carried on after a refusal would raise four messages
    // in total instead of two.
    selectRows({0, 1, 2});
    child<QPushButton>("cmdPrint")->click();
    ASSERT_EQ(alerts.count(), 2u);  // the list-all question, then the refusal once
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The printer did not accept the job: ")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

TEST_F(InventoryMap, AMoveOrAnImportSearchesAgainWithoutAsking) {
    addShelf("A1", 2, 9);
    addShelf("B2", 0, 4);
    save();
    // The shelves have to be loaded before the move, because the dialog is expected to offer two
    // of them.
    clock->advance(std::chrono::milliseconds(2000));
    QTRY_COMPARE_WITH_TIMEOUT(child<QComboBox>("cboLocation")->count(), 2, 5000);
    listAll();
    selectRows({0, 2});  // A1002 and A1001, both on A1
    // Queued ahead of the click on Move, which does not return until the dialog has closed.
    modals.then([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Move 2 Tickets");
        auto* to = dialog.findChild<QComboBox*>("cboLocation");
        EXPECT_EQ(to->count(), 2);
        to->setCurrentText("B2");
        dialog.findChild<QPushButton*>("cmdOK")->click();
    });
    const int before = searches();
    const size_t questions = alerts.count();
    child<QPushButton>("cmdMove")->click();
    EXPECT_EQ(alerts.last().message, "Tickets moved successfully!");
    EXPECT_EQ(alerts.count(), questions + 1);  // no list-all question
    EXPECT_EQ(searches(), before + 1);
    // Two tickets were moved to B2 and B2003 was there already, so the repeated search finds the
    // three on one shelf.
    for (const ServerMFTicket& t : window->tickets()) EXPECT_EQ(t.locationid, "B2");
    // Both of A1's tickets left: 2 - 2 = 0 there and 0 + 2 = 2 on B2.
    EXPECT_EQ(storedShelf("A1")->balance(), 0);
    EXPECT_EQ(storedShelf("B2")->balance(), 2);

    QTemporaryDir dir;
    QFile file(dir.filePath("in.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Location\tTicket\tSKU\nA1\tA1009\tSKU-Z");
    file.close();
    // The path is typed into the field, so no file chooser is involved. The handler may capture
    // the file by reference, as it runs inside the click below.
    modals.then([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("txtFile")->setText(file.fileName());
        dialog.findChild<QPushButton*>("cmdImport")->click();
    });
    child<QPushButton>("cmdImport")->click();
    // One search came from the move and one from the import.
    EXPECT_EQ(searches(), before + 2);
    // The three tickets from setup and the imported A1009.
    EXPECT_EQ(window->tickets().size(), 4);
    // Closed without importing: no search.
    modals.then([](QDialog& dialog) { dialog.reject(); });
    child<QPushButton>("cmdImport")->click();
    EXPECT_EQ(searches(), before + 2);
}

TEST_F(InventoryMap, AValueBegunDuringASearchIsDroppedWholeNeverSearchedAsAFragment) {
    RecordingSoundPlayer sounds;
    auto* value = child<QLineEdit>("txtSearchValue");
    QTest::mouseClick(value, Qt::LeftButton);
    // Keys go to the native window, not straight to the field, so the field needs the focus from
    // the click above.
    QWindow* handle = window->windowHandle();
    // The scanner's next value begins while the window searches for the
    // first one, and ends after it.
    quint64 next = 0;
    InsideWaits inside;
    // Set up before the first value is typed, because it fires inside that value's search, at the
    // first wait. It types the start of the second scan and keeps the time stamp at which the rest
    // has to continue.
    inside.at(InsideWaits::Kind::Wait, 1, [&] { next = typeStamped(handle, QStringLiteral("SKU"), 100000); });
    typeStamped(handle, QStringLiteral("sku-b\r"), 99000);
    // Proves that the hook ran; otherwise the rest of the test would say nothing about typing
    // during a search.
    ASSERT_GT(next, 0u);
    InsideWaits::letEventsRun();
    // Completes SKU-C after the search has ended. Without its beginning, "-C" would be a wrong
    // value to search for.
    typeStamped(handle, QStringLiteral("-C\r"), next);
    InsideWaits::letEventsRun();

    // Neither "SKU-C" nor the fragment "-C" was searched; the one "notfound" sound tells the user
    // that the scan was lost.
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(lastSearch().value("searchValue").toString(), "sku-b");
    EXPECT_EQ(shown(), QStringList{"B2003"});
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
    EXPECT_EQ(value->text(), "sku-b");
}

// A ticket whose upload answer was lost stays in the outbox and would be
// sent again with overwrite: Delete and Move drop its record (the server
// listed the ticket, so it holds it) before they ask the server, so no
// resend undoes them.
TEST_F(InventoryMap, DeleteAndMoveSettleTheNumbersOutboxRecord) {
    addShelf("A1", 2, 9);
    addShelf("B2", 0, 4);
    // The records carry the numbers and SKUs of two tickets the server already lists, both on
    // shelf A1. Resending them would bring A1001 back and return A1002 to A1.
    for (const auto& [number, sku] : {std::pair{"A1001", "SKU-C"}, {"A1002", "SKU-A"}}) {
        auto* record = context()->insertNewObject<Tickets>();
        record->setId(QStringLiteral("TID-") + QLatin1String(number));
        record->setTicket_number(QLatin1String(number));
        record->setSku(QLatin1String(sku));
        record->setLocationid("A1");
        record->setGenerated_date(clock->now());
    }
    save();
    clock->advance(std::chrono::milliseconds(2000));
    QTRY_COMPARE_WITH_TIMEOUT(child<QComboBox>("cboLocation")->count(), 2, 5000);
    listAll();
    ASSERT_EQ(shown(), (QStringList{"A1002", "B2003", "A1001"}));
    // Row 2 is A1001. Once it is deleted, A1002 is still in row 0 for the move.
    selectRows({2});
    alerts.answer(1000);
    child<QPushButton>("cmdDelete")->click();
    selectRows({0});
    modals.then([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("cboLocation")->setCurrentText("B2");
        dialog.findChild<QPushButton*>("cmdOK")->click();
    });
    child<QPushButton>("cmdMove")->click();
    QStringList outbox;
    for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
        outbox << t->ticket_number() + QLatin1Char('@') + t->locationid();
    }
    // The server holds both: their records went, saved, before the server was asked.
    EXPECT_EQ(outbox, QStringList{});
    EXPECT_FALSE(context()->hasChanges());

    // The ticket loop sends what is left.
    TicketUploader uploader(context());
    // Atomic because the worker sets it while the main thread polls it. The join comes after the
    // wait, when the worker has finished sending.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        uploader.sendTickets_internal();
        done = true;
    });
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    QMap<QString, QString> onServer;
    for (const QJsonObject& t : fx.sandbox.serverTickets()) onServer[t["ticket_number"].toString()] = t["locationid"].toString();
    // After the upload pass the deleted ticket is still gone and the moved one is still on B2.
    EXPECT_FALSE(onServer.contains("A1001"));
    EXPECT_EQ(onServer.value("A1002"), "B2");
}
