// The scan-sold window over the sandbox's ticket service and the real store.
#include "mfwarehouse/MFScanSold.h"

#include "WarehouseTestSupport.h"
#include "mftickets/MFTicketAPI.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTest>

#include "platform/Alerts.h"
#include "platform/Sound.h"
#include "support/InsideWaits.h"
#include "support/TypeThrough.h"

using namespace warehousetest;

namespace {

class ScanSold : public WarehouseTest {
protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        serverTicket("A1001", "SKU-1", "A1", 30);
        serverTicket("A1002", "SKU-2", "A1", 20);
        serverTicket("B2003", "SKU-3", "B2", 10);
        window = new MFScanSold;
        window->show();
    }
    void TearDown() override {
        delete window.data();
        WarehouseTest::TearDown();
    }
    QLineEdit* field() const { return window->findChild<QLineEdit*>("txtTicketNumber"); }
    QPushButton* commit() const { return window->findChild<QPushButton*>("cmdCommit"); }
    QTableView* table() const { return window->findChild<QTableView*>("tbData"); }
    void scan(const QString& number) {
        field()->setText(number);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    QStringList listed() const {
        QStringList numbers;
        for (const ServerMFTicket& t : window->tickets()) numbers << t.ticket_number.value_or(QString());
        return numbers;
    }
    int searches() const { return fx.sandbox.requestCount(kTicketPath + "searchTickets/"); }

    QPointer<MFScanSold> window;
};

}  // namespace

TEST_F(ScanSold, ScannedNumbersAreListedWithTheirDates) {
    EXPECT_FALSE(commit()->isEnabled());
    scan("A1001");
    scan(" B2003 \n");
    EXPECT_EQ(listed(), (QStringList{"A1001", "B2003"}));
    EXPECT_TRUE(commit()->isEnabled());
    EXPECT_TRUE(field()->text().isEmpty());
    // Every row keeps its date, month first, the day in local time.
    const QString day = clock->now().addSecs(-30 * 3600).toLocalTime().toString("MM/dd/yyyy");
    EXPECT_EQ(table()->model()->index(0, kDateColumn).data().toString(), day);
    EXPECT_EQ(table()->model()->index(1, kDateColumn).data().toString().size(), 10);
    // The last one found is the selected row; a found ticket beeps.
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table()->selectionModel()->selectedRows().first().row(), 1);
    const auto sent = fx.sandbox.lastRequest(kTicketPath + "searchTickets/");
    EXPECT_TRUE(sent->body.contains("\"searchField\":\"RemoveSold\""));
}

TEST_F(ScanSold, TheDateColumnSortsByTheInstantNotTheText) {
    timedServerTickets();
    for (const char* number : {"C3001", "C3002", "C3003", "C3004"}) scan(QString::fromLatin1(number));
    ASSERT_EQ(listed().size(), 4);
    table()->sortByColumn(kDateColumn, Qt::AscendingOrder);
    EXPECT_EQ(listed(), kTimesInOrder);
}

