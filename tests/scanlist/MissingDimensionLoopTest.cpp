// The missing-dimension rows of the main screen: the removal a scan asks
// for, and the loop that asks the catalog about waiting ASINs.
#include "MainScreenTestSupport.h"
#include "MissingDimensionTestSupport.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SharedFlag.h"
#include "scanlist/MissingDimensionLoop.h"

#include <QTest>

namespace {

class MissingDimensionRemoval : public MainScreenTest {
protected:
    MissingDimension* addWaiting(const char* asin, bool ready = false) {
        auto* row = context()->insertNewObject<MissingDimension>();
        row->setAsin(QString::fromLatin1(asin));
        row->setIsready(ready);
        row->setIsnotify(false);
        row->setLastcheck(QDateTime::currentDateTimeUtc().addDays(-1));
        return row;
    }
    QStringList storedAsins() {
        QStringList out;
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            out << r->asin();
        }
        out.sort();
        return out;
    }
};

}  // namespace

TEST_F(MissingDimensionRemoval, EveryRowOfTheAsinGoesAndIsSaved) {
    addWaiting("B0DIM00001");
    addWaiting("B0DIM00001", /*ready=*/true);
    addWaiting("B0DIM00002");
    saveStore();
    OVScanListController& w = open();

    w.deleteMissingDimension(QStringLiteral("B0DIM00001"));

    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(storedAsins(), QStringList{"B0DIM00002"});
    // Written to the store: a fresh context over the same file sees it too.
    context()->reset();
    EXPECT_EQ(storedAsins(), QStringList{"B0DIM00002"});
}

TEST_F(MissingDimensionRemoval, AnAsinWithoutRowsSavesNothing) {
    addWaiting("B0DIM00002");
    saveStore();
    OVScanListController& w = open();
    // A pending change elsewhere stays pending: nothing was saved.
    auto* other = context()->insertNewObject<MissingDimension>();
    other->setAsin(QStringLiteral("B0DIM00003"));

    w.deleteMissingDimension(QStringLiteral("B0DIM00001"));

    EXPECT_TRUE(context()->hasChanges());
    EXPECT_TRUE(other->isInserted());
}

// ---------------------------------------------------------------- one check and the loop, over the sandbox

namespace {

using namespace dimtest;

class MissingDimensionCheck : public MissingDimensionTest {
protected:
    // ASINs asked in each catalog request, in order.
    QList<QStringList> askedAsins() {
        QList<QStringList> out;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/catalog/2022-04-01/items"))) {
            out.append(r.queryValue(QStringLiteral("identifiers")).value_or(QString()).split(QLatin1Char(',')));
        }
        return out;
    }
    // The loop on its own, without the main window, as the screen makes it,
    // not started: the test runs the checks itself.
    MissingDimensionLoop& openWithoutLoop() {
        loop = std::make_unique<MissingDimensionLoop>(context(), allowChecking,
                                                      [] { return OVScanListController::shouldExit(); });
        return *loop;
    }
    // One check on a worker, as the loop runs it.
    void checkOnce(MissingDimensionLoop& w) {
        Dispatch::runWaiting([&w] { w.LoopToProcessMissingDimension(); });
    }
    void TearDown() override {
        loop.reset();
        MissingDimensionTest::TearDown();
    }
    SharedFlag allowChecking{false};
    std::unique_ptr<MissingDimensionLoop> loop;
    QStringList readyAsins() {
        QStringList out;
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            if (r->isready()) out << r->asin();
        }
        out.sort();
        return out;
    }
};

}  // namespace

TEST_F(MissingDimensionCheck, SevenWaitingRowsAreAskedFiveThenTwo) {
    for (int i = 1; i <= 7; ++i) addRow(QStringLiteral("B0WAIT000%1").arg(i), 86400);
    saveStore();
    MissingDimensionLoop& w = openWithoutLoop();

    checkOnce(w);
    ASSERT_EQ(askedAsins().size(), 1);
    EXPECT_EQ(askedAsins()[0].size(), 5);
    // The five asked carry a fresh check time (in the main context).
    int fresh = 0;
    for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
        if (r->lastcheck() == clock->now()) ++fresh;
    }
    EXPECT_EQ(fresh, 5);

    clock->advance(std::chrono::seconds(180));
    checkOnce(w);
    ASSERT_EQ(askedAsins().size(), 2);
    QStringList all = askedAsins()[0] + askedAsins()[1];
    all.sort();
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 7);
    EXPECT_EQ(askedAsins()[1].size(), 2);

    // 360 s after the first check the first five are due again.
    clock->advance(std::chrono::seconds(180));
    checkOnce(w);
    ASSERT_EQ(askedAsins().size(), 3);
    EXPECT_EQ(askedAsins()[2].size(), 5);
}

