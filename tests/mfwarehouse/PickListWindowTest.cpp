// The pick list window over the sandbox's orders and tickets, on the test clock.
#include "mfwarehouse/MFPickList.h"
#include "support/InsideWaits.h"
#include "mfwarehouse/WarehouseText.h"

#include "WarehouseTestSupport.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <poppler-qt6.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace warehousetest;

namespace {

// Drives the pick list window through download, ticket matching, export and printing, with the
// sandbox answering for both the orders and the ticket server. Each test gets a new window;
// performSearch() returns when the search is over or the window was closed, and the tests then
// read the rows, widgets, alerts and recorded requests. Answers for alerts and dialogs have to be
// queued before the click that opens them, because the click returns only after they are done.
class PickListWindow : public WarehouseTest {
protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        // Tickets of the fixture orders' SKUs: one bound to the mug line, two free.
        serverTicket("B2001", "SBX-MUG-SG", "B2", 50, "62019384750003");
        // The last two tickets name no order line, so matching is free to hand them out: A1002
        // joins B2001 on the mug line and A1001 goes to the blocks.
        serverTicket("A1002", "SBX-MUG-SG", "A1", 60);
        serverTicket("A1001", "SBX-BLOCKS-40", "A1", 70);
        window = new MFPickList;
    }
    void TearDown() override {
        // After a test has closed the window this pointer is null, and deleting null does nothing,
        // so the window is not deleted twice.
        delete window.data();
        WarehouseTest::TearDown();
    }
    // Looks a row up by its order line id, since one order can have several rows. The pointer
    // leads into the window's own list, so it has to be fetched again after a new search; it is
    // null when no row has the line.
    const PickModel* row(const QString& line) const {
        for (const PickModel& r : window->rows()) {
            if (r.orderitemid == line) return &r;
        }
        return nullptr;
    }
    QStringList shownSkus() const {
        QStringList skus;
        // shownRows() holds indexes into rows() in display order, so the result reflects both the
        // filter and the sorting.
        for (int i : window->shownRows()) skus << window->rows()[i].sku;
        return skus;
    }
    template <class T>
    T* child(const char* name) const {
        // The lookup needs both the object name and the type to match; otherwise it gives null.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    std::vector<std::chrono::milliseconds> clockSleeps() const { return clock->sleeps(); }
    // `action` runs inside each wait of the window while it matches (its
    // busy text says so): the wait for the ticket server.
    void insideTheTicketSearch(InsideWaits& inside, std::function<void()> action) {
        // The handler is called at each wait, the download's included, so the status label is
        // compared to pick out the ticket search. The text has to match exactly or the action
        // never runs. The window is tested first because an earlier call may have closed it.
        inside.every(InsideWaits::Kind::Wait, [this, action = std::move(action)](int) {
            if (window && child<QLabel>("lblCurrentProcessStatus")->text() == "Matching with MF Tickets ...") action();
        });
    }

    // Turns null by itself when the window is deleted, which lets the closing tests check that it
    // is really gone.
    QPointer<MFPickList> window;
};

}  // namespace

