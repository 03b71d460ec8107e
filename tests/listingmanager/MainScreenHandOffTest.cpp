// The main screen's side of the listing manager: its command, the dispatch
// of the key the window hands back, the failed items and the sent list
// back into the scan list, and the way to box packing.
#include "scanlist/MainScreenTestSupport.h"

#include "app/Utilities.h"
#include "feeds/FeedUtils.h"
#include "listingmanager/ListingManagerHooks.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/NoCountTexts.h"
#include "support/StoreWritesRefused.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <chrono>

namespace {

const QString kHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

// One line of a sent list; `tickets` fills its Ticket Number column.
QString line(const char* sku, const char* productId, const char* condition, const char* qty,
             const char* tickets = "") {
    return QStringLiteral("1\t%1\tTitle\t1.00\t100\t%2\t1\t9.99\t%4\t\t%3\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0\tBulk\t%5\t\t\t0\t")
        .arg(QString::fromLatin1(sku), QString::fromLatin1(productId), QString::fromLatin1(condition),
             QString::fromLatin1(qty), QString::fromLatin1(tickets));
}

class ListingHandOff : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        ListingManagerHooks::install();
    }
    void TearDown() override {
        ListingManagerHooks::uninstall();
        Clock::install(nullptr);
        MainScreenTest::TearDown();
    }
    static QString writeList(const QString& name, const QStringList& lines) {
        QDir().mkpath(Paths::dataFolder());
        QFile file(Utilities::BuildSentFile(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((kHeader + "\n" + lines.join("\n")).toUtf8());
        return name;
    }
    void failedSku(const char* feedId, const char* sku) {
        auto* row = context()->insertNewObject<FeedSKU>();
        row->setFeedid(feedId);
        row->setSku(sku);
        row->setErrors("8541: invalid");
    }
    QList<ScanListObject*> rows() {
        context()->reset();
        return context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy("rowno"));
    }
};

}  // namespace

TEST_F(ListingHandOff, FailedItemsComeBackAfterTheGridInSkuOrder) {
    addRow(7, {{"mSKU", "OLD"}, {"productID", "B00000000A"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    saveStore();
    writeList("sent-failed.txt", {line("C", "B00000000C", "11", "4"), line("B", "B00000000B", "1", "1"),
                                  line("OK", "B0000000OK", "11", "1"), line("A", "B00000000A", "3", "9")});
    failedSku("F1", "C");
    failedSku("F1", "B");
    failedSku("F1", "C");  // twice: one row
    failedSku("F1", "ZZ");  // not in the file: skipped
    saveStore();
    OVScanListController& w = open();

    w.FailedItems_listfile("F1", "sent-failed.txt");
    QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1]->mSKU(), "B");
    EXPECT_EQ(all[1]->rowno(), 8u);
    EXPECT_EQ(all[2]->mSKU(), "C");
    EXPECT_EQ(all[2]->rowno(), 9u);
    EXPECT_EQ(all[2]->quantity(), "4");

    // With add-to-existing on, a failed SKU of the same product and
    // condition as a row of the grid raises it by one.
    store({{"addexistingsku", "1"}});
    failedSku("F2", "A");
    saveStore();
    OVScanListController& again = open();
    again.FailedItems_listfile("F2", "sent-failed.txt");
    all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0]->quantity(), "3");
    EXPECT_EQ(alerts.count(), 0u);

    again.FailedItems_listfile("NONE", "sent-failed.txt");
    EXPECT_EQ(alerts.last().message, "There is no failed item to import");
    again.FailedItems_listfile("F1", "sent-gone.txt");
    EXPECT_EQ(alerts.last().message, "File not found: sent-gone.txt");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
}