TEST_F(MissingDimensionCheck, ARowIsDueThreeHundredSecondsAfterItsLastCheck) {
    struct Case {
        qint64 age;
        bool asked;
    };
    for (const Case c : {Case{299, false}, Case{300, true}}) {
        SCOPED_TRACE(c.age);
        fx.sandbox.clearRequests();
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            context()->deleteObject(r);
        }
        addRow(QStringLiteral("B0WAIT0001"), c.age);
        addRow(QStringLiteral("B0READY001"), 86400, /*ready=*/true);  // never asked again
        auto* unchecked = context()->insertNewObject<MissingDimension>();  // no last check: never selected
        unchecked->setAsin(QStringLiteral("B0NOCHECK1"));
        unchecked->setIsready(false);
        saveStore();
        MissingDimensionLoop& w = loop ? *loop : openWithoutLoop();
        checkOnce(w);
        if (c.asked) {
            ASSERT_EQ(askedAsins().size(), 1);
            EXPECT_EQ(askedAsins()[0], QStringList{"B0WAIT0001"});
        } else {
            EXPECT_TRUE(askedAsins().isEmpty());
        }
    }
}

TEST_F(MissingDimensionCheck, ReadyProductsAreMarkedAndToldInOneAlert) {
    struct Case {
        const char* name;
        QList<QPair<QString, bool>> catalog;  // ASIN, with dimensions
        QString alert;                        // empty: none
        QStringList ready;
    };
    const QList<Case> cases = {
        {"one ready",
         {{"B0DIMS0001", true}, {"B0DIMS0002", false}},
         "You can list below product again:\nB0DIMS0001: Product B0DIMS0001",
         {"B0DIMS0001"}},
        {"two ready",
         {{"B0DIMS0001", true}, {"B0DIMS0002", true}},
         "You can list below products again:\nB0DIMS0001: Product B0DIMS0001\nB0DIMS0002: Product B0DIMS0002",
         {"B0DIMS0001", "B0DIMS0002"}},
        {"still without dimensions", {{"B0DIMS0001", false}, {"B0DIMS0002", false}}, "", {}},
        {"not in the catalog", {}, "", {}},
    };
    MissingDimensionLoop& w = openWithoutLoop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop's own interval (no job runs meanwhile): the catalog's rate
        // allows every check at once.
        clock->setNow(clock->now().addSecs(180));
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            context()->deleteObject(r);
        }
        addRow(QStringLiteral("B0DIMS0001"), 86400);
        addRow(QStringLiteral("B0DIMS0002"), 86400);
        saveStore();
        fx.sandbox.clearCatalog();
        for (const auto& [asin, dims] : c.catalog) {
            fx.sandbox.addCatalogItem(catalogItem(asin, QStringLiteral("Product ") + asin, dims));
        }
        const size_t before = alerts.count();

        checkOnce(w);

        EXPECT_EQ(readyAsins(), c.ready);
        if (c.alert.isEmpty()) {
            EXPECT_EQ(alerts.count(), before);
        } else {
            ASSERT_EQ(alerts.count(), before + 1);
            const ScriptedAlerts::Shown shown = alerts.shown().back();
            EXPECT_EQ(shown.request.message, c.alert);
            EXPECT_EQ(shown.request.windowTitle, "Products are Ready");
            EXPECT_FALSE(shown.request.warning);
            EXPECT_TRUE(shown.onGuiThread);
        }
        // Every row asked carries the new check time, ready or not.
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            EXPECT_EQ(r->lastcheck(), clock->now()) << r->asin().toStdString();
        }
    }
}

