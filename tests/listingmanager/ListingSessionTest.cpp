// The listing sessions tab over the real store: the load with its repairs,
// the search and filter, and the refresh of incomplete feeds against the
// sandbox on the test clock.
#include "ListingManagerTestSupport.h"
#include "listingmanager/FeedRefresher.h"
#include "listingmanager/ListingManager.h"
#include "listingmanager/ListingManagerCell.h"
#include "listingmanager/ListingSession.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"
#include "scanlist/ListingStatusWatcher.h"
#include "support/InsideWaits.h"
#include "support/StoreWritesRefused.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace lmtest;
using namespace std::chrono_literals;

namespace {

class ListingSessionTest : public ListingManagerTest {
protected:
    ListingSession& open() {
        tab = std::make_unique<ListingSession>();
        tab->resize(1000, 700);
        tab->LoadData();
        return *tab;
    }
    FeedManagerRowPtr row(const QString& id) const {
        for (const FeedManagerRowPtr& r : tab->data()) {
            if (r->batchid == id) return r;
        }
        return nullptr;
    }
    QStringList shownIds() const {
        QStringList ids;
        for (const FeedManagerRowPtr& r : tab->filteredData()) ids << r->batchid;
        return ids;
    }
    // One refresh pass: the clock moves on 10 s and the pass is waited for.
    void pass() {
        const int before = tab->refresher().passesFinished();
        clock->advance(10s);
        ASSERT_TRUE(waitUntil([&] { return tab->refresher().passesFinished() > before; }));
    }
    Feed* stored(const QString& id) {
        ctx()->reset();
        return FeedUtils::getFeed(id);
    }

    std::unique_ptr<ListingSession> tab;
};

}  // namespace

TEST_F(ListingSessionTest, LoadListsSixMonthsAndRepairsNamesUnitsAndBatches) {
    addFeed({.id = "OLD", .monthsAgo = 7});
    addFeed({.id = "EDGE", .monthsAgo = 6, .secondsAgo = 1});
    addFeed({.id = "FIVE", .monthsAgo = 5, .name = ""});
    const QString list = writeListFile("sent-units.txt", {{.sku = "A", .qty = "3"}, {.sku = "B", .qty = "4"}});
    addFeed({.id = "UNITS", .monthsAgo = 1, .listfile = list, .items = 0});
    addFeed({.id = "NOFILE", .monthsAgo = 1, .listfile = "gone.txt", .items = 0});
    addBatch("B1", "Spring restock", -1);
    addLine("B1", "S1", 4, "X1");
    addLine("B1", "S2", 6, "X2");
    addFeed({.id = "LINKED", .monthsAgo = 2, .staid = "B1", .items = 0});
    addBatch("B2", "", 7);
    addFeed({.id = "LINKED2", .monthsAgo = 3, .name = "Feed name", .staid = "B2"});
    save();

    ListingSession& t = open();
    EXPECT_EQ(shownIds(), (QStringList{"UNITS", "NOFILE", "LINKED", "LINKED2", "FIVE"}));
    const QString expectedName =
        QStringLiteral("Orvanta (%1)")
            .arg(QLocale::c().toString(clock->now().addMonths(-5).toLocalTime(), "MM/dd/yyyy HH:mm:ss"));
    EXPECT_EQ(row("FIVE")->feedname, expectedName);
    EXPECT_EQ(row("UNITS")->items, 7);
    EXPECT_EQ(row("NOFILE")->items, 0);
    EXPECT_EQ(row("LINKED")->feedname, "Spring restock");
    EXPECT_EQ(row("LINKED")->items, 10);
    EXPECT_EQ(row("LINKED")->totalQty, 10);
    EXPECT_EQ(row("LINKED2")->feedname, "Feed name");
    EXPECT_TRUE(t.isScanBoxShip());

    // Everything repaired was saved once.
    t.closeMe();
    EXPECT_EQ(stored("FIVE")->feedname(), expectedName);
    EXPECT_EQ(stored("UNITS")->items(), 7);
    EXPECT_EQ(stored("LINKED")->items(), 10);
    Batch* batch = STAUtilities::getBatch("B1");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->qty(), 10);
    EXPECT_EQ(batch->skus(), 2);
}

