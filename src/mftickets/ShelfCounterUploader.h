#pragma once
#include "platform/BackgroundJob.h"

#include <chrono>
#include <functional>
#include <memory>

class StoreContext;

// The shelf-counter loop: every 10 s (counted from the end of the previous
// cycle) the counters of every shelf marked `countingchanged` go to the
// ticket server (code, current counter, balance); 0.2 s after the call, on
// success, each shelf whose counters are still the ones sent loses its mark.
// A shelf whose counters changed while they were in flight stays marked, so
// its newer counters go in a later cycle; on failure every mark stays. No
// changed shelf: no server call.
//
// Each cycle works in a child context of the main context of its own; the
// marks are cleared on the GUI thread, where the numbering changes the
// counters, and the main context is saved with a plain save. While a backup
// restore runs a cycle does nothing and the next one is armed; only the
// program's exit ends the loop. Nothing is shown to the user.
//
// The main screen owns it (a unique_ptr); its destruction, or stopAndJoin()
// on the way out, stops it and joins a cycle in progress within the bound.
class ShelfCounterUploader {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{10000};
    static constexpr std::chrono::milliseconds kPauseAfterCall{200};
    static constexpr int kStopBoundMs = 5000;

    // `mainContext` outlives the loop. Without an exit test the loop ends
    // with the program (AppState::isAppExiting).
    explicit ShelfCounterUploader(StoreContext* mainContext, ExitTest shouldExit = {});
    ~ShelfCounterUploader();
    ShelfCounterUploader(const ShelfCounterUploader&) = delete;
    ShelfCounterUploader& operator=(const ShelfCounterUploader&) = delete;

    // Starts the loop with a cycle at once; once per loop.
    void sendTicketCounting();
    // Starts the loop with its first cycle 10 s from now; once per loop.
    void scheduleNextSendingCounting();
    // One cycle, on the calling thread (not the GUI thread).
    void sendTicketCounting_internal();
    bool shouldExit() const;

    bool stopAndJoin(int timeoutMs = kStopBoundMs);
    bool isStopped() const { return m_job.isStopped(); }
    bool isArmed() const { return m_job.isArmed(); }
    int completedCycles() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
