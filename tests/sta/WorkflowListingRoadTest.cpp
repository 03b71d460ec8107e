// The road of a workflow listing over the sandbox, as a seller takes it:
// codes scanned, listed with the default "List Fulfilled by Amazon" entry of
// FBA mode, the feed-status window following the feed while the marketplace
// processes it and the listing-status watcher marks its SKUs ready, until
// "FBA Listings Complete!"; Continue then says that box packing is not there
// yet. Everything runs on the test clock.
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanRoadTestSupport.h"

#include "sta/FeedStatusPoll.h"
#include "sta/OVSTAStatus.h"
#include "sta/STAHooks.h"

#include <QPushButton>

using namespace scanroad;

namespace {

const QString kRoadAskSTA =
    QStringLiteral("Are you sure you want to list these items Fulfilled by Amazon and then start a new workflow?");

class WorkflowRoad : public ScanRoadTest {
protected:
    void TearDown() override {
        STAHooks::uninstall();
        ScanRoadTest::TearDown();
    }

    static bool waitUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }
    static bool idle() { return Dispatch::activeBackgroundJobs() == 0; }

    OVSTAStatus* statusWindow() { return qobject_cast<OVSTAStatus*>(screen->mSTAStatus.data()); }
    QString statusMessage() {
        OVSTAStatus* window = statusWindow();
        return window ? window->findChild<QLabel*>(QStringLiteral("lblMsg"))->text() : QString();
    }
    Feed* feedRow(const QString& id) {
        return context()->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), id))).value(0);
    }
};

}  // namespace

TEST_F(WorkflowRoad, ScannedCodesListedForAWorkflowAreFollowedUntilCompleteAndContinueOpensBoxPacking) {
    store({{"UseFBAMode", "1"}});
    OVScanListController& w = open();
    w.isStartedProcessMissingDimension.store(true);  // the missing-dimension loop stays out
    STAHooks::install();
    for (const char* code : {"0306406152", "9781843560289", "1843560291"}) scan(QString::fromLatin1(code));
    ASSERT_EQ(rows().size(), 3);

    // The default Amazon entry of FBA mode lists and then starts a workflow.
    w.listingButtonClick(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)));
    ASSERT_TRUE(waitUntil([&] { return !w.mIsProcessing.load() && idle() && statusWindow(); }, 20000));
    QStringList asked;
    for (const auto& shown : alerts.shown()) asked << shown.request.message;
    EXPECT_EQ(asked, QStringList{kRoadAskSTA});  // no completion message: the window instead
    OVSTAStatus* window = statusWindow();
    ASSERT_TRUE(window->isVisible());
    const QString feedId = window->_feedId();
    ASSERT_TRUE(feedRow(feedId));
    EXPECT_EQ(feedRow(feedId)->skucount(), 3);

    // The clock runs on: the marketplace processes the feed (about two
    // minutes), and the watcher, which looks a SKU up again every 15
    // minutes, finds the new listings.
    QStringList seen;
    auto note = [&] {
        const QString message = statusMessage();
        if (!message.isEmpty() && (seen.isEmpty() || seen.last() != message)) seen << message;
    };
    auto complete = [&] { return statusMessage().contains(QLatin1String("FBA Listings Complete!")); };
    for (int round = 0; round < 8 && !complete(); ++round) {
        if (round > 0) clock->setNow(clock->now().addSecs(OVScanListController::kWatcherRecheckSeconds + 1));
        for (int step = 0; step < 24 && !complete(); ++step) {
            clock->advance(std::chrono::seconds(5));
            waitUntil(idle, 2000);
            QCoreApplication::processEvents();
            note();
        }
    }
    ASSERT_TRUE(complete()) << seen.join(QStringLiteral(" | ")).toStdString();
    Feed* feed = feedRow(feedId);
    EXPECT_EQ(feed->status(), "DONE");
    EXPECT_EQ(feed->readycount(), 3);
    // The window waited, then said the feed was processed, before it was complete.
    ASSERT_GE(seen.size(), 3);
    EXPECT_TRUE(seen.first().startsWith(QLatin1String("Waiting for Amazon to process the feed: ")));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& m) {
        return m.contains(QLatin1String("Listing feed has been proccessed successfully"));
    }));
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    EXPECT_TRUE(window->storedFeedPoll()->isStopped());
    // The feed's processing report was fetched by the poll and its counts kept.
    ASSERT_TRUE(waitUntil([&] { return feedRow(feedId)->successful() == 3; }, 5000))
        << feedRow(feedId)->successful();
    EXPECT_EQ(alerts.count(), 1u);

    // Continue: with a complete ship-from address box packing opens for the
    // feed, and the screen lets go of the window.
    MainScreenServices::shared().isShipFromAddressValid = [] { return true; };
    QStringList packed;
    MainScreenServices::shared().openBoxPacking = [&](OVScanListController&, const QString& id) { packed.append(id); };
    window->findChild<QPushButton*>(QStringLiteral("cmdContinue"))->click();
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(packed, QStringList{feedId});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.mSTAStatus.isNull());
    MainScreenServices::shared().isShipFromAddressValid = nullptr;
    MainScreenServices::shared().openBoxPacking = nullptr;
}
