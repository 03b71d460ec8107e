// The main screen's periodic jobs at the edges of a run: a store that did not
// open, and a quit that comes while the usage upload is posting.
#include "MainScreenTestSupport.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "scanlist/OVScanListController.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "spapi/UsageUploader.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/TestMarketplace.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScreenJobs : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
        Lifecycle::resetForTests();
        clock = &fx.useTestClock();
        QApplication::setQuitOnLastWindowClosed(false);
        crashLog = Paths::dataFolder() + QStringLiteral("/crash.log");
        QFile::remove(crashLog);
        CrashReporterConfig config;
        config.appVersion = QStringLiteral("13.May.2026");
        config.crashLogPath = crashLog;
        CrashReporter::start(config);
        Log::clearCapture();
    }
    void TearDown() override {
        screen.reset();
        AppState::shared().setIsAppExiting(true);
        Dispatch::waitForBackground(5000);
        CrashReporter::stopForTests();
        QApplication::setQuitOnLastWindowClosed(true);
        AppState::shared().resetForTests();
    }

    QString crashLogText() const {
        QFile file(crashLog);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    OVScanListController& open() {
        OVScanListController::resetStartupForTests();
        screen = std::make_unique<OVScanListController>();
        fx.app->setWindow(screen.get());
        return *screen;
    }
    // Moves the test clock on in `step`s up to `total`, letting the work each
    // step starts end before the next.
    void runFor(std::chrono::seconds total, std::chrono::seconds step = std::chrono::seconds(5)) {
        for (auto passed = std::chrono::seconds(0); passed < total; passed += step) {
            clock->advance(step);
            QElapsedTimer timer;
            timer.start();
            Dispatch::waitUntil([&] { return Dispatch::activeBackgroundJobs() == 0 || timer.elapsed() > 10000; });
        }
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        Dispatch::waitUntil([&] { return done() || timer.elapsed() > ms; });
        return done();
    }

    SandboxFixture fx;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    QString crashLog;
    std::unique_ptr<OVScanListController> screen;
};

}  // namespace

TEST_F(ScreenJobs, AStoreThatDidNotOpenIsLeftAloneByEveryJob) {
    // A file at the store's path that SQLite cannot open.
    QDir().mkpath(Paths::dataFolder());
    QFile garbage(QDir(Paths::dataFolder()).filePath(PersistentStore::kStoreFileName));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) bytes.append(char((i * 37) % 251));
    garbage.write(bytes);
    garbage.close();
    Settings::shared().setValue(QStringLiteral("UseFBAMode"), QStringLiteral("1"));
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());

    OVScanListController& w = open();
    ASSERT_FALSE(fx.mainContext()->isOpen());
    const size_t shownAtStart = alerts.count();

    // Two minutes of the jobs' time (they start 10 s after start-up).
    runFor(std::chrono::seconds(130));
    ASSERT_NE(w.usageUploader(), nullptr);
    EXPECT_GE(w.watcherPasses(), 7);
    EXPECT_GE(w.missingDimensionLoopCycles(), 1);
    EXPECT_FALSE(w.usageUploader()->isStopped());
    EXPECT_EQ(w.usageUploader()->completedCycles(), 0);  // nothing fetched, nothing uploaded

    // Usage rows of requests made meanwhile are not kept in memory.
    const int registered = fx.mainContext()->registeredObjectCount();
    auto account = std::make_shared<CredentialData>();
    account->sellerid = QStringLiteral("S1");
    account->marketplaceid = kUS;
    for (int i = 0; i < 50; ++i) SPAPIUtils::LogAPIUsage_apiname_code(account, QStringLiteral("searchCatalogItems"), 200);
    EXPECT_EQ(fx.mainContext()->registeredObjectCount(), registered);
    EXPECT_FALSE(fx.mainContext()->hasChanges());

    EXPECT_EQ(crashLogText(), QString());
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
    EXPECT_EQ(alerts.count(), shownAtStart);  // the open failure only, once
}

TEST_F(ScreenJobs, QuittingDuringTheUsageUploadPostsNothingTwiceAndLosesNothing) {
    // Three sellers, four rows each: three groups of one cycle.
    for (const char* seller : {"S1", "S2", "S3"}) {
        auto account = std::make_shared<CredentialData>();
        account->sellerid = QString::fromLatin1(seller);
        account->marketplaceid = kUS;
        for (int i = 0; i < 4; ++i) {
            SPAPIUtils::LogAPIUsage_apiname_code(account, QStringLiteral("%1-op%2").arg(QLatin1String(seller)).arg(i), 200);
        }
    }
    ASSERT_TRUE(SPAPIUtils::saveUsageRows());
    const QString usagePath = QStringLiteral("/OrvantaClientAPI/APIUsage");
    fx.sandbox.delayNext(1, 1000, usagePath);  // the first post takes a second

    OVScanListController& w = open();
    w.isStartedProcessMissingDimension.store(true);
    clock->advance(std::chrono::seconds(10));
    ASSERT_TRUE(waitFor([&] { return w.usageUploader() != nullptr; }));
    clock->advance(UsageUploader::kInterval);
    ASSERT_TRUE(waitFor([&] { return Log::capturedContains(QStringLiteral("Seller=S1 Marketplace=")); }));

    // Ctrl+Q (File > Quit) while the first group is being posted.
    QAction* quit = w.findChild<QAction*>(QStringLiteral("quitAction"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    quit->trigger();
    ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    // The program's exit: the jobs stop while the main queue runs, then the flag.
    fx.app->applicationWillTerminate();
    EXPECT_TRUE(fx.app->shutdownBackgroundWork(5000));
    screen.reset();

    EXPECT_FALSE(crashLogText().contains(QStringLiteral("exiting"))) << crashLogText().toStdString();
    ASSERT_EQ(fx.sandbox.usageUploads().size(), 1);
    {
        // What the posted group held is gone from the file; the rest waits.
        PersistentStore reopened(Paths::dataFolder());
        EXPECT_EQ(reopened.mainContext()->count(APIUsage::fetchRequest()), 8);
    }

    // The next run posts the other two groups, each once.
    AppState::shared().resetForTests();
    fx.app->managedObjectContext()->reset();
    std::unique_ptr<UsageUploader> next = UsageUploader::start([] { return false; });
    for (int cycle = 0; cycle < 2; ++cycle) {
        const int before = next->completedCycles();
        // A cycle counts itself done a moment before the job arms the next one.
        ASSERT_TRUE(waitFor([&] { return next->isArmed(); }));
        clock->advance(UsageUploader::kInterval);
        ASSERT_TRUE(waitFor([&] { return next->completedCycles() > before; }));
    }
    next.reset();
    const QList<QJsonObject> uploads = fx.sandbox.usageUploads();
    ASSERT_EQ(uploads.size(), 3);
    QStringList sellers;
    int names = 0;
    for (const QJsonObject& upload : uploads) {
        sellers << upload.value(QStringLiteral("SellerId")).toString();
        names += int(upload.value(QStringLiteral("APINamesOK")).toArray().size());
    }
    sellers.sort();
    EXPECT_EQ(sellers, (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(names, 12);
    EXPECT_EQ(fx.mainContext()->count(APIUsage::fetchRequest()), 0);
}