// The failed items bring their ticket numbers back with them; a number that
// names another item refuses its line, as the list import does: the same
// feed's failed items taken back twice give no second row with the same
// numbers, and a ticket the server holds for another item is not taken.
TEST_F(ListingHandOff, FailedItemsBringOnlyTicketNumbersThatNameThem) {
    store({{"addexistingsku", "0"}});
    // The inventory map read A1009 on the ticket server: another computer's item.
    TicketNumbersHeld::hold(context(), {"A1009"}, "A1", TicketNumbersHeld::kServer);
    writeList("sent-tickets.txt", {line("C", "B00000000C", "11", "2", "A1002,A1003"),
                                   line("D", "B00000000D", "11", "1", "A1009"),
                                   line("E", "B00000000E", "11", "1", "A1003")});
    for (const char* sku : {"C", "D", "E"}) failedSku("F1", sku);
    saveStore();
    OVScanListController& w = open();

    w.FailedItems_listfile("F1", "sent-tickets.txt");
    const auto stored = [&] {
        QStringList listed;
        for (const ScanListObject* row : rows()) listed << row->mSKU() + "=" + row->ticket_number();
        return listed;
    };
    EXPECT_EQ(stored(), QStringList{"C=A1002,A1003"});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Import");
    EXPECT_EQ(alerts.last().message,
              "Rows imported from sent-tickets.txt: 1 (1 new, 0 added to rows already in the list).\n\n"
              "Lines refused: 2\n"
              "Line 3: its ticket number A1009 names a ticket the server holds for another item\n"
              "Line 4: its ticket number A1003 names another item");

    // Taken back again: the row already lists the numbers.
    w.FailedItems_listfile("F1", "sent-tickets.txt");
    EXPECT_EQ(stored(), QStringList{"C=A1002,A1003"});
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message,
              "Rows imported from sent-tickets.txt: 0 (0 new, 0 added to rows already in the list).\n\n"
              "Lines refused: 3\n"
              "Line 2: its ticket number A1002 names another item\n"
              "Line 3: its ticket number A1009 names a ticket the server holds for another item\n"
              "Line 4: its ticket number A1003 names another item");

    // Once the row is gone its numbers stay held: the numbering never hands them out again.
    for (ScanListObject* row : rows()) context()->deleteObject(row);
    saveStore();
    for (const char* number : {"A1002", "A1003"}) EXPECT_TRUE(TicketNumbersHeld::isHeld(number, context())) << number;
}

// A take-back the store refused leaves nothing behind for a later save:
// neither its rows nor their held numbers. Taken back again, the failed
// items come once, with their numbers.
TEST_F(ListingHandOff, FailedItemsTheStoreRefusedAreTakenBackWhole) {
    store({{"addexistingsku", "1"}});
    addRow(3, {{"mSKU", "OLD"}, {"productID", "B00000000A"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    writeList("sent-tickets.txt", {line("A", "B00000000A", "3", "1"), line("C", "B00000000C", "11", "2", "A1002")});
    for (const char* sku : {"A", "C"}) failedSku("F1", sku);
    saveStore();
    OVScanListController& w = open();
    {
        const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
        w.FailedItems_listfile("F1", "sent-tickets.txt");
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.contains("database or disk is full")) << alerts.last().message.toStdString();
    // The program saves for another reason: the refused take-back is not in it.
    saveStore();
    const auto stored = [&] {
        QStringList listed;
        for (const ScanListObject* row : rows()) listed << row->mSKU() + "=" + row->quantity() + "=" + row->ticket_number();
        return listed;
    };
    EXPECT_EQ(stored(), QStringList{"OLD=2="});
    EXPECT_FALSE(TicketNumbersHeld::isHeld("A1002", context()));

    OVScanListController& again = open();
    again.FailedItems_listfile("F1", "sent-tickets.txt");
    EXPECT_EQ(alerts.count(), 1u) << alerts.last().message.toStdString();
    EXPECT_EQ(stored(), (QStringList{"OLD=3=", "C=2=A1002"}));
}

// A failed item raises its row by one only when the row's quantity reads as
// a count below the largest: otherwise the row keeps what it holds and the
// seller is told which SKU was not added, and why.
TEST_F(ListingHandOff, AFailedItemIsNotAddedToARowWhoseQuantityIsNoCount) {
    // The row's quantity held, and the row's quantity after the take-back
    // when it is taken.
    const auto cases = nocount::cases(CountText::kLargestCount, "",
                                      {
                                          {"2147483647", "The quantity cannot be more than 2147483647", ""},
                                          {" 7 ", "", "8"},
                                      });
    store({{"addexistingsku", "1"}});
    addRow(7, {{"mSKU", "OLD"}, {"productID", "B00000000A"}, {"conditionMessage", "UsedGood"}, {"quantity", "2"}});
    writeList("sent-failed.txt", {line("A", "B00000000A", "3", "9")});
    failedSku("F1", "A");
    saveStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        rows().first()->setQuantity(c.text);
        saveStore();
        OVScanListController& w = open();
        const size_t before = alerts.count();
        w.FailedItems_listfile("F1", "sent-failed.txt");
        const QList<ScanListObject*> all = rows();
        ASSERT_EQ(all.size(), 1);
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message,
                      QStringLiteral("These failed items were not added to their rows:\nA: %1").arg(c.refusal));
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_EQ(all.first()->quantity(), c.text);
        } else {
            EXPECT_EQ(alerts.count(), before);
            EXPECT_EQ(all.first()->quantity(), QLatin1String(c.result));
        }
    }
}

