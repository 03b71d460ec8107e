#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(TestClock, AdvanceFiresDueJobsInOrderAndLeavesLaterOnes) {
    TestClock clock;
    std::vector<int> fired;
    const QDateTime start = clock.now();
    clock.schedule(30s, [&] { fired.push_back(3); });
    clock.schedule(10s, [&] { fired.push_back(1); });
    clock.schedule(10s, [&] { fired.push_back(2); });  // same moment: scheduling order
    clock.schedule(90s, [&] { fired.push_back(9); });

    clock.advance(30s);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.now(), start.addSecs(30));
    EXPECT_EQ(clock.pendingJobs(), 1u);

    // A job that re-arms itself (the periodic-job pattern) fires once per period.
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        clock.schedule(15s, tick);
    };
    clock.schedule(15s, tick);
    clock.advance(60s);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(fired.back(), 9);
}

TEST(TestClock, SleepsAreRecordedAndMoveTimeWithoutWaiting) {
    TestClock clock;
    const QDateTime start = clock.now();
    clock.sleepFor(1000ms);
    clock.sleepFor(1000ms);
    EXPECT_EQ(clock.sleeps().size(), 2u);
    EXPECT_EQ(clock.now(), start.addSecs(2));
}

TEST(SystemClock, SleeperWakesEarlyOnceTheProgramExits) {
    SystemClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] { woke = !clock.sleepFor(60s); });
    std::this_thread::sleep_for(50ms);
    Lifecycle::beginExit();
    sleeper.join();
    EXPECT_TRUE(woke);
    Lifecycle::resetForTests();
}

TEST(SystemClock, ScheduledJobRunsAfterItsDelay) {
    SystemClock clock;
    std::atomic<int> ran{0};
    clock.schedule(20ms, [&] { ++ran; });
    int id = clock.schedule(10ms, [&] { ran += 100; });
    clock.cancel(id);
    for (int i = 0; i < 200 && ran == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ran, 1);
}

TEST(Dispatch, SyncMainFromWorkerRunsOnGuiThreadAndWaits) {
    std::atomic<bool> onGui{false};
    std::atomic<bool> workerDone{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_FALSE(Dispatch::isMainThread());
        Dispatch::syncMain([&] {
            onGui = Dispatch::isMainThread();
            value = 42;
        });
        EXPECT_EQ(value, 42);
        workerDone = true;
    });
    Dispatch::waitUntil([&] { return workerDone.load(); });
    worker.join();
    EXPECT_TRUE(onGui);
}

TEST(Dispatch, SyncMainRunsInlineOnGuiThread) {
    bool ran = false;
    EXPECT_TRUE(Dispatch::syncMain([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(Dispatch::syncMainValue<int>([] { return 7; }), 7);
}

TEST(Dispatch, SyncMainFromWorkerReturnsAtOnceWhileExiting) {
    Lifecycle::beginExit();
    bool ran = false;
    bool answered = true;
    std::thread worker([&] { answered = Dispatch::syncMain([&] { ran = true; }); });
    worker.join();  // the GUI thread never pumps here: it must not need to
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
    Lifecycle::resetForTests();
}

TEST(Dispatch, RunWaitingSwallowsTypingButKeepsTimersRunning) {
    QLineEdit field;
    field.setObjectName("barcode");
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

    std::atomic<bool> release{false};
    int timerTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
    timer.start(5);
    // Type while the GUI thread waits for the worker: the keys must be dropped, not deferred.
    QTimer::singleShot(20, [&] {
        QTest::keyClicks(&field, "978030");
        release = true;
    });
    const int result = Dispatch::runWaiting<int>([&] {
        while (!release) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        return 5;
    });
    EXPECT_EQ(result, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QString());
    EXPECT_GT(timerTicks, 2);
    EXPECT_FALSE(InputSwallower::isActive());

    QTest::keyClicks(&field, "12");
    EXPECT_EQ(field.text(), QString("12"));
}

namespace {

// Counts the timer events the GUI thread delivers while it is installed.
class TimerEventCounter : public QObject {
public:
    TimerEventCounter() { qApp->installEventFilter(this); }
    ~TimerEventCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++count;
        return false;
    }
};

}  // namespace

TEST(Dispatch, RunWaitingSleepsUntilTheWorkerIsDoneInsteadOfPolling) {
    TimerEventCounter timers;
    const int result = Dispatch::runWaiting<int>([] {
        std::this_thread::sleep_for(150ms);
        return 9;
    });
    EXPECT_EQ(result, 9);
    // A wait that looked every few milliseconds would have run dozens of timers.
    EXPECT_LT(timers.count, 5);
    EXPECT_FALSE(InputSwallower::isActive());
}

TEST(Dispatch, RunWaitingRunsPostedCallsAndEndsInsideANestedWait) {
    // The outer work finishes while a call posted during its wait waits for
    // other work of its own: the nested wait ends first, then the outer one.
    std::atomic<bool> outerMayFinish{false};
    std::atomic<bool> innerDone{false};
    QList<QString> order;
    Dispatch::asyncMain([&] {
        const int inner = Dispatch::runWaiting<int>([&] {
            outerMayFinish = true;
            std::this_thread::sleep_for(40ms);
            return 2;
        });
        order << QStringLiteral("inner %1").arg(inner);
        innerDone = true;
    });
    const int outer = Dispatch::runWaiting<int>([&] {
        while (!outerMayFinish) std::this_thread::sleep_for(1ms);
        return 1;
    });
    order << QStringLiteral("outer %1").arg(outer);
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("inner 2"), QStringLiteral("outer 1")}));
}

