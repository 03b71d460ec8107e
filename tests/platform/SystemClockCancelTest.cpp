#include "platform/Clock.h"

#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

// A job cancelled while the clock's thread waits for it is never run, and
// the thread keeps serving the jobs scheduled after it.
TEST(SystemClock, CancellingTheJobTheClockWaitsForLeavesTheOthersRunning) {
    SystemClock clock;
    std::atomic<int> ran{0};
    const int far = clock.schedule(std::chrono::seconds(30), [&] { ran += 100; });
    QThread::msleep(50);  // the clock's thread now waits for that job
    clock.cancel(far);
    clock.schedule(std::chrono::milliseconds(1), [&] { ran += 1; });
    for (int i = 0; i < 200 && ran.load() == 0; ++i) QThread::msleep(10);
    EXPECT_EQ(ran.load(), 1);
}
