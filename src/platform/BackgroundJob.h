#pragma once
#include "platform/Clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// One owner's background work, periodic or one-shot, run on the background
// queue (Dispatch).
//
// The owner holds the job (a member, or a unique_ptr for a loop class) and
// starts it. The work is a function of the job's shared state only and never
// holds the owner, so a cycle that outlives its owner touches nothing that is
// gone. At most one cycle runs or waits armed at a time. A periodic job is
// re-armed on the Clock from the end of each cycle, so a slow cycle never
// overlaps the next one and the interval counts from its end.
//
// stop() drops an armed cycle and wakes a cycle sleeping in Cycle::sleepFor.
// The destructor stops the job. On the GUI thread it does not wait: a window
// closes at once, and the cycle in progress is left to end on its own (it
// holds only the job's shared state, and nothing it hands back runs). Off
// the GUI thread, and once the program exits, it joins the cycle in progress
// within its bound (on the GUI thread with the main queue running, input
// swallowed, so a cycle waiting in a hop to the GUI thread can finish).
//
// Results reach the owner through Cycle::toOwner() and Cycle::postToOwner(),
// which run on the GUI thread and run nothing once the job is gone.
//
//   class Uploader {
//       BackgroundJob m_job{{QStringLiteral("usage upload"), 30s, 5000, &Uploader::shouldStop}};
//       std::shared_ptr<State> m_state;          // what the cycles work with
//   public:
//       void start() { m_job.start([s = m_state](BackgroundJob::Cycle& c) { s->runOnce(c); }, 30s); }
//   };
class BackgroundJob {
public:
    using Duration = std::chrono::milliseconds;
    class Cycle;
    using Work = std::function<void(Cycle&)>;
    using StopTest = std::function<bool()>;

    struct Options {
        QString name;               // names the job in log lines
        Duration interval{0};       // from the end of one cycle to the next; 0: one-shot
        int stopBoundMs = 5000;     // how long the destructor waits for a cycle in progress, where it waits
        // Asked (on any thread) before each arming and when an armed cycle
        // comes due: yes ends the job for good. The program's exit always does.
        StopTest stopTest;
    };

    explicit BackgroundJob(Options options);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Periodic work: arms the first cycle `firstDelay` from now (0: at once).
    // Once per job: false when it was started before or has stopped.
    bool start(Work work, Duration firstDelay);
    // One-shot work: one cycle at once, unless a cycle is running or armed or
    // the job has stopped (false then). Each call may bring other work.
    bool run(Work work);

    // No cycle after this one; an armed cycle is dropped and a sleeping cycle
    // wakes. The cycle in progress (if any) runs to its end. Any thread.
    void stop();
    // Waits up to `timeoutMs` for the cycle in progress to end; true when none
    // runs any more. On the GUI thread the main queue keeps running (input
    // swallowed); elsewhere the thread just waits.
    bool join(int timeoutMs);
    // stop(), then join(); a cycle still running after `timeoutMs` is left to
    // end on its own, with the log line "The <name> did not end within <n> ms".
    bool stopAndJoin(int timeoutMs);

    bool isRunning() const;  // a cycle is running
    bool isArmed() const;    // a cycle waits for its time
    bool isStopped() const;  // stopped by its owner, its stop test or the exit
    int cyclesStarted() const;
    int cyclesFinished() const;
    const QString& name() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

// What a running cycle may ask of its job.
class BackgroundJob::Cycle {
public:
    // True once the job was stopped or the program exits.
    bool stopRequested() const;
    // Sleeps on the Clock; wakes early when the job stops or the program
    // exits (false then).
    bool sleepFor(Duration duration) const;
    // Runs `step` on the GUI thread and waits for it, while the job's owner
    // lives (the job not destroyed yet). False when it did not run (owner gone,
    // or the program exits).
    bool toOwner(const std::function<void()>& step) const;
    // As toOwner() without waiting.
    void postToOwner(std::function<void()> step) const;

private:
    friend class BackgroundJob;
    explicit Cycle(std::shared_ptr<State> state) : d(std::move(state)) {}
    std::shared_ptr<State> d;
};