TEST_F(ScanSold, AListedNumberIsFocusedWithoutACall) {
    scan("A1001");
    scan("A1002");
    const int before = searches();
    scan("A1001");
    EXPECT_EQ(searches(), before);
    EXPECT_EQ(field()->text(), "A1001");  // the number stays
    EXPECT_EQ(table()->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(listed().size(), 2);
    // Another letter case is another number: the server is asked.
    scan("a1001");
    EXPECT_EQ(searches(), before + 1);
}

TEST_F(ScanSold, ANumberTheServerDoesNotHoldIsNotFound) {
    scan("Z9999");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Ticket #Z9999 Not Found!");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(commit()->isEnabled());
    // Return in an empty field looks nothing up.
    const int before = searches();
    scan("   ");
    EXPECT_EQ(searches(), before);
}

TEST_F(ScanSold, RemovingRowsSendsNothing) {
    scan("A1001");
    scan("A1002");
    scan("B2003");
    QItemSelection pick;
    pick.select(table()->model()->index(0, 0), table()->model()->index(0, 0));
    pick.select(table()->model()->index(2, 0), table()->model()->index(2, 0));
    table()->selectionModel()->select(pick, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->mnuRemoveRows();
    EXPECT_EQ(listed(), QStringList{"A1002"});
    EXPECT_EQ(serverNumbers().size(), 3);
    table()->selectRow(0);
    window->mnuRemoveRows();
    EXPECT_FALSE(commit()->isEnabled());
    commit()->setEnabled(true);
    commit()->click();
    EXPECT_EQ(alerts.last().message, "Please enter tickets to remove");
}

TEST_F(ScanSold, ACommitDeletesAndLowersTheShelves) {
    addShelf("A1", 5);
    addShelf("B2", 3);
    save();
    scan("A1001");
    scan("B2003");
    alerts.answer(1000);
    commit()->click();
    EXPECT_EQ(alerts.shown()[0].request.message, "Are you sure want to remove 2 tickets?");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(commit()->isEnabled());
    EXPECT_EQ(serverNumbers(), QStringList{"A1002"});
    EXPECT_EQ(storedShelf("A1")->balance(), 4);
    EXPECT_EQ(storedShelf("B2")->balance(), 2);
    EXPECT_FALSE(storedShelf("A1")->countingchanged());
    EXPECT_FALSE(context()->hasChanges());  // saved
}

TEST_F(ScanSold, ASecondTicketRefusedStopsTheCommitAndKeepsWhatIsLeft) {
    addShelf("A1", 5);
    addShelf("B2", 3);
    save();
    scan("A1001");
    scan("A1002");
    scan("B2003");
    // Someone else removed the second ticket meanwhile.
    {
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        ASSERT_EQ(api.DeleteTicket_sku("A1002", "SKU-2").status, "");
    }
    alerts.answer(1000);
    commit()->click();
    EXPECT_EQ(serverNumbers(), QStringList{"B2003"});
    // The first ticket left the list and its shelf was saved; the rest stay to be tried again.
    EXPECT_EQ(listed(), (QStringList{"A1002", "B2003"}));
    EXPECT_EQ(storedShelf("A1")->balance(), 4);
    EXPECT_EQ(storedShelf("B2")->balance(), 3);
    EXPECT_FALSE(context()->hasChanges());
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(alerts.last().message.contains("Remoe Ticket")) << alerts.last().message.toStdString();
    EXPECT_TRUE(alerts.last().message.contains("Ticket not found")) << alerts.last().message.toStdString();
    EXPECT_TRUE(commit()->isEnabled());
}

TEST_F(ScanSold, NoCommitWithoutYes) {
    scan("A1001");
    alerts.answer(1001);
    commit()->click();
    EXPECT_EQ(listed(), QStringList{"A1001"});
    EXPECT_EQ(serverNumbers().size(), 3);
}

// A code the window keeps in its field after a scan is selected, so the
// scanner's next code, typed key by key, replaces it rather than joining it.
TEST_F(ScanSold, ACodeKeptInTheFieldIsReplacedByTheNextScan) {
    const struct {
        const char* name;
        bool failedLookUp;  // else: the ticket is scanned a second time
    } cases[] = {{"a repeated ticket", false}, {"a failed look-up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete window.data();
        window = new MFScanSold;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        const size_t alertsBefore = alerts.count();
        auto typeAndReturn = [&](const char* code) {
            QTest::keyClicks(field(), QString::fromLatin1(code));
            QTest::keyClick(field(), Qt::Key_Return);
        };
        typeAndReturn("A1001");
        ASSERT_EQ(listed(), QStringList{"A1001"});
        if (c.failedLookUp) {
            fx.sandbox.answerNext(1, 503, R"({"errors":[{"code":"Busy","message":"Ticket server busy"}]})",
                                  kTicketPath + "searchTickets/");
            typeAndReturn("A1002");
            ASSERT_EQ(alerts.count(), alertsBefore + 1);
            EXPECT_EQ(alerts.last().windowTitle, "Error");
            EXPECT_EQ(field()->text(), "A1002");
        } else {
            typeAndReturn("A1001");
            EXPECT_EQ(field()->text(), "A1001");
        }
        EXPECT_EQ(field()->selectedText(), field()->text());
        EXPECT_EQ(window->focusWidget(), field());

        const size_t shown = alerts.count();
        typeAndReturn("B2003");
        EXPECT_EQ(alerts.count(), shown);  // not "Ticket #A1001B2003 Not Found!"
        EXPECT_EQ(listed(), (QStringList{"A1001", "B2003"}));
        EXPECT_TRUE(field()->text().isEmpty());
    }
}

TEST_F(ScanSold, ANumberBegunDuringASearchIsDroppedWholeNeverSearchedAsAFragment) {
    RecordingSoundPlayer sounds;
    QTest::mouseClick(field(), Qt::LeftButton);
    QWindow* handle = window->windowHandle();
    // The scanner's next number begins while the window searches for the
    // first one, and ends after it.
    quint64 next = 0;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Wait, 1, [&] { next = typeStamped(handle, QStringLiteral("A10"), 100000); });
    typeStamped(handle, QStringLiteral("B2003\r"), 99000);
    ASSERT_GT(next, 0u);
    InsideWaits::letEventsRun();
    typeStamped(handle, QStringLiteral("02\r"), next);
    InsideWaits::letEventsRun();

    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("Not Found!")));
    EXPECT_EQ(listed(), QStringList{"B2003"});
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
    EXPECT_TRUE(field()->text().isEmpty());
    // The number scanned again is searched whole.
    typeStamped(handle, QStringLiteral("A1002\r"), 200000);
    InsideWaits::letEventsRun();
    EXPECT_EQ(listed(), (QStringList{"B2003", "A1002"}));
}