TEST_F(MissingDimensionCheck, AFailedSearchMarksNothingAndTellsNothing) {
    addRow(QStringLiteral("B0DIMS0001"), 86400);
    saveStore();
    fx.sandbox.clearCatalog();
    fx.sandbox.addCatalogItem(catalogItem(QStringLiteral("B0DIMS0001"), QStringLiteral("Ready"), true));
    fx.sandbox.failNext(10, 500, QStringLiteral("/catalog"));
    MissingDimensionLoop& w = openWithoutLoop();
    const QDateTime checked = clock->now();

    checkOnce(w);

    EXPECT_TRUE(readyAsins().isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
    // The retries' pauses move the clock on; the row keeps the time it was asked at.
    EXPECT_EQ(rowOf(QStringLiteral("B0DIMS0001"))->lastcheck(), checked);
}

TEST_F(MissingDimensionCheck, MarkingReadySetsTheFirstRowOfTheAsin) {
    addRow(QStringLiteral("B0DIMS0001"), 86400);
    saveStore();
    MissingDimensionLoop& w = openWithoutLoop();
    clock->advance(std::chrono::seconds(5));

    Dispatch::runWaiting([&w] {
        w.updateDimensionStatus_isready(QStringLiteral("B0DIMS0001"), true);
        w.updateDimensionStatus_isready(QStringLiteral("B0UNKNOWN1"), true);  // nothing found: nothing changes
    });

    MissingDimension* row = rowOf(QStringLiteral("B0DIMS0001"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isready());
    EXPECT_EQ(row->lastcheck(), clock->now());
    EXPECT_EQ(rowCount(), 1);
}

// ---------------------------------------------------------------- the loop

TEST_F(MissingDimensionCheck, TheLoopChecksEveryThreeMinutesAndStopsAtShutdown) {
    addRow(QStringLiteral("B0DIMS0001"), 86400);
    saveStore();
    fx.sandbox.clearCatalog();
    fx.sandbox.addCatalogItem(catalogItem(QStringLiteral("B0DIMS0001"), QStringLiteral("Still waiting"), false));
    Log::startCapture();
    MissingDimensionLoop& w = openWithoutLoop();
    allowChecking.store(true);

    EXPECT_TRUE(w.start());
    EXPECT_FALSE(w.start());  // started once
    ASSERT_TRUE(waitFor([&] { return w.cycles() == 1; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 1);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("New loop: ")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Number of missing asins: 1")));

    // 179 s: still asleep.
    clock->advance(std::chrono::seconds(179));
    QTest::qWait(50);
    EXPECT_EQ(w.cycles(), 1);

    // 180 s: the next cycle finds the row not yet due (checked 180 s ago).
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitFor([&] { return w.cycles() == 2; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 1);

    // 360 s: asked again.
    clock->advance(std::chrono::seconds(180));
    ASSERT_TRUE(waitFor([&] { return w.cycles() == 3; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 2);

    // FBA mode off: the loop keeps waking, asks nothing.
    allowChecking.store(false);
    clock->advance(std::chrono::seconds(360));
    ASSERT_TRUE(waitFor([&] { return w.cycles() >= 4; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 2);

    // Shutdown joins the thread without waiting out the 180 s.
    EXPECT_TRUE(w.stop(5000));
}

TEST_F(MissingDimensionCheck, TheLoopDoesNoWorkWhileARestoreRunsAndWakesAtExit) {
    addRow(QStringLiteral("B0DIMS0001"), 86400);
    saveStore();
    MissingDimensionLoop& w = openWithoutLoop();
    allowChecking.store(true);
    AppState::shared().setIsInRestoreMode(true);

    w.start();
    ASSERT_TRUE(waitFor([&] { return w.cycles() == 1; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 0);

    // The restore ends: the next cycle works.
    AppState::shared().setIsInRestoreMode(false);
    clock->advance(std::chrono::seconds(180));
    ASSERT_TRUE(waitFor([&] { return w.cycles() == 2; }));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 1);

    // The exit wakes the 180 s wait; the loop ends without another check.
    AppState::shared().setIsAppExiting(true);
    EXPECT_TRUE(w.stop(5000));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/catalog")), 1);
}

TEST_F(MissingDimensionCheck, TheMainScreenStartsTheLoopWithItsBackgroundJobs) {
    OVScanListController& w = open();
    EXPECT_FALSE(w.isStartedProcessMissingDimension.load());
    Dispatch::runWaiting([&w] { w.callBackgroundThreads(); });
    EXPECT_TRUE(w.isStartedProcessMissingDimension.load());
    ASSERT_TRUE(waitFor([&] { return w.missingDimensionLoopCycles() == 1; }));
    // The screen's end joins the loop.
    screen.reset();
}