TEST_F(ListingSessionTest, SearchAndFilterAreDebouncedAndExact) {
    addFeed({.id = "ABC", .name = "Unrelated"});
    addFeed({.id = "XABCX", .name = "Other", .secondsAgo = 10});
    addFeed({.id = "F3", .name = "my abc session", .secondsAgo = 20});
    addFeed({.id = "F4", .name = "Café ÁBC", .secondsAgo = 30});
    addFeed({.id = "P1", .skus = 10, .ready = 6, .failed = 3, .name = "p", .secondsAgo = 40});
    addFeed({.id = "P2", .skus = 10, .ready = 7, .failed = 3, .name = "q", .secondsAgo = 50});
    addFeed({.id = "S0", .skus = 10, .ready = 0, .failed = 0, .name = "r", .secondsAgo = 60});
    save();
    ListingSession& t = open();

    t.txtSearch->setText(" AB");
    t.txtSearch->setText(" ABC ");
    clock->advance(299ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds().size(), 7);  // not yet
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() != 7; }));
    EXPECT_EQ(shownIds(), (QStringList{"ABC", "F3", "F4"}));

    t.txtSearch->setText("");
    t.cboFilter->setCurrentText("Processing");
    clock->advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return shownIds().size() != 3; }));
    EXPECT_TRUE(shownIds().contains("P1"));
    EXPECT_FALSE(shownIds().contains("P2"));
    t.filterTableData();
    t.cboFilter->setCurrentText("Success");
    t.filterTableData();
    EXPECT_FALSE(shownIds().contains("S0"));
    EXPECT_TRUE(shownIds().contains("P2"));
    t.cboFilter->setCurrentText("Failed");
    t.filterTableData();
    EXPECT_EQ(shownIds(), (QStringList{"P1", "P2"}));
}

// The seller's Refresh of a row stores what the marketplace answered at
// once; a status SQLite refuses to store is shown.
TEST_F(ListingSessionTest, ARowRefreshedOnRequestWhoseStatusTheStoreRefusesIsShown) {
    addFeed({.id = "GONE", .skus = 3, .ready = 0});
    save();
    ListingSession& t = open();
    {
        const StoreWritesRefused refused(QStringLiteral("Feed"));
        t.handleFunction_feed("Refresh", row("GONE"));
    }
    EXPECT_EQ(row("GONE")->status, "ERROR: Feed GONE was not found.");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

TEST_F(ListingSessionTest, RefreshAsksOnlyIncompleteFeedsThatAreNotFinal) {
    const QString live = sandboxFeed();
    addFeed({.id = live, .skus = 3, .ready = 0});
    addFeed({.id = "DONE-LC", .status = "done", .secondsAgo = 1});
    addFeed({.id = "CANC", .status = "Cancelled", .secondsAgo = 2});
    addFeed({.id = "FAT", .status = "FATAL", .secondsAgo = 3});
    addFeed({.id = "ERR", .status = "ERROR: refused", .secondsAgo = 4});
    addFeed({.id = "MIXED", .status = "Error: mixed", .secondsAgo = 5});
    addFeed({.id = "ZERO", .skus = 0, .secondsAgo = 6});
    addFeed({.id = "CLAMP", .skus = 15, .ready = 10, .failed = 3, .status = "DONE", .secondsAgo = 7});
    addFeed({.id = "FULL", .skus = 15, .ready = 12, .failed = 5, .status = "DONE", .secondsAgo = 8});
    save();
    ListingSession& t = open();
    // The stored counts move on after the load (the listing-status watcher).
    Feed* clamp = FeedUtils::getFeed("CLAMP");
    clamp->setReadycount(12);
    clamp->setFailedcount(5);
    save();
    sb.clearRequests();

    pass();
    // Only the live feed and the mixed-case "Error:" were asked.
    QStringList asked;
    for (const SandboxRequest& r : sb.requests("/feeds/2021-06-30/feeds/")) asked << r.path.section('/', -1);
    asked.removeDuplicates();
    EXPECT_EQ(asked, (QStringList{live, "MIXED"}));
    EXPECT_EQ(row(live)->status, "IN_QUEUE");
    EXPECT_EQ(row("CLAMP")->readycount, 12);
    EXPECT_EQ(row("CLAMP")->failedcount, 3);
    EXPECT_EQ(row("FULL")->failedcount, 5);  // complete: left as loaded
    // The marketplace does not know MIXED: a refusal, stored for good.
    EXPECT_EQ(row("MIXED")->status, "ERROR: Feed MIXED was not found.");
    EXPECT_EQ(stored("MIXED")->status(), "ERROR: Feed MIXED was not found.");

    // The live feed ends DONE with its report, whose counts are stored; a
    // final feed is not asked again.
    pass();
    pass();
    EXPECT_EQ(row(live)->status, "DONE");
    EXPECT_FALSE(row(live)->FeedDocumentId.isEmpty());
    EXPECT_EQ(stored(live)->status(), "DONE");
    ASSERT_TRUE(waitUntil([&] { return stored(live)->processed() == 3; }));
    EXPECT_EQ(stored(live)->successful(), 2);
    EXPECT_TRUE(stored(live)->haserror());
    const int calls = sb.requestCount("/feeds/2021-06-30/feeds/" + live);
    pass();
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/" + live), calls);
    t.closeMe();
}

TEST_F(ListingSessionTest, FailuresThatMayPassKeepTheFeedAskedAgain) {
    const QString live = sandboxFeed();
    addFeed({.id = live, .skus = 3, .status = "IN_QUEUE"});
    save();
    ListingSession& t = open();

    struct Fault {
        const char* name;
        std::function<void()> inject;
    };
    const std::vector<Fault> faults = {
        {"5xx", [&] { sb.failNext(20, 503, "/feeds/2021-06-30/feeds/"); }},
        {"dropped", [&] { sb.dropConnectionNext(20, "/feeds/2021-06-30/feeds/"); }},
        {"429", [&] { sb.throttleNext(20, "/feeds/2021-06-30/feeds/"); }},
        {"unreadable", [&] { sb.malformedNext(20, "/feeds/2021-06-30/feeds/"); }},
    };
    for (const Fault& f : faults) {
        f.inject();
        pass();
        sb.clearFaults();
        EXPECT_EQ(row(live)->status, "IN_QUEUE") << f.name;
        EXPECT_EQ(stored(live)->status(), "IN_QUEUE") << f.name;
    }
    // The next pass asks again and takes the answer (the sandbox moved the
    // feed on with the calls that reached it).
    const int calls = sb.requestCount("/feeds/2021-06-30/feeds/" + live);
    pass();
    EXPECT_GT(sb.requestCount("/feeds/2021-06-30/feeds/" + live), calls);
    EXPECT_NE(row(live)->status, "IN_QUEUE");
    EXPECT_FALSE(row(live)->status.startsWith("ERROR"));
    EXPECT_EQ(stored(live)->status(), row(live)->status);
    t.closeMe();
}

TEST_F(ListingSessionTest, APassLooksAtThe51NewestAndOneCycleRuns) {
    for (int i = 0; i < 60; ++i) {
        addFeed({.id = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), .status = "DONE", .secondsAgo = i});
    }
    save();
    ListingSession& t = open();
    t.cmdRefreshClicked();  // pressed twice: still one cycle
    t.cmdRefreshClicked();
    Log::startCapture();
    pass();
    int refreshed = 0;
    for (const QString& line : Log::captured()) refreshed += line.startsWith("Refresh feed @") ? 1 : 0;
    EXPECT_EQ(refreshed, 51);
    EXPECT_TRUE(Log::capturedContains("Refresh feed @F50"));
    EXPECT_FALSE(Log::capturedContains("Refresh feed @F51"));
    EXPECT_EQ(t.refresher().passesFinished(), 1);
    t.closeMe();
    EXPECT_FALSE(t.refresher().isRunning());
}

