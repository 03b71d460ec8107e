// The background-job type: starting, re-arming on the clock from the end of
// a cycle, one cycle at a time, the stop that wakes a sleeper, the bounded
// join, and no result reaching an owner that has gone.
#include "platform/BackgroundJob.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A door a cycle waits at until the test opens it.
struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class BackgroundJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lifecycle::resetForTests();
        Log::clearCapture();
    }
    void TearDown() override {
        Clock::install(nullptr);
        Dispatch::waitForBackground(10000);
    }
    static BackgroundJob::Options oneShot(int boundMs = 5000) {
        return {QStringLiteral("test job"), 0ms, boundMs, {}};
    }
};

}  // namespace

TEST_F(BackgroundJobTest, AStopWakesASleepingCycleAtOnce) {
    BackgroundJob job(oneShot());
    std::atomic<int> slept{-1};
    ASSERT_TRUE(job.run([&](BackgroundJob::Cycle& cycle) { slept = cycle.sleepFor(1h) ? 1 : 0; }));
    ASSERT_TRUE(waitFor([&] { return job.isRunning(); }));
    std::this_thread::sleep_for(20ms);  // well into its sleep

    QElapsedTimer timer;
    timer.start();
    job.stop();
    EXPECT_TRUE(job.join(5000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(slept.load(), 0);  // woke early
    EXPECT_TRUE(job.isStopped());
    // A stopped job takes no more work.
    EXPECT_FALSE(job.run([](BackgroundJob::Cycle&) {}));
}

TEST_F(BackgroundJobTest, TheDestructorJoinsARunningCycleWithinItsBoundOnceTheProgramExits) {
    struct Case {
        const char* name;
        bool cycleHeedsTheStop;
        bool endedInTime;
    };
    for (const Case c : {Case{"a cycle that looks at the stop", true, true},
                         Case{"a cycle that does not", false, false}}) {
        SCOPED_TRACE(c.name);
        Lifecycle::resetForTests();
        Log::clearCapture();
        auto latch = std::make_shared<Latch>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto job = std::make_unique<BackgroundJob>(oneShot(300));
        job->run([latch, ended, heed = c.cycleHeedsTheStop](BackgroundJob::Cycle& cycle) {
            if (heed) {
                while (!cycle.stopRequested()) std::this_thread::sleep_for(2ms);
            } else {
                latch->wait();
            }
            *ended = true;
        });
        ASSERT_TRUE(waitFor([&] { return job->isRunning(); }));

        Lifecycle::beginExit();
        QElapsedTimer timer;
        timer.start();
        job.reset();  // the owner goes at the exit
        const qint64 took = timer.elapsed();
        EXPECT_LT(took, 2000);
        EXPECT_EQ(ended->load(), c.endedInTime);
        EXPECT_EQ(Log::capturedContains(QStringLiteral("The test job did not end within 300 ms")), !c.endedInTime);
        if (!c.endedInTime) {
            EXPECT_GE(took, 300);
        }
        // A cycle left behind ends on its own, touching only what it holds.
        latch->release();
        EXPECT_TRUE(waitFor([&] { return ended->load(); }));
    }
    Lifecycle::resetForTests();
}

TEST_F(BackgroundJobTest, AWindowThatGoesDoesNotWaitForItsStalledWork) {
    // A window closed during a stalled request: its job goes at once on the
    // GUI thread, runs nothing of the main queue meanwhile, and the cycle
    // ends on its own later, its result dropped.
    auto latch = std::make_shared<Latch>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    int results = 0;
    bool postedRanInside = false;
    auto job = std::make_unique<BackgroundJob>(oneShot(5000));
    job->run([latch, ended, &results](BackgroundJob::Cycle& cycle) {
        latch->wait();  // the stalled request
        cycle.toOwner([&results] { ++results; });
        *ended = true;
    });
    ASSERT_TRUE(waitFor([&] { return job->isRunning(); }));
    Dispatch::asyncMain([&] { postedRanInside = true; });

    job.reset();
    EXPECT_FALSE(ended->load());
    EXPECT_TRUE(job == nullptr);
    EXPECT_FALSE(postedRanInside);  // the main queue did not run inside the destructor
    EXPECT_FALSE(Log::capturedContains(QStringLiteral("did not end within")));

    latch->release();
    ASSERT_TRUE(waitFor([&] { return ended->load(); }));
    QTest::qWait(20);
    EXPECT_EQ(results, 0);
    EXPECT_TRUE(postedRanInside);
}

TEST_F(BackgroundJobTest, AJobThatGoesOnAWorkerJoinsItsCycleWithinItsBound) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<BackgroundJob>(oneShot(5000));
    job->run([ended](BackgroundJob::Cycle& cycle) {
        while (!cycle.stopRequested()) std::this_thread::sleep_for(2ms);
        *ended = true;
    });
    ASSERT_TRUE(waitFor([&] { return job->isRunning(); }));
    std::atomic<bool> endedWhenGone{false};
    std::thread owner([&] {
        job.reset();
        endedWhenGone = ended->load();
    });
    owner.join();
    EXPECT_TRUE(endedWhenGone.load());
}

TEST_F(BackgroundJobTest, NothingReachesAnOwnerThatWentMidCycle) {
    auto latch = std::make_shared<Latch>();
    auto answered = std::make_shared<std::atomic<int>>(-1);
    auto done = std::make_shared<std::atomic<bool>>(false);
    int callbacks = 0;
    auto job = std::make_unique<BackgroundJob>(oneShot(50));
    job->run([latch, answered, done, &callbacks](BackgroundJob::Cycle& cycle) {
        latch->wait();
        cycle.postToOwner([&callbacks] { ++callbacks; });
        *answered = cycle.toOwner([&callbacks] { ++callbacks; }) ? 1 : 0;
        *done = true;
    });
    ASSERT_TRUE(waitFor([&] { return job->isRunning(); }));
    job.reset();  // the bound passes: the cycle is still waiting
    latch->release();
    ASSERT_TRUE(waitFor([&] { return done->load(); }));
    QTest::qWait(20);  // the posted step has had its turn
    EXPECT_EQ(answered->load(), 0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(BackgroundJobTest, ResultsReachALivingOwnerAlsoWhileItJoins) {
    BackgroundJob job(oneShot());
    bool onGui = false;
    int posted = 0;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    job.run([&, answered](BackgroundJob::Cycle& cycle) {
        *answered = cycle.toOwner([&] { onGui = Dispatch::isMainThread(); });
        cycle.postToOwner([&] { ++posted; });
    });
    // The GUI thread joins while the cycle waits for it: the hop still runs.
    EXPECT_TRUE(job.join(5000));
    EXPECT_TRUE(answered->load());
    EXPECT_TRUE(onGui);
    ASSERT_TRUE(waitFor([&] { return posted == 1; }));
}

TEST_F(BackgroundJobTest, ThePeriodIsCountedFromTheEndOfASlowCycle) {
    TestClock clock;
    Clock::install(&clock);
    const QDateTime start = clock.now();
    std::vector<QDateTime> began;
    std::mutex mutex;
    BackgroundJob job({QStringLiteral("slow job"), 10s, 5000, {}});
    ASSERT_TRUE(job.start(
        [&](BackgroundJob::Cycle& cycle) {
            {
                std::lock_guard lock(mutex);
                began.push_back(Clock::instance().now());
            }
            cycle.sleepFor(4s);  // a cycle of 4 s
        },
        10s));
    EXPECT_TRUE(job.isArmed());
    EXPECT_FALSE(job.start([](BackgroundJob::Cycle&) {}, 0ms));  // once per job

    clock.advance(9999ms);
    EXPECT_EQ(job.cyclesStarted(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return job.cyclesFinished() == 1 && job.isArmed(); }));
    EXPECT_EQ(clock.now(), start.addSecs(14));
    // Due 10 s after the end of the first cycle, not after its start.
    clock.advance(9999ms);
    QTest::qWait(20);
    EXPECT_EQ(job.cyclesStarted(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return job.cyclesFinished() == 2; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(began.size(), 2u);
    EXPECT_EQ(began[0], start.addSecs(10));
    EXPECT_EQ(began[1], start.addSecs(24));
    job.stop();
    EXPECT_EQ(clock.pendingJobs(), 0u);
}

TEST_F(BackgroundJobTest, ABurstOfStartsRunsOneCycleAtATime) {
    BackgroundJob job(oneShot());
    std::atomic<int> inside{0}, most{0}, accepted{0};
    auto work = [&](BackgroundJob::Cycle&) {
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(5ms);
        --inside;
    };
    std::vector<std::thread> starters;
    for (int t = 0; t < 4; ++t) {
        starters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (job.run(work)) ++accepted;
                std::this_thread::sleep_for(100us);
            }
        });
    }
    for (std::thread& t : starters) t.join();
    ASSERT_TRUE(job.join(5000));
    EXPECT_EQ(most.load(), 1);
    EXPECT_GE(accepted.load(), 1);
    EXPECT_LT(accepted.load(), 800);
    EXPECT_EQ(job.cyclesStarted(), accepted.load());
    EXPECT_EQ(job.cyclesFinished(), accepted.load());
}

TEST_F(BackgroundJobTest, TheStopTestAndTheExitEndTheJobForGood) {
    TestClock clock;
    Clock::install(&clock);
    std::atomic<bool> stopping{false};
    BackgroundJob::Options options{QStringLiteral("tested job"), 15s, 5000, [&] { return stopping.load(); }};

    // At arming: nothing is armed.
    stopping = true;
    BackgroundJob declined(options);
    EXPECT_TRUE(declined.start([](BackgroundJob::Cycle&) { ADD_FAILURE(); }, 15s));
    EXPECT_TRUE(declined.isStopped());
    EXPECT_EQ(clock.pendingJobs(), 0u);

    // When an armed cycle comes due: it does not run.
    stopping = false;
    BackgroundJob due(options);
    due.start([](BackgroundJob::Cycle&) { ADD_FAILURE(); }, 15s);
    EXPECT_EQ(clock.pendingJobs(), 1u);
    stopping = true;
    clock.advance(15s);
    EXPECT_TRUE(due.isStopped());
    EXPECT_EQ(due.cyclesStarted(), 0);

    // The program's exit, whatever the test says.
    stopping = false;
    BackgroundJob exiting(options);
    exiting.start([](BackgroundJob::Cycle&) { ADD_FAILURE(); }, 15s);
    Lifecycle::beginExit();
    clock.advance(15s);
    EXPECT_TRUE(exiting.isStopped());
    EXPECT_EQ(clock.pendingJobs(), 0u);
    Lifecycle::resetForTests();

    // stop() drops the armed cycle from the clock.
    BackgroundJob stopped(options);
    stopped.start([](BackgroundJob::Cycle&) { ADD_FAILURE(); }, 15s);
    stopped.stop();
    EXPECT_EQ(clock.pendingJobs(), 0u);
    EXPECT_FALSE(stopped.start([](BackgroundJob::Cycle&) {}, 0ms));
}