TEST_F(PickListWindow, TwoPagesTenSecondsApartAreMatchedToTickets) {
    fx.sandbox.setOrdersPageSize(2);
    window->performSearch();
    const auto sent = fx.sandbox.requests(kOrdersPath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].rawQuery.contains("paginationToken"));
    EXPECT_TRUE(sent[1].rawQuery.contains("&paginationToken="));
    // Two pages need one pause: the client waits between pages and not after the last one.
    ASSERT_EQ(clockSleeps().size(), 1u);
    EXPECT_EQ(clockSleeps()[0], std::chrono::milliseconds(10000));
    // The created-after time is 30 days back, in UTC with milliseconds.
    const QString expectedAfter = (clock->now() - std::chrono::milliseconds(10000))
                                      .addDays(-30)
                                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    EXPECT_EQ(sent[0].queryValue("createdAfter"), expectedAfter);

    // Four orders give six rows, as each order line has a row of its own.
    ASSERT_EQ(window->rows().size(), 6);
    const PickModel* mugs = row("62019384750003");
    ASSERT_TRUE(mugs);
    // The closing X marks a line with too few tickets: the mugs have two and still lack one. The
    // blocks below were ordered twice and have only A1001. An X adds nothing to the locations.
    EXPECT_EQ(mugs->ticket_number, "B2001, A1002, X");
    EXPECT_EQ(mugs->locations, "B2, A1");
    EXPECT_EQ(mugs->remainquantity, 1);
    const PickModel* blocks = row("62019384750001");
    EXPECT_EQ(blocks->ticket_number, "A1001, X");
    EXPECT_TRUE(blocks->isselected);
    // Month first in the US, the order's day in local time.
    const QString created = (clock->now().addSecs(-10).addSecs(-20 * 3600)).toLocalTime().toString("MM/dd/yyyy");
    EXPECT_EQ(blocks->orderdate, created);
    EXPECT_EQ(row("62019384750003")->orderdate.size(), 10);  // a time without milliseconds reads too
    // The table shows every row, sorted by order id; not busy.
    EXPECT_EQ(window->shownRows().size(), 6);
    EXPECT_FALSE(child<QWidget>("boxInprogress")->isVisible());
    EXPECT_TRUE(child<QPushButton>("cmdPrint")->isEnabled());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PickListWindow, ARepeatedTokenEndsTheDownloadQuietly) {
    // One order a page; page 2 comes back with its own token as the next one.
    fx.sandbox.setOrdersPageSize(1);
    fx.sandbox.repeatPageTokenNext(1, kOrdersPath);
    window->performSearch();
    // Following the repeated token would fetch the same page again and again. The download stops
    // after two requests, where the four orders would have needed four.
    EXPECT_EQ(fx.sandbox.requestCount(kOrdersPath), 2);
    EXPECT_EQ(window->rows().size(), 3);  // the two pages read: two lines and one
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PickListWindow, AFailingLaterPageKeepsTheFirstAndSaysSo) {
    const QJsonObject order{
        {"orderId", "O-1"},
        {"createdTime", clock->now().toString(Qt::ISODateWithMs)},
        {"lastUpdatedTime", clock->now().toString(Qt::ISODateWithMs)},
        {"salesChannel", QJsonObject{{"channelName", "AMAZON"}}},
        {"orderItems", QJsonArray{QJsonObject{{"orderItemId", "L-1"},
                                              {"quantityOrdered", 1},
                                              {"product", QJsonObject{{"sellerSku", "SBX-BLOCKS-40"}}}}}}};
    // The sandbox never gave out this token, so it refuses the request for page 2, and its error
    // names paginationToken.
    const QJsonObject page{{"orders", QJsonArray{order}}, {"pagination", QJsonObject{{"nextToken", "unknown"}}}};
    fx.sandbox.answerNext(1, 200, QJsonDocument(page).toJson(), kOrdersPath);
    window->performSearch();
    ASSERT_EQ(window->rows().size(), 1);
    // No X here: the line asks for one piece and one ticket covers it.
    EXPECT_EQ(window->rows()[0].ticket_number, "A1001");  // matching still ran
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith("The order list is incomplete: ")) << alerts.last().message.toStdString();
    EXPECT_TRUE(alerts.last().message.contains("paginationToken"));
}

TEST_F(PickListWindow, AFailingFirstPageIsGetOrderAndKeepsTheList) {
    window->performSearch();
    ASSERT_EQ(window->rows().size(), 6);
    // Two failures are lined up, so that a single repeated try would fail as well.
    fx.sandbox.failNext(2, 500, kOrdersPath);
    window->performSearch();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.contains("Get Order")) << alerts.last().message.toStdString();
    // A failure on the first page leaves the earlier list alone, whereas a failure on a later page
    // replaces it with the part that was read.
    EXPECT_EQ(window->rows().size(), 6);
    EXPECT_EQ(window->shownRows().size(), 6);
    EXPECT_FALSE(child<QWidget>("boxInprogress")->isVisible());
}

TEST_F(PickListWindow, ItSearchesWhenItFirstBecomesActive) {
    window->showWindowModeless();
    // No search is called here. It starts from the activation event, so the test has to keep the
    // event loop running until the rows arrive.
    QTRY_COMPARE_WITH_TIMEOUT(window->rows().size(), 6, 10000);
    EXPECT_EQ(fx.sandbox.requestCount(kOrdersPath), 1);
}