TEST_F(ListingSessionTest, ARowsActionKeepsItsRowWhenASearchTypedJustBeforeComesDueInItsQuestion) {
    addFeed({.id = "KEEP", .name = "keep me", .secondsAgo = 10});
    addFeed({.id = "GONE", .name = "delete me", .secondsAgo = 20});
    save();
    ListingSession& t = open();
    t.show();
    ASSERT_EQ(shownIds(), (QStringList{"KEEP", "GONE"}));
    ListingManagerCell* cell = t.tableView_viewForTableColumn_row(1);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->feed->batchid, "GONE");

    // A search typed just before Delete comes due while its question is open.
    t.txtSearch->setText(QStringLiteral("keep"));
    InsideWaits inside;
    QStringList shownInside;
    lookInsideFirstDialog(inside, [&] { return shownIds(); }, shownInside);
    alerts.answer(1000);  // yes, delete
    cell->cmdDelete->click();
    EXPECT_EQ(shownInside, (QStringList{"KEEP", "GONE"}));
    EXPECT_EQ(stored("GONE"), nullptr);
    EXPECT_NE(stored("KEEP"), nullptr);
    // The search is applied once the action has returned.
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"KEEP"}; }));
}

TEST_F(ListingSessionTest, TheListingManagerClosedDuringAStalledRefreshGoesAtOnceAndTheLateAnswerIsDropped) {
    const QString live = sandboxFeed();
    addFeed({.id = live, .skus = 3, .status = "IN_QUEUE"});
    save();
    const QString feedPath = "/feeds/2021-06-30/feeds/" + live;
    sb.clearRequests();
    sb.delayNext(1, 4000, feedPath);  // the marketplace is slow to answer
    ListingManager window;
    int answeredAtClose = -1;
    modal.then([&](QDialog& shown) {
        // The tab's first pass asks the marketplace about the live feed.
        clock->advance(std::chrono::milliseconds(FeedRefresher::kIntervalMs));
        ASSERT_TRUE(waitUntil([&] { return Log::capturedContains("Refresh feed @" + live); }));
        InsideWaits::titleBarClose(&shown);
        answeredAtClose = sb.requestCount(feedPath);
    });
    Modal::run(window);
    // Closed before the marketplace answered.
    EXPECT_EQ(answeredAtClose, 0);
    EXPECT_EQ(sb.requestCount(feedPath), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.ctrListingSession()->refresher().isRunning());

    // The pass ends on its own; its answer is not stored, and no pass follows.
    ASSERT_TRUE(waitUntil([&] { return sb.requestCount(feedPath) == 1 && Dispatch::activeBackgroundJobs() == 0; }));
    clock->advance(std::chrono::milliseconds(3 * FeedRefresher::kIntervalMs));
    InsideWaits::letEventsRun(50);
    EXPECT_EQ(stored(live)->status(), "IN_QUEUE");
    EXPECT_EQ(sb.requestCount(feedPath), 1);
    EXPECT_TRUE(alerts.shown().empty());
}

