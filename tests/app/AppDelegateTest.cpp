/*
 * Tests how the application quits, names its window, keeps its state flags, stops background work
 * and schedules update checks. The quit tests create an AppDelegate, leave a row unsaved where
 * needed, and compare the termination reply with the alerts recorded by ScriptedAlerts and the
 * rows found in the store. AppState, Settings and the installed clock are shared by the whole
 * process, so tests that change the state flags or the clock put them back at the end.
 */
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/ExceptionDelegate.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/UpdateChecker.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Common ground for the quit tests. Restore mode is kept in the shared AppState, so it is reset
// after each test to keep it from reaching the next one.
class Quit : public ::testing::Test {
protected:
    void TearDown() override { AppState::shared().resetForTests(); }

    // Adds one unsaved scan-list row to the main context.
    static void addUnsavedRow(AppDelegate& app, const QString& sku) {
        auto* row = app.managedObjectContext()->insertNewObject<ScanListObject>();
        row->setMSKU(sku);
        row->setRowno(1);
    }

    // Opens a second store on the same folder, so it counts what was really written and not what a
    // context still holds in memory.
    static qint64 storedRows() {
        PersistentStore store(Paths::dataFolder());
        return store.mainContext()->count(ScanListObject::fetchRequest());
    }

    // Created before the test body runs, so it is in place before any AppDelegate can raise an
    // alert.
    ScriptedAlerts alerts;
};

}  // namespace

TEST_F(Quit, NothingChangedQuitsWithoutAsking) {
    AppDelegate app;
    ASSERT_TRUE(app.managedObjectContext()->isOpen());
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(Quit, UnsavedChangesAreSavedAtQuit) {
    {
        // The inner scope destroys the AppDelegate before storedRows() opens the same folder
        // again.
        AppDelegate app;
        addUnsavedRow(app, "BK-0001");
        EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
    }
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(Quit, InRestoreModeUnsavedChangesAreDroppedWithoutAQuestion) {
    {
        AppDelegate app;
        addUnsavedRow(app, "BK-0001");
        // Entered after the row was added, so there is a pending change to drop at the moment of
        // quitting.
        app.enterRestoreMode();
        EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
    }
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(Quit, WithAStoreThatFailedToOpenQuitNeverAsksOrSaves) {
    QFile blocker(Paths::dataFolder());  // a file where the store folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    AppDelegate app;
    StoreContext* context = app.managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->isOpen());
    ASSERT_EQ(alerts.count(), 1u);  // the open failure, shown once
    EXPECT_EQ(alerts.last().message, "Failed to initialize the application's saved data");
    EXPECT_TRUE(alerts.last().informative.contains(
        QString("Expected a folder to store application data, found a file (%1).").arg(Paths::dataFolder())));

    // Quitting must add nothing: the alert count stays at the one from opening, and the blocking
    // file is still a file.
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(QFileInfo(Paths::dataFolder()).isFile());
}

TEST_F(Quit, FailedSaveThenQuitAnywayTerminates) {
    AppDelegate app;
    addUnsavedRow(app, "BK-0001");
    // Only the next save fails. The answers are used in order, the first for the error itself and
    // the second for the question whether to quit, which is why the question is found at shown[1].
    app.persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
    alerts.answer(kAlertFirstButton);   // the error presentation
    alerts.answer(kAlertFirstButton);   // "Quit anyway"
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
    const auto shown = alerts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].request.message, "Could not save changes while quitting. Quit anyway?");
    EXPECT_EQ(shown[1].request.informative,
              "Quitting now will lose any changes you have made since the last successful save");
    EXPECT_EQ(shown[1].request.buttons, (QStringList{"Quit anyway", "Cancel"}));
    EXPECT_EQ(AlertResult::value(), kAlertFirstButton);
}

TEST_F(Quit, FailedSaveThenCancelKeepsRunningWithTheChanges) {
    AppDelegate app;
    addUnsavedRow(app, "BK-0001");
    app.persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
    alerts.answer(kAlertFirstButton);
    alerts.answer(kAlertSecondButton);  // "Cancel"
    // Cancelling must lose nothing, so the context still has its changes. The single forced
    // failure is used up by this attempt, which lets the second quit below save.
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateCancel);
    EXPECT_TRUE(app.managedObjectContext()->hasChanges());
    // A later quit saves them.
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateNow);
}

TEST_F(Quit, AnOpenEditThatCannotEndCancelsTheQuitAndIsOnlyLogged) {
    AppDelegate app;
    addUnsavedRow(app, "BK-0001");
    // Stands for an editor that refuses to finish. The log is cleared next, so the line found
    // afterwards can only come from this quit.
    app.managedObjectContext()->setCommitEditingHook([] { return false; });
    Log::clearCapture();
    EXPECT_EQ(app.applicationShouldTerminate(), AppDelegate::TerminateCancel);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(Log::capturedContains("AppDelegate:applicationShouldTerminate: unable to commit editing to terminate"));
}

TEST(AppDelegateWindow, TitleAndFrameRules) {
    EXPECT_EQ(AppDelegate::windowTitleForVersion(""), "Orvanta");
    EXPECT_EQ(AppDelegate::windowTitleForVersion("2.4.1"), "Orvanta v2.4.1");
    // Fractions are cut off, so a width of 1440.5 becomes 1440. A default QSizeF is invalid, with
    // -1 for both sides, and must give an empty frame instead of a negative one.
    EXPECT_EQ(AppDelegate::mainWindowFrame(QSizeF(1440.5, 900)), QRect(0, 0, 1440, 900));
    EXPECT_EQ(AppDelegate::mainWindowFrame(QSizeF()), QRect(0, 0, 0, 0));
    EXPECT_EQ(AppDelegate::getVersion(), "13.May.2026");
    EXPECT_EQ(AppDelegate::mySortDescriptor(), QStringList{"rowno"});
}