TEST_F(ListingHandOff, TheSentListBackIntoTheScanList) {
    addRow(4, {{"mSKU", "OLD"}});
    saveStore();
    writeList("sent-all.txt", {line("A", "B00000000A", "11", "1"), line("B", "B00000000B", "11", "2")});
    OVScanListController& w = open();
    w.ToListScreen("sent-all.txt");
    const QList<ScanListObject*> all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1]->rowno(), 5u);
    EXPECT_EQ(all[2]->mSKU(), "B");
    w.ToListScreen("sent-gone.txt");
    EXPECT_EQ(alerts.last().message, "File not found: sent-gone.txt");

    // A stored name never reaches outside the data folder.
    QFile outside(QDir(Paths::dataFolder()).filePath("../outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write((kHeader + "\n" + line("X", "B00000000X", "11", "1")).toUtf8());
    outside.close();
    w.ToListScreen("../outside.txt");
    EXPECT_EQ(alerts.last().message, "File not found: ../outside.txt");
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(ListingHandOff, TheWindowsKeyReachesBoxPackingHalfASecondLater) {
    TestClock clock;
    Clock::install(&clock);
    OVScanListController& w = open();
    // The chosen key comes back from the window; the dispatch table acts on it.
    MainScreenServices::shared().showListingManager = [](OVScanListController&) {
        return MainScreenServices::ListingManagerChoice{"NewSTA", "F1", "sent.txt"};
    };
    store({{"sellerID", "A1SELLER"}});
    w.cmdShowListingManagerClick();
    if (!Utilities::isMWSReady()) {
        // Without a connected account the window never opens.
        EXPECT_EQ(alerts.last().message,
                  "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
        w.Feed_ScanBoxShipClicked("F1");
    }
    const size_t before = alerts.count();
    clock.advance(std::chrono::milliseconds(499));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.count(), before);
    clock.advance(std::chrono::milliseconds(1));
    QTRY_COMPARE(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().windowTitle, "Shipping Address");
    EXPECT_TRUE(alerts.last().message.startsWith("Shipping Address is missing or invalid."));

    // With a ship-from address: box packing opens for the feed, and a new
    // workflow goes to the workflow's service.
    store({{"ShipAddressName", "Pat"}, {"ShipAddress1", "1 Main St"}, {"ShipCity", "Springfield"},
           {"ShipState", "IL"}, {"ShipPostalCode", "62701"}, {"ShipCountry", "US"}, {"ShipPhone", "5550100"}});
    MainScreenServices& services = MainScreenServices::shared();
    const auto keptPacking = services.openBoxPacking;
    const auto keptWorkflow = services.newWorkflowFromFeed;
    QStringList asked;
    services.openBoxPacking = [&](OVScanListController&, const QString& id) { asked << "packing " + id; };
    services.newWorkflowFromFeed = [&](OVScanListController&, const QString& id) { asked << "workflow " + id; };
    const size_t shown = alerts.count();
    w.StartScanBoxShip("F1");
    w.ToNewWorkFlow("F1");
    EXPECT_EQ(asked, (QStringList{"packing F1", "workflow F1"}));
    EXPECT_EQ(alerts.count(), shown);
    services.openBoxPacking = keptPacking;
    services.newWorkflowFromFeed = keptWorkflow;
}

TEST_F(ListingHandOff, TheCommandIsAvailableOnceTheListingManagerIsThere) {
    OVScanListController& w = open();
    EXPECT_TRUE(w.cmdListingManager->isEnabled());
    ListingManagerHooks::uninstall();
    resetMainScreenProcessState();
    OVScanListController& without = open();
    EXPECT_FALSE(without.cmdListingManager->isEnabled());
}

TEST_F(ListingHandOff, TheStatusLineCountsTheRowsSentBackAtOnce) {
    Utilities::setMWSReadyTest([] { return true; });
    addRow(4, {{"mSKU", "OLD"}, {"quantity", "1"}}, 1.5f);
    saveStore();
    writeList("sent-all.txt", {line("A", "B00000000A", "11", "2"), line("B", "B00000000B", "11", "3")});
    OVScanListController& w = open();
    const QLabel* status = w.findChild<QLabel*>("lblCount_Weight");
    ASSERT_NE(status, nullptr);
    const QString before = status->text();
    ASSERT_TRUE(before.startsWith("Count: 1 ")) << before.toStdString();

    // Relist, "Send all items to the scan list".
    MainScreenServices::shared().showListingManager = [](OVScanListController&) {
        return MainScreenServices::ListingManagerChoice{"ToListScreen", "F1", "sent-all.txt"};
    };
    w.cmdShowListingManagerClick();
    ASSERT_EQ(rows().size(), 3);
    const QString after = status->text();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.startsWith("Count: 3 ")) << after.toStdString();
    w.checkShowSummary();
    EXPECT_EQ(status->text(), after);  // nothing left for a later refresh
    Utilities::setMWSReadyTest(nullptr);
}
