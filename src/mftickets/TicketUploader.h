#pragma once
#include "platform/BackgroundJob.h"

#include <chrono>
#include <functional>
#include <memory>

class StoreContext;

// The ticket loop: every 30 s (counted from the end of the previous cycle)
// the outbox batch (ShelfLocationUtils::getTickets: the 20 oldest records
// with a location) goes to the ticket server with overwrite on; the records
// the server took are removed from the outbox, those it lists in `errorids`
// stay for a later cycle, and a refused batch stays whole. An empty outbox
// calls nothing.
//
// Each cycle works in a child context of the main context of its own, holds
// the outbox's turn (TicketOutboxTurn) while it reads the batch and while it
// applies the answer, never over the server call (numbering goes on
// meanwhile), and ends with plain saves of the child and the main context
// (also while a grid cell is edited). The tickets of rows deleted while the
// batch was on its way are deleted on the server after the call. While a backup restore runs a cycle does nothing and
// the next one is armed; only the program's exit ends the loop. A store that
// did not open is left alone. Nothing is shown to the user.
//
// The main screen owns it (a unique_ptr); its destruction, or stopAndJoin()
// on the way out, stops it and joins a cycle in progress within the bound.
class TicketUploader {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{30000};
    static constexpr int kStopBoundMs = 5000;

    // `mainContext` outlives the loop. Without an exit test the loop ends
    // with the program (AppState::isAppExiting).
    explicit TicketUploader(StoreContext* mainContext, ExitTest shouldExit = {});
    ~TicketUploader();
    TicketUploader(const TicketUploader&) = delete;
    TicketUploader& operator=(const TicketUploader&) = delete;

    // Starts the loop with a cycle at once; once per loop.
    void sendTickets();
    // Starts the loop with its first cycle 30 s from now; once per loop.
    void ScheduleNext();
    // One cycle, on the calling thread (not the GUI thread).
    void sendTickets_internal();
    // The end of a successful upload: the child's changes, when it has any,
    // go to the main context (a plain save); then the main context is saved
    // on the GUI thread. Failures are logged, never shown.
    static void submitTicketData_mainContext(StoreContext* workingCopy, StoreContext* mainContext);
    // The stop test: the program exits (or the given test says yes).
    bool shouldExit() const;

    bool stopAndJoin(int timeoutMs = kStopBoundMs);
    bool isStopped() const { return m_job.isStopped(); }
    bool isArmed() const { return m_job.isArmed(); }
    bool isRunning() const { return m_job.isRunning(); }
    // Cycles that ran to their end (whatever they found).
    int completedCycles() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
