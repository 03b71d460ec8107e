#include "mftickets/TicketUploader.h"

#include "app/AppState.h"
#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketFollowUps.h"
#include "mftickets/TicketOutboxTurn.h"
#include "platform/Log.h"

#include <QSet>

#include <atomic>
#include <exception>

namespace {

void logTicketUploadError(const StoreError& error) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), false);
}

}  // namespace

struct TicketUploader::State {
    StoreContext* mainContext = nullptr;
    ExitTest exitTest;
    std::atomic<int> cycles{0};

    bool shouldExit() const { return exitTest ? exitTest() : AppState::shared().isAppExiting(); }
    void cycle();
};

TicketUploader::TicketUploader(StoreContext* mainContext, ExitTest shouldExit)
    : m_state(std::make_shared<State>()),
      m_job({QStringLiteral("ticket upload"), kInterval, kStopBoundMs, [state = m_state] { return state->shouldExit(); }}) {
    m_state->mainContext = mainContext;
    m_state->exitTest = std::move(shouldExit);
}

TicketUploader::~TicketUploader() = default;  // the job stops and joins

void TicketUploader::sendTickets() {
    std::shared_ptr<State> state = m_state;
    m_job.start([state](BackgroundJob::Cycle&) { state->cycle(); }, std::chrono::milliseconds(0));
}

void TicketUploader::ScheduleNext() {
    std::shared_ptr<State> state = m_state;
    m_job.start([state](BackgroundJob::Cycle&) { state->cycle(); }, kInterval);
}

void TicketUploader::sendTickets_internal() { m_state->cycle(); }

bool TicketUploader::shouldExit() const { return m_state->shouldExit(); }

bool TicketUploader::stopAndJoin(int timeoutMs) { return m_job.stopAndJoin(timeoutMs); }

int TicketUploader::completedCycles() const { return m_state->cycles.load(); }

void TicketUploader::submitTicketData_mainContext(StoreContext* workingCopy, StoreContext* mainContext) {
    if (!workingCopy || !mainContext) return;
    // 1. The working copy's changes go to the main context.
    if (workingCopy->hasChanges()) {
        StoreError error;
        if (!workingCopy->save(&error)) {
            logTicketUploadError(error);
            return;
        }
    }
    // 2. The main context is saved on its own thread.
    StoreError error;
    const bool ran = mainContext->performAndWait([&] {
        if (mainContext->hasChanges()) mainContext->save(&error);
    });
    if (ran) logTicketUploadError(error);
}

void TicketUploader::State::cycle() {
    // 1.
    if (shouldExit()) return;
    StoreContext* main = mainContext;
    // A store that did not open is as one never created: nothing to send.
    if (!main || !main->isOpen()) {
        ++cycles;
        return;
    }
    // 3. While a restore runs the cycle does nothing; the next one is armed.
    if (AppState::shared().isInRestoreMode()) {
        ++cycles;
        return;
    }
    // 2. The working copy.
    std::unique_ptr<StoreContext> child = main->newChildContext();
    auto finish = [&] {
        Log::write(QStringLiteral("END sendTickets_internal ...."));
        child->reset();
        ++cycles;
    };
    auto runFollowUps = [] {
        try {
            MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
            TicketFollowUps::runLeft(api);
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, false);
        } catch (...) {
            Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
        }
    };
    // 4., 5. The batch, read under the outbox's turn.
    QList<Tickets*> batch;
    bool pendingSteps = false;
    {
        TicketOutboxTurn turn;
        if (!turn.held()) {
            child->reset();
            return;
        }
        try {
            Log::write(QStringLiteral("START sendTickets_internal ...."));
            batch = ShelfLocationUtils::getTickets(child.get());
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, false);
            batch.clear();
        }
        if (batch.isEmpty()) {
            // No upload is on its way: steps a killed program left run now.
            pendingSteps = true;
        } else {
            TicketFollowUps::sendToMovedShelves(child.get(), batch);
            QSet<QString> numbers;
            for (const Tickets* ticket : batch) numbers.insert(ticket->ticket_number());
            TicketOutboxTurn::beginUpload(numbers);
        }
    }
    if (pendingSteps) {
        runFollowUps();
        finish();
        return;
    }
    {
    }

    // 6. The upload, without the turn: numbering and deletions go on meanwhile.
    SaveTicketResult result;
    bool answered = false;
    try {
        Log::write(QStringLiteral("Send : %1 tickets ...").arg(batch.size()));
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        result = api.SaveTickets_overwrite(batch, true);
        answered = true;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
    }

    // The answer applied under the turn: what the server took leaves the
    // outbox, except records a deletion removed meanwhile.
    QList<TicketOutboxTurn::Deletion> deleted;
    {
        TicketOutboxTurn turn;
        deleted = TicketOutboxTurn::endUpload();
        if (!turn.held()) deleted.clear();  // the program exits
        if (turn.held() && answered) {
            try {
                if (!result.status.isEmpty()) {
                    Log::write(QStringLiteral("sendTickets: %1").arg(result.status));
                } else {
                    if (!result.errorids.isEmpty()) {
                        Log::write(
                            QStringLiteral("sendTickets: not taken %1").arg(result.errorids.join(QStringLiteral(", "))));
                    }
                    QSet<QString> gone;
                    for (const TicketOutboxTurn::Deletion& deletion : deleted) gone.insert(deletion.number);
                    for (Tickets* ticket : batch) {
                        if (result.errorids.contains(ticket->id()) || gone.contains(ticket->ticket_number())) continue;
                        ShelfLocationUtils::DeleteTicket_context(ticket, child.get());
                    }
                    TicketUploader::submitTicketData_mainContext(child.get(), main);
                }
            } catch (const std::exception& e) {
                Utilities::LogException_showMsg(e, false);
            } catch (...) {
                Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
            }
        }
    }

    // The tickets deleted, sold or moved during the upload are deleted or
    // moved again on the server, whatever the upload's answer (a call that
    // timed out may have landed); their steps are stored until they ran.
    runFollowUps();
    finish();
}