TEST(Dispatch, WaitedWorkNeverQueuesBehindBusyBackgroundQueues) {
    // Every thread of the shared queue and of the slow lane is held by work
    // that will not end soon (a stalled transfer, say); the GUI thread's
    // wait must still get its value while they are held.
    std::atomic<bool> release{false};
    std::atomic<int> shared{0};
    std::atomic<int> slowRunning{0};
    std::atomic<int> slowMostAtOnce{0};
    for (int i = 0; i < 3 * std::max(8, QThread::idealThreadCount()); ++i) {
        Dispatch::asyncBackground([&] {
            ++shared;
            while (!release) std::this_thread::sleep_for(1ms);
        });
    }
    for (int i = 0; i < 6; ++i) {
        Dispatch::asyncSlowLane([&] {
            const int now = ++slowRunning;
            int most = slowMostAtOnce.load();
            while (now > most && !slowMostAtOnce.compare_exchange_weak(most, now)) {
            }
            while (!release) std::this_thread::sleep_for(1ms);
            --slowRunning;
        });
    }
    // The slow lane runs two at a time: both must be held before the wait,
    // or a loaded machine starts the second only after the release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.load() > 0 && slowRunning.load() == 2; }, 10000));

    const int result = Dispatch::runWaiting<int>([] { return 11; });
    EXPECT_EQ(result, 11);
    EXPECT_FALSE(release.load());  // answered while everything else was still held

    release = true;
    EXPECT_TRUE(Dispatch::waitForBackground(10000));
    EXPECT_EQ(slowMostAtOnce.load(), 2);
}

TEST(Dispatch, RunWaitingGivesUpWhenTheProgramBeginsToExit) {
    struct Case {
        const char* name;
        bool fromWorker;  // beginExit from another thread, or from a call run by the waiting GUI thread
    };
    for (const Case& c : {Case{"from a worker", true}, Case{"from the GUI thread", false}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> release{false};
        std::thread exiter;
        if (c.fromWorker) {
            exiter = std::thread([] {
                std::this_thread::sleep_for(20ms);
                Lifecycle::beginExit();
            });
        } else {
            QTimer::singleShot(20, [] { Lifecycle::beginExit(); });
        }
        const int result = Dispatch::runWaiting<int>([&] {
            while (!release) std::this_thread::sleep_for(1ms);
            return 3;
        });
        EXPECT_EQ(result, 0);  // no value: the work never finished
        EXPECT_TRUE(Lifecycle::isExiting());
        release = true;
        if (exiter.joinable()) exiter.join();
        EXPECT_TRUE(Dispatch::waitForBackground(2000));
        QCoreApplication::processEvents();
        Lifecycle::resetForTests();
    }
}

TEST(Dispatch, AfterRunsOnBackgroundWhenTheClockComesDue) {
    TestClock clock;
    Clock::install(&clock);
    std::atomic<bool> onWorker{false};
    std::atomic<int> runs{0};
    Dispatch::after(10s, [&] {
        onWorker = !Dispatch::isMainThread();
        ++runs;
    });
    clock.advance(9s);
    EXPECT_TRUE(Dispatch::waitForBackground(2000));
    EXPECT_EQ(runs, 0);
    clock.advance(1s);
    EXPECT_TRUE(Dispatch::waitForBackground(2000));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onWorker);
    Clock::install(nullptr);
}

TEST(Dispatch, ExceptionEscapingAWorkerReachesTheHandler) {
    QString name, reason;
    Dispatch::setExceptionHandler([&](const QString& n, const QString& r) {
        name = n;
        reason = r;
    });
    Dispatch::asyncBackground([] { throw std::runtime_error("disk on fire"); });
    EXPECT_TRUE(Dispatch::waitForBackground(2000));
    EXPECT_EQ(reason, QString("disk on fire"));
    EXPECT_FALSE(name.isEmpty());
    Dispatch::setExceptionHandler(nullptr);
}

TEST(Dispatch, WithOnePaintHelperLargeFillsAndPictureScalingOnWorkersAllFinishAndDrawRight) {
    // One helper thread serves the GUI thread's large fills and the
    // workers' picture scaling at once: everything finishes, and a fill
    // split into pieces draws every row.
    const int before = QThreadPool::globalInstance()->maxThreadCount();
    Dispatch::limitPaintHelpers();
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 1);
    std::atomic<int> scaled{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&scaled] {
            QImage picture(1200, 1800, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::darkCyan);
            for (int i = 0; i < 5; ++i) {
                const QImage small = picture.scaled(300, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                if (small.size() == QSize(300, 450) && small.pixelColor(150, 225) == QColor(Qt::darkCyan)) ++scaled;
            }
        });
    }
    QImage canvas(400, 900, QImage::Format_ARGB32_Premultiplied);
    bool everyRowDrawn = true;
    for (int i = 0; i < 40; ++i) {
        const QColor colour = i % 2 ? QColor(Qt::red) : QColor(Qt::blue);
        QPainter painter(&canvas);
        painter.fillRect(QRect(0, 0, 400, 900), colour);
        painter.end();
        for (int y = 0; y < canvas.height(); y += 7) {
            if (canvas.pixelColor(399, y) != colour) everyRowDrawn = false;
        }
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_TRUE(everyRowDrawn);
    EXPECT_EQ(scaled.load(), 15);
    QThreadPool::globalInstance()->setMaxThreadCount(before);
}