TEST_F(PickListWindow, ExportWritesTheShownRowsInTheShownOrder) {
    window->performSearch();
    // The spaces around the word and its case do not matter to the filter.
    child<QLineEdit>("txtSearch")->setText("  LANTERN ");  // one title, one SKU
    EXPECT_EQ(shownSkus(), QStringList{"SBX-LANTERN-01"});
    child<QLineEdit>("txtSearch")->setText("sbx-");
    // SKU is column 5 of the table but field 4 of an exported line, so the numbers used here and
    // in the loop below differ.
    child<QTableView>("tbData")->sortByColumn(5, Qt::DescendingOrder);  // by SKU, Z to A
    const QStringList expected{"SBX-TV-32-MF", "SBX-MUG-SG", "SBX-LANTERN-01", "SBX-BLOCKS-40", "SBX-BIRDS-UG",
                               "SBX JUICER/A+1"};
    ASSERT_EQ(shownSkus().size(), 5);  // "SBX JUICER/A+1" has no "sbx-"
    EXPECT_EQ(shownSkus(), expected.mid(0, 5));

    QTemporaryDir dir;
    files.answer(dir.filePath("picks"));
    child<QPushButton>("cmdExport")->click();
    // The chosen name was "picks"; the export added the extension.
    QFile file(dir.filePath("picks.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Line breaks stand only between lines, so splitting gives the header and five rows with no
    // empty last entry.
    EXPECT_FALSE(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Select\tOrder\tDate\tASIN\tSKU\tCondition\tQuantity\tTickets\tLocations\tProduct Name");
    const PickModel* blocks = row("62019384750001");
    // The blocks are fourth in the Z to A order. The first X means selected, the one after A1001 a
    // missing ticket. The empty condition leaves two tabs in a row, and a data row ends with a
    // tab, which the header does not.
    EXPECT_EQ(lines[4], ("X\t113-4420187-1000001\t" + blocks->orderdate + "\tB0SBX00002\tSBX-BLOCKS-40\t\t2\tA1001, X\tA1\t"
                         "Toyful Wooden Stacking Blocks, 40 Pieces\t")
                            .toUtf8());
    for (int i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].split('\t')[4], expected[i - 1].toUtf8());
    EXPECT_EQ(alerts.last().message, "Rows are exported successfully!");
    EXPECT_EQ(alerts.last().windowTitle, "Export");

    // Cancelled: nothing written, nothing said.
    const size_t before = alerts.count();
    // No file name is queued for this click, so the file dialog comes back as cancelled.
    child<QPushButton>("cmdExport")->click();
    EXPECT_EQ(alerts.count(), before);

    // A file that cannot be written is shown, and no success is said.
    files.answer(dir.filePath("missing/folder/picks.txt"));
    child<QPushButton>("cmdExport")->click();
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The file \u201Cpicks.txt\u201D couldn\u2019t be saved: ")))
        << alerts.last().message.toStdString();
    // The export does not create missing folders on the way to the file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST_F(PickListWindow, PrintThenCommitTheTicketsOfTheSelectedRows) {
    window->performSearch();
    // The seller leaves the lantern line out.
    QList<PickModel>& rows = const_cast<QList<PickModel>&>(window->rows());
    for (PickModel& r : rows) {
        if (r.sku == "SBX-LANTERN-01") r.isselected = false;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("picklist.pdf");
    modals.then([&](QDialog& dialog) {
        auto* panel = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_TRUE(panel);
        panel->printer()->setOutputFormat(QPrinter::PdfFormat);
        panel->printer()->setOutputFileName(pdf);
        // done() ends the dialog without going through accept(), so the printer keeps the PDF
        // output set just above.
        dialog.done(QDialog::Accepted);
    });
    // 1000 is the Yes button, which lets the tickets be saved; the tests below use 1001 for No.
    alerts.answer(1000);
    child<QPushButton>("cmdPrint")->click();

    auto document = Poppler::Document::load(pdf);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 1);
    const QString text = document->page(0)->text(QRectF());
    EXPECT_TRUE(text.contains("113-4420187-1000001"));
    EXPECT_FALSE(text.contains("Trailside"));  // the lantern row was not selected

    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Was the pick list printed successfully?\nIf you answer Yes then Orvanta will "
                                     "save these tickets to orders permanently.");
    const auto sent = fx.sandbox.lastRequest(kTicketPath + "updatePickList/");
    ASSERT_TRUE(sent);
    QStringList numbers;
    for (const QJsonValue& t : QJsonDocument::fromJson(sent->body).object().value("tickets").toArray()) {
        numbers << t.toObject().value("ticket_number").toString();
    }
    // The numbers follow the rows and then each row's ticket list. B2001 is sent again although it
    // was bound before, and the X placeholders are left out.
    EXPECT_EQ(numbers, (QStringList{"A1001", "B2001", "A1002"}));
    // The sandbox's own tickets are read as well, to show that the request really bound them to
    // the right lines.
    for (const QJsonObject& t : fx.sandbox.serverTickets()) {
        if (t.value("ticket_number") == "A1001") {
            EXPECT_EQ(t.value("orderitemid").toString(), "62019384750001");
        }
        if (t.value("ticket_number") == "A1002") {
            EXPECT_EQ(t.value("orderitemid").toString(), "62019384750003");
        }
    }
}

TEST_F(PickListWindow, ThePickListIsOneJobOfLetterPagesOnThePrinterTheDialogSettledOn) {
    ORV_REQUIRE_CUPS();
    window->performSearch();
    modals.then([](QDialog& dialog) { dialog.accept(); });  // the system's printer: the PDF queue
    alerts.answer(1001);
    // Jobs already known to the queue are noted first, so that only the job made by this click is
    // left after the removal.
    const QList<int> before = CupsSandbox::jobIds();
    child<QPushButton>("cmdPrint")->click();
    QList<int> jobs = CupsSandbox::jobIds();
    for (int id : before) jobs.removeAll(id);
    ASSERT_EQ(jobs.size(), 1);
    // US Letter in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.612x792");
    const PrintedDocument sent = PrintedDocument::fromBytes(CupsSandbox::submittedDocument(jobs[0]));
    ASSERT_EQ(sent.pageCount(), 1);
    EXPECT_EQ(sent.pageSize(0), QSizeF(612, 792));
    EXPECT_TRUE(sent.text(0).contains("113-4420187-1000001"));
    // Then the seller is asked whether it came out.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith("Was the pick list printed successfully?"));
}

TEST_F(PickListWindow, APickListThePrinterRefusesIsShownAndBindsNoTicket) {
    ORV_REQUIRE_CUPS();
    window->performSearch();
    modals.then([](QDialog& dialog) {
        // "printers" is the name Qt's own print dialog gives its printer list, so this lookup
        // depends on that dialog's inner layout.
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->findText(CupsSandbox::refusingPrinter()));
        dialog.accept();
    });
    child<QPushButton>("cmdPrint")->click();
    // The only alert is the error. The question about the printout is not asked after a refused
    // job, so there is no Yes that could bind tickets.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The printer did not accept the job: ")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_FALSE(fx.sandbox.lastRequest(kTicketPath + "updatePickList/"));
}