// While a listing waits (the feed has ended, its SKUs are not all listed),
// the row's Refresh and the tab's Refresh have the listing-status watcher look
// the waiting SKUs up at its next pass, and say so; the counts the watcher
// stores then show at the next Refresh.
TEST_F(ListingSessionTest, BothRefreshButtonsHaveTheWaitingSKUsLookedUpAndSaySo) {
    addFeed({.id = "WAIT", .skus = 2, .ready = 0, .status = "DONE"});
    addFeed({.id = "ALLDONE", .skus = 1, .ready = 1, .status = "DONE", .secondsAgo = 5});
    // Both looked up a minute ago: the watcher would not ask again for 14 minutes.
    for (const char* sku : {"SBX-BIRDS-01", "SBX-NOT-LISTED-YET"}) {
        addFeedSKU("WAIT", QLatin1String(sku), {})->setLastupdate(clock->now().addSecs(-60));
    }
    addFeedSKU("ALLDONE", "SBX-SPEAKER-BLK", {})->setIsdone(true);
    save();
    ASSERT_TRUE(ListingStatusWatcher::getAllNotReadySKUs(ctx()).isEmpty());
    ListingSession& t = open();
    t.show();
    auto* label = t.findChild<QLabel*>(QStringLiteral("lblRefreshed"));
    // The time the line starts with, as the seller's clock shows it.
    const auto at = [&] { return QLocale::c().toString(clock->now().toLocalTime(), QStringLiteral("HH:mm:ss ")); };
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());

    // The row's Refresh button.
    ListingManagerCell* cell = t.tableView_viewForTableColumn_row(t.filteredData().indexOf(row("WAIT")));
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell->cmdRefresh, Qt::LeftButton);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), at() + QStringLiteral("Feed WAIT: 0 of 2 SKUs ready. 2 SKU(s) waiting for their listing "
                                            "are looked up with Amazon within 15 seconds; the counts here change when "
                                            "Amazon lists them."));
    QStringList due;
    for (FeedSKU* r : ListingStatusWatcher::getAllNotReadySKUs(ctx())) due << r->sku();
    due.sort();
    EXPECT_EQ(due, (QStringList{"SBX-BIRDS-01", "SBX-NOT-LISTED-YET"}));

    // The watcher's next pass asks the marketplace and stores what it found.
    sb.clearRequests();
    ListingStatusWatcher watcher(ctx(), [] { return false; });
    Dispatch::runWaiting([&watcher] { watcher.verifyIfProductIsListed_internal(); });
    EXPECT_EQ(sb.requestCount(QStringLiteral("/listings/2021-08-01/items/")), 1);
    ASSERT_TRUE(waitUntil([&] { return stored("WAIT")->readycount() == 1; }));

    // The tab's Refresh shows the stored count and has the one still waiting looked up again.
    clock->advance(std::chrono::seconds(1));
    QTest::mouseClick(t.cmdRefresh, Qt::LeftButton);
    EXPECT_EQ(row("WAIT")->readycount, 1);
    EXPECT_EQ(label->text(), at() + QStringLiteral("Reloaded 2 feed(s) from Orvanta's records. 1 SKU(s) waiting for "
                                            "their listing are looked up with Amazon within 15 seconds; the counts "
                                            "here change when Amazon lists them."));
    due.clear();
    for (FeedSKU* r : ListingStatusWatcher::getAllNotReadySKUs(ctx())) due << r->sku();
    EXPECT_EQ(due, QStringList{"SBX-NOT-LISTED-YET"});

    // A feed with nothing left to wait for says so and asks nothing.
    sb.clearRequests();
    QTest::mouseClick(t.tableView_viewForTableColumn_row(t.filteredData().indexOf(row("ALLDONE")))->cmdRefresh,
                      Qt::LeftButton);
    EXPECT_EQ(label->text(), at() + QStringLiteral("Feed ALLDONE: 1 of 1 SKUs ready, 0 failed; nothing is left to "
                                            "refresh."));
    EXPECT_EQ(sb.requests().size(), 0);
    t.closeMe();
}
