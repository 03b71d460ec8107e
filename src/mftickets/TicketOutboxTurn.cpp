/*
 * Keeps one process-wide record, behind a mutex, of which thread holds the outbox turn and which
 * ticket numbers are being uploaded. The mutex is held only for short looks and changes; the turn
 * itself is the owner and depth pair, which outlasts the lock. Deletions gather between
 * beginUpload and endUpload, which empties both the batch and the list.
 */
#include "mftickets/TicketOutboxTurn.h"

#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct OutboxTurnState {
    std::mutex mutex;
    std::condition_variable freed;
    std::thread::id owner;
    // Nested holds of the owner: an inner one raises 1 to 2 and its end gives 1, so the turn stays
    // taken until the outer one ends. At 0 the owner means nothing.
    int depth = 0;
    // The batch on its way and the deletions handed over meanwhile.
    QSet<QString> uploading;
    QList<TicketOutboxTurn::Deletion> handedOver;

    // Takes the turn when it is free or already this thread's.
    bool tryTake() {
        std::lock_guard lock(mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (depth > 0 && owner != self) return false;
        owner = self;
        ++depth;
        return true;
    }
};

OutboxTurnState& outboxTurn() {
    static OutboxTurnState state;
    return state;
}

}  // namespace

TicketOutboxTurn::TicketOutboxTurn() {
    OutboxTurnState& turn = outboxTurn();
    if (turn.tryTake()) {
        m_held = true;
        return;
    }
    if (Dispatch::isMainThread()) {
        // The holder may be waiting for this thread: it keeps running.
        Dispatch::waitUntil([&] { return Lifecycle::isExiting() || (m_held = turn.tryTake()); });
        return;
    }
    // tryTake failed, so another thread held the turn; only a depth of 0 lets this one in.
    std::unique_lock lock(turn.mutex);
    const std::thread::id self = std::this_thread::get_id();
    while (!Lifecycle::isExiting()) {
        if (turn.depth == 0) {
            turn.owner = self;
            turn.depth = 1;
            m_held = true;
            return;
        }
        // The wait is bounded because nothing here signals an exit through `freed`; the loop looks
        // again at least about every 50 ms.
        turn.freed.wait_for(lock, std::chrono::milliseconds(50));
    }
}

TicketOutboxTurn::~TicketOutboxTurn() {
    if (!m_held) return;
    OutboxTurnState& turn = outboxTurn();
    {
        std::lock_guard lock(turn.mutex);
        if (--turn.depth == 0) turn.owner = std::thread::id();
    }
    turn.freed.notify_all();
}

bool TicketOutboxTurn::isTaken() {
    OutboxTurnState& turn = outboxTurn();
    std::lock_guard lock(turn.mutex);
    return turn.depth > 0;
}

void TicketOutboxTurn::beginUpload(const QSet<QString>& numbers) {
    OutboxTurnState& turn = outboxTurn();
    std::lock_guard lock(turn.mutex);
    turn.uploading = numbers;
    turn.handedOver.clear();
}

bool TicketOutboxTurn::handOverDeletion(const Deletion& deletion) {
    OutboxTurnState& turn = outboxTurn();
    std::lock_guard lock(turn.mutex);
    // Outside an upload the set is empty, so the answer is false and nothing is recorded.
    if (!turn.uploading.contains(deletion.number)) return false;
    turn.handedOver.append(deletion);
    return true;
}

bool TicketOutboxTurn::isUploading(const QString& number) {
    OutboxTurnState& turn = outboxTurn();
    std::lock_guard lock(turn.mutex);
    return turn.uploading.contains(number);
}

QList<TicketOutboxTurn::Deletion> TicketOutboxTurn::endUpload() {
    OutboxTurnState& turn = outboxTurn();
    std::lock_guard lock(turn.mutex);
    turn.uploading.clear();
    // The exchange leaves the list empty, so no deletion is returned twice.
    return std::exchange(turn.handedOver, {});
}