TEST_F(PickListWindow, NothingSelectedNothingPrinted) {
    window->performSearch();
    for (PickModel& r : const_cast<QList<PickModel>&>(window->rows())) r.isselected = false;
    child<QPushButton>("cmdPrint")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Please select orders you want to print pick list");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    // The selection is checked before the print dialog opens, so the seller is not asked for a
    // printer in vain.
    EXPECT_TRUE(modals.opened().empty());
}

TEST_F(PickListWindow, ACancelledPrintEndsQuietlyAndAnsweringNoCommitsNothing) {
    window->performSearch();
    // Cancel in the print dialog: no question, nothing bound.
    modals.then([](QDialog& dialog) { dialog.done(QDialog::Rejected); });
    child<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(modals.opened().size(), 1u);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_FALSE(fx.sandbox.lastRequest(kTicketPath + "updatePickList/"));

    // Printed, and the seller answers NO: nothing bound either.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("picklist.pdf");
    modals.then([&](QDialog& dialog) {
        auto* panel = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_TRUE(panel);
        panel->printer()->setOutputFormat(QPrinter::PdfFormat);
        panel->printer()->setOutputFileName(pdf);
        dialog.done(QDialog::Accepted);
    });
    alerts.answer(1001);
    child<QPushButton>("cmdPrint")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith("Was the pick list printed successfully?"));
    EXPECT_EQ(alerts.last().windowTitle, "Print Pick List");
    // The recorded requests are not cleared in this test, so this check covers the cancelled print
    // as well as the answer No.
    EXPECT_FALSE(fx.sandbox.lastRequest(kTicketPath + "updatePickList/"));
}