TEST(AppDelegateFlags, RestoreModeAndExitFlags) {
    AppDelegate app;
    app.enterRestoreMode();
    EXPECT_TRUE(AppState::shared().isInRestoreMode());
    app.exitRestoreMode();
    EXPECT_FALSE(AppState::shared().isInRestoreMode());
    Log::clearCapture();
    app.applicationWillTerminate();
    EXPECT_TRUE(AppState::shared().isAppExiting());
    EXPECT_TRUE(Log::capturedContains("App exit ..."));
    // This test does not use the Quit fixture, so it has to clear the exit flag itself; later
    // tests would otherwise find the application exiting.
    AppState::shared().resetForTests();
}

// Quitting while a periodic job is mid-cycle and a worker waits on an alert:
// the alert returns without showing, the sleeper wakes, the job does not
// re-arm, and shutdown finishes well inside its bound.
TEST(Shutdown, QuitsWhileAPeriodicJobIsMidCycleAndAWorkerWaitsOnAnAlert) {
    ScriptedAlerts alerts;
    AppDelegate app;
    std::atomic<int> cycles{0};
    std::atomic<bool> inCycle{false};
    std::atomic<bool> jobEnded{false};
    // A std::function that captures itself by reference so that it can schedule its own next run.
    // It and the flags are locals, so the job must have ended before the test returns.
    std::function<void()> cycle = [&] {
        if (AppState::shared().isAppExiting()) return;
        ++cycles;
        inCycle = true;
        // Far longer than the time allowed below: the test can finish within 3 seconds only if
        // shutdown wakes this sleep early.
        Clock::instance().sleepFor(std::chrono::seconds(60));  // a long wait inside the cycle
        jobEnded = true;
        if (!AppState::shared().isAppExiting()) Dispatch::after(std::chrono::milliseconds(10), cycle);
    };
    Dispatch::asyncBackground(cycle);

    std::atomic<bool> workerAsking{false};
    std::atomic<long long> workerAnswer{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        workerAsking = true;
        // The GUI thread is busy below and never pumps: this waits on the hop.
        workerAnswer = Alerts::run({"Retry the upload?", "", "", true, {"YES", "NO"}});
        workerDone = true;
    });
    while (!inCycle || !workerAsking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker sets its flag just before it calls Alerts::run, so this short wait gives it time
    // to get inside the call.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    QElapsedTimer timer;
    timer.start();
    app.applicationWillTerminate();
    // Allows 5 seconds for the background work to end, while the check after the join demands that
    // everything took less than 3.
    EXPECT_TRUE(app.shutdownBackgroundWork(5000));
    worker.join();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(jobEnded);
    EXPECT_TRUE(workerDone);
    // The abandoned question is answered with the second button, "NO", so quitting never counts as
    // consent to the retry.
    EXPECT_EQ(workerAnswer, kAlertSecondButton);
    // Still one: the job saw the exit flag after waking and did not schedule itself again.
    EXPECT_EQ(cycles, 1);
    QCoreApplication::processEvents();  // a late hop, if any, must not show the alert
    EXPECT_EQ(alerts.count(), 0u);
    AppState::shared().resetForTests();
}

TEST(UpdateChecks, ScheduledOnlyWithAFeedAndTheMenuSaysWhenThereIsNone) {
    ScriptedAlerts alerts;
    TestClock clock;
    // The test clock replaces the real one for the whole process, so that a day can pass without
    // waiting and the scheduled jobs can be counted.
    Clock::install(&clock);
    {
        // No feed in this build: nothing scheduled, and the menu says so.
        Settings::shared().setValue(QLatin1String(SettingKeys::UpdateFeedURL), QString());
        AppDelegate app;
        app.applicationDidFinishLaunching();
        EXPECT_EQ(clock.pendingJobs(), 0u);
        app.doCheckForUpdates();
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, "Updates are not configured in this build.");
        EXPECT_EQ(alerts.last().windowTitle, "Software Update");
    }
    {
        // A feed: one check a day on the clock.
        Settings::shared().setValue(QLatin1String(SettingKeys::UpdateFeedURL), QStringLiteral("https://updates.example/feed.xml"));
        // The feed address is stored before this AppDelegate is created and launched. The one from
        // the first block is already gone and had scheduled nothing, so the single pending job
        // belongs to this one.
        AppDelegate app;
        app.applicationDidFinishLaunching();
        ASSERT_NE(app.updater(), nullptr);
        EXPECT_EQ(app.updater()->feedURL(), QUrl(QStringLiteral("https://updates.example/feed.xml")));
        EXPECT_EQ(clock.pendingJobs(), 1u);
        // One hour short of a day, so the check is still waiting.
        clock.advance(std::chrono::hours(23));
        EXPECT_EQ(clock.pendingJobs(), 1u);  // not due yet
    }
    CrashReporter::stopForTests();
    // The clock is a local object, so the installed pointer is withdrawn before the test returns
    // and the object is destroyed.
    Clock::install(nullptr);
    Dispatch::waitForBackground(5000);
}