TEST_F(ScanSold, ANumberWhoseFirstKeysTheHoldDeliversAfterItsRestWasLostInASearchIsDroppedWhole) {
    RecordingSoundPlayer sounds;
    QTest::mouseClick(field(), Qt::LeftButton);
    QWindow* handle = window->windowHandle();
    // In the second after a found number's beep the scanner types the next
    // number and, 0.4 s later, the first keys of a third; both are held. The
    // rest of the third comes during the search of the held one, and is lost
    // there; its first keys, delivered after that search, are no number.
    quint64 next = 0;
    bool searchRuns = false;
    bool restTyped = false;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Hold, 1, [&] {
        const quint64 after = typeStamped(handle, QStringLiteral("B2003\r"), 100000, 15, true);
        next = typeStamped(handle, QStringLiteral("A10"), after + 400, 15, true);
        searchRuns = true;
    });
    inside.every(InsideWaits::Kind::Wait, [&](int) {
        if (!searchRuns || restTyped || InputHold::pendingEvents() == 0) return;
        restTyped = true;
        next = typeStamped(handle, QStringLiteral("02\r"), next, 15, true);
    });
    typeStamped(handle, QStringLiteral("A1001\r"), 50000, 15, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return restTyped && listed().size() >= 2 && InputHold::pendingEvents() == 0; }, 20000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(listed(), (QStringList{"A1001", "B2003"}));
    EXPECT_FALSE(field()->text().contains(QStringLiteral("A10"))) << field()->text().toStdString();
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);

    // The next number is searched whole.
    typeStamped(handle, QStringLiteral("A1002\r"), next + 5000, 15, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() >= 3; }, 20000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(listed(), (QStringList{"A1001", "B2003", "A1002"}));
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("Not Found!")));
}

// A whole number scanned while a look-up runs is dropped, Return and all,
// with the not-found sound, as the main screen drops one: never searched,
// never listed, never silently lost. Whichever wait of the look-up it lands
// in: the drawing pause before the call, or the call itself.
TEST_F(ScanSold, ANumberScannedWholeDuringALookUpIsDroppedWithTheNotFoundSound) {
    for (const auto& [wait, fromTheWindowSystem] : {std::pair{1, false}, std::pair{2, false}, std::pair{1, true},
                                                    std::pair{2, true}}) {
        SCOPED_TRACE(std::to_string(wait) + (fromTheWindowSystem ? " window system" : " sent"));
        RecordingSoundPlayer sounds;
        delete window.data();
        window = new MFScanSold;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QTest::mouseClick(field(), Qt::LeftButton);
        QWindow* handle = window->windowHandle();
        const int before = searches();
        InsideWaits inside;
        bool typed = false;
        inside.at(InsideWaits::Kind::Wait, wait, [&] {
            typeStamped(handle, QStringLiteral("A1002\r"), 100000 * quint64(wait), 10, fromTheWindowSystem);
            typed = true;
        });
        typeStamped(handle, QStringLiteral("B2003\r"), 90000 * quint64(wait), 10, fromTheWindowSystem);
        ASSERT_TRUE(QTest::qWaitFor([&] { return typed && InputHold::pendingEvents() == 0; }, 20000));
        InsideWaits::letEventsRun(1200);
        ASSERT_TRUE(typed);
        EXPECT_EQ(listed(), QStringList{"B2003"});
        EXPECT_EQ(searches(), before + 1);
        EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
        EXPECT_TRUE(field()->text().isEmpty()) << field()->text().toStdString();
        EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("Not Found!")));
        EXPECT_EQ(window->focusWidget(), field());
    }
}

// A number begun while a look-up runs and whose rest goes on in the message
// the look-up ends with ("Not Found!") is lost to the window: the seller
// hears the not-found sound for it, as for one dropped whole. Its rest never
// reaches the message either (its Return closes nothing): the message waits
// for the seller, who closes it with a Return of their own.
TEST_F(ScanSold, ANumberBegunDuringALookUpWhoseRestGoesToItsMessageIsNotLostSilently) {
    RecordingSoundPlayer sounds;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QTest::mouseClick(field(), Qt::LeftButton);
    QWindow* handle = window->windowHandle();
    // The program's own message boxes, not the scripted ones.
    Alerts::install(nullptr);
    quint64 next = 0;
    bool restTyped = false;
    bool openAfterTheRest = false;
    bool closedByTheSeller = false;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Wait, 2, [&] { next = typeStamped(handle, QStringLiteral("A10"), 100000, 10, true); });
    inside.at(InsideWaits::Kind::Dialog, 1, [&] {
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> box = QApplication::activeModalWidget();
            if (!box || !box->windowHandle()) return;
            restTyped = true;
            const quint64 after = typeStamped(box->windowHandle(), QStringLiteral("02\r"), next, 10, true);
            openAfterTheRest = box && box->isVisible();
            // The seller's own Return, well after the scanner's keys.
            if (box && box->isVisible()) typeStamped(box->windowHandle(), QStringLiteral("\r"), after + 2000, 10, true);
            closedByTheSeller = !box || !box->isVisible();
            if (box && box->isVisible()) box->close();  // never left open for the rest of the run
        });
    });
    typeStamped(handle, QStringLiteral("Z9999\r"), 99000, 10, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restTyped && !QApplication::activeModalWidget(); }, 20000));
    InsideWaits::letEventsRun(100);
    EXPECT_TRUE(openAfterTheRest);
    EXPECT_TRUE(closedByTheSeller);
    Alerts::install(&alerts);
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(searches(), 1);
    EXPECT_FALSE(field()->text().contains(QStringLiteral("A10"))) << field()->text().toStdString();
}
