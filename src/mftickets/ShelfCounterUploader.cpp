/*
 * Sends the counters of changed shelves from a background job and unmarks a shelf once the server
 * has accepted them. The job's closures share the state by pointer and never reach back into the
 * uploader object. A cycle reads the shelves in a child context, notes what it sends, makes the
 * call, pauses, and compares the notes with the main context before it clears a mark. After a
 * success the same child context goes on to the ticket upload.
 */
#include "mftickets/ShelfCounterUploader.h"

#include "app/AppState.h"
#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketUploader.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <atomic>
#include <exception>

namespace {

// What was sent for one shelf.
struct SentCounters {
    // The id and not the pointer, as the shelf is looked up again in another context when the
    // marks are cleared.
    StoreObjectId shelf;
    qint64 currentcounter = 0;
    qint64 balance = 0;
};

}  // namespace

struct ShelfCounterUploader::State {
    StoreContext* mainContext = nullptr;
    ExitTest exitTest;
    // Atomic, as the job's thread counts while completedCycles() may be read elsewhere. A cycle
    // that finds shouldExit() true at its start is not counted.
    std::atomic<int> cycles{0};

    // A given exit test replaces the program's exit flag; the two are not combined.
    bool shouldExit() const { return exitTest ? exitTest() : AppState::shared().isAppExiting(); }
    void cycle(const BackgroundJob::Cycle* job);
    // On the GUI thread: the marks of the shelves whose counters are still those sent.
    static void clearMarks(StoreContext* main, const QList<SentCounters>& sent);
};

ShelfCounterUploader::ShelfCounterUploader(StoreContext* mainContext, ExitTest shouldExit)
    : m_state(std::make_shared<State>()),
      m_job({QStringLiteral("shelf-counter upload"), kInterval, kStopBoundMs,
             [state = m_state] { return state->shouldExit(); }}) {
    // The job is built but not started yet, so both fields are set before a cycle can read them.
    m_state->mainContext = mainContext;
    m_state->exitTest = std::move(shouldExit);
}

ShelfCounterUploader::~ShelfCounterUploader() = default;  // the job stops and joins

void ShelfCounterUploader::sendTicketCounting() {
    std::shared_ptr<State> state = m_state;
    m_job.start([state](BackgroundJob::Cycle& cycle) { state->cycle(&cycle); }, std::chrono::milliseconds(0));
}

void ShelfCounterUploader::scheduleNextSendingCounting() {
    std::shared_ptr<State> state = m_state;
    m_job.start([state](BackgroundJob::Cycle& cycle) { state->cycle(&cycle); }, kInterval);
}

void ShelfCounterUploader::sendTicketCounting_internal() { m_state->cycle(nullptr); }

bool ShelfCounterUploader::shouldExit() const { return m_state->shouldExit(); }

bool ShelfCounterUploader::stopAndJoin(int timeoutMs) { return m_job.stopAndJoin(timeoutMs); }

int ShelfCounterUploader::completedCycles() const { return m_state->cycles.load(); }

// Example: 12 and balance 3 were sent, and a number drawn during the call makes the counter 13.
// The values differ, so the mark stays.
void ShelfCounterUploader::State::clearMarks(StoreContext* main, const QList<SentCounters>& sent) {
    for (const SentCounters& counters : sent) {
        StoreObject* object = main->existingObjectWithID(counters.shelf);
        ShelfLocation* shelf = object ? object->as<ShelfLocation>() : nullptr;
        // A shelf deleted or unmarked since the call is passed over.
        if (!shelf || !shelf->countingchanged()) continue;
        if (shelf->currentcounter() != counters.currentcounter || shelf->balance() != counters.balance) continue;
        shelf->setCountingchanged(false);
    }
}

void ShelfCounterUploader::State::cycle(const BackgroundJob::Cycle* job) {
    if (shouldExit()) return;
    StoreContext* main = mainContext;
    if (!main || !main->isOpen()) {
        ++cycles;
        return;
    }
    // While a restore runs the cycle does nothing; the next one is armed.
    if (AppState::shared().isInRestoreMode()) {
        ++cycles;
        return;
    }
    std::unique_ptr<StoreContext> child = main->newChildContext();
    // Each way out from here on must call this once. The reset drops the child's records, so
    // `shelves` must not be used after it.
    auto finish = [&] {
        Log::write(QStringLiteral("END sendTicketCounting_internal ...."));
        child->reset();
        ++cycles;
    };

    // The changed shelves.
    QList<ShelfLocation*> shelves;
    try {
        Log::write(QStringLiteral("START sendTicketCounting_internal ...."));
        shelves = ShelfLocationUtils::getDirtyShelfLocations(child.get());
        if (shelves.isEmpty()) {
            finish();
            return;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        finish();
        return;
    }

    // The call, the pause and the marks.
    try {
        Log::write(QStringLiteral("Dirty locations: %1").arg(shelves.size()));
        QList<SentCounters> sent;
        for (const ShelfLocation* shelf : shelves) sent.append({shelf->objectID(), shelf->currentcounter(), shelf->balance()});
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const UpdateCountingResult result = api.updateCountings(shelves);
        if (job) {
            job->sleepFor(kPauseAfterCall);
        } else {
            Clock::instance().sleepFor(kPauseAfterCall);
        }
        // An empty status means success. The pause above comes first in either case.
        if (!result.status.isEmpty()) {
            Log::write(QStringLiteral("sendTicketCounting: %1").arg(result.status));
        } else {
            // The call waits for the GUI thread, so `sent` can be captured by reference.
            main->performAndWait([&] { clearMarks(main, sent); });
            TicketUploader::submitTicketData_mainContext(child.get(), main);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
    }
    finish();
}
