#pragma once
// One periodic poll of the feed-status window on the shared background-job
// type: the first cycle at once, each further one `interval` after the end
// of the one before (on the Clock), one cycle at a time. A cycle answers
// whether another is wanted; once one answers no, the poll has ended. The
// poll holds only its own state and the cycle's function, never a window: a
// cycle reaches the GUI thread through Dispatch.
//
// stop() drops the next cycle (a cycle in progress runs to its end);
// stopAndJoin() then waits for that cycle within a bound, keeping the main
// queue running when called on the GUI thread. The destructor stops the
// poll; it waits for the cycle in progress only at the program's exit, so a
// window that closes during a slow call closes at once.
// The program's exit ends every poll (an armed cycle is dropped).
#include "platform/BackgroundJob.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class FeedStatusPoll {
public:
    using Cycle = std::function<bool()>;
    static constexpr int kStopBoundMs = 5000;

    FeedStatusPoll(QString name, std::chrono::milliseconds interval);
    ~FeedStatusPoll();
    FeedStatusPoll(const FeedStatusPoll&) = delete;
    FeedStatusPoll& operator=(const FeedStatusPoll&) = delete;

    // Once: runs the first cycle at once. False when started before or stopped.
    bool start(Cycle cycle);
    // Any thread.
    void stop();
    // True when no cycle runs any more.
    bool stopAndJoin(int timeoutMs);

    bool isStopped() const;
    bool isRunning() const;
    int cyclesFinished() const;
    const QString& name() const;

private:
    struct State;
    std::shared_ptr<State> d;
    BackgroundJob m_job;
};