TEST_F(PickListWindow, SelectDeselectAndTheCheckBoxChangeOnlyTheirRows) {
    window->performSearch();
    child<QLineEdit>("txtSearch")->setText("mug");
    ASSERT_EQ(shownSkus(), QStringList{"SBX-MUG-SG"});
    QTableView* table = child<QTableView>("tbData");
    // With the filter on, row 0 of the table is the mug line. The actions have to turn this table
    // row back into an index into rows().
    table->selectRow(0);
    QAction* deselect = table->findChild<QAction*>("mnuDeselectRows");
    QAction* select = table->findChild<QAction*>("mnuSelectRows");
    ASSERT_TRUE(deselect && select);
    // The actions are triggered directly, so no context menu has to open.
    deselect->trigger();
    EXPECT_FALSE(row("62019384750003")->isselected);
    EXPECT_TRUE(row("62019384750001")->isselected);  // rows not shown keep theirs
    select->trigger();
    EXPECT_TRUE(row("62019384750003")->isselected);

    const QModelIndex box = table->model()->index(0, 0);
    EXPECT_EQ(table->model()->data(box, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(table->model()->flags(box) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(table->model()->flags(table->model()->index(0, 5)) & Qt::ItemIsUserCheckable);
    // Unticking through the model has to reach the row in rows(), since printing reads the
    // selection from there.
    ASSERT_TRUE(table->model()->setData(box, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(row("62019384750003")->isselected);
    // Only the check box edits a row.
    EXPECT_FALSE(table->model()->setData(table->model()->index(0, 5), "OTHER", Qt::EditRole));
    EXPECT_EQ(row("62019384750003")->sku, "SBX-MUG-SG");
}

TEST_F(PickListWindow, ClosedDuringAStalledDownloadItClosesAtOnceAndAsksForNoFurtherPage) {
    // With two orders a page a second page is due, which gives the final count of one request its
    // meaning.
    fx.sandbox.setOrdersPageSize(2);
    fx.sandbox.delayNext(1, 3000, kOrdersPath);  // the first page is slow to come
    window->show();
    InsideWaits inside;
    // The first wait is the short pause that draws the busy panel; the second the download.
    inside.at(InsideWaits::Kind::Wait, 2, [&] { InsideWaits::titleBarClose(window); });
    window->performSearch();
    // Back at once, before the page came: nothing shown, nothing said.
    EXPECT_TRUE(window->rows().isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
    // Deletion is put off until the search has returned. The events run first, then the pending
    // deletions, and only after that is the pointer null.
    InsideWaits::letEventsRun();
    InsideWaits::letDeletionsRun();
    EXPECT_FALSE(window);
    // The download left behind ends on its own and asks for no further page.
    ASSERT_TRUE(Dispatch::waitForBackground(10000));
    EXPECT_EQ(fx.sandbox.requests(kOrdersPath).size(), 1u);
}

TEST_F(PickListWindow, AStalledTicketSearchStillMatchesOnceItsReplyComes) {
    fx.sandbox.delayNext(1, 1500, kTicketPath);  // the ticket server is slow to answer
    window->show();
    InsideWaits inside;
    int searchWaits = 0;
    // Starts as true, so a false below can only have been read during the wait for the ticket
    // server.
    bool reloadInside = true;
    insideTheTicketSearch(inside, [&] {
        ++searchWaits;
        reloadInside = child<QPushButton>("cmdReload")->isEnabled();
    });
    window->performSearch();
    EXPECT_EQ(searchWaits, 1);
    EXPECT_FALSE(reloadInside);
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + "searchTickets/"), 1);
    ASSERT_EQ(window->rows().size(), 6);
    // The same tickets as without the delay: a slow reply changes when the rows are filled, not
    // how they are matched.
    EXPECT_EQ(row("62019384750003")->ticket_number, "B2001, A1002, X");
    EXPECT_EQ(row("62019384750001")->ticket_number, "A1001, X");
    EXPECT_TRUE(child<QPushButton>("cmdReload")->isEnabled());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PickListWindow, ClosedDuringAStalledTicketSearchItClosesAtOnceAndTheReplyComesToNothing) {
    // The ticket server answers after 4 s, which leaves time to close the window while the search
    // is waiting.
    fx.sandbox.delayNext(1, 4000, kTicketPath);
    window->show();
    InsideWaits inside;
    insideTheTicketSearch(inside, [&] { InsideWaits::titleBarClose(window); });
    window->performSearch();
    // Back before the ticket server answered: nothing shown, nothing said.
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath), 0);
    EXPECT_TRUE(window->rows().isEmpty());
    InsideWaits::letEventsRun();
    InsideWaits::letDeletionsRun();
    EXPECT_FALSE(window);
    // The search left behind ends on its own; its reply goes nowhere.
    ASSERT_TRUE(Dispatch::waitForBackground(20000));
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath + "searchTickets/"), 1);
    // Gives a late reply the chance to reach the main thread, where an alert would show up, before
    // the alerts are counted.
    InsideWaits::letEventsRun();
    EXPECT_EQ(alerts.count(), 0u);
}
