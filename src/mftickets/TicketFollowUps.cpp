#include "mftickets/TicketFollowUps.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketNumbersHeld.h"
#include "mftickets/TicketOutboxTurn.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QHash>

namespace {

void logStoreError(const StoreError& error) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), false);
}

TicketFollowUp* leave(StoreContext* main, const QString& number, const QString& sku, const QString& ticketId,
                      const QString& toLocation) {
    auto* step = main->insertNewObject<TicketFollowUp>();
    step->setTicket_number(number);
    step->setSku(sku);
    step->setTicketid(ticketId);
    step->setTolocationid(toLocation);
    step->setNoted_date(Clock::instance().now());
    return step;
}

// Whether a follow-up deletion of `number` is stored already.
bool isLeftToDelete(StoreContext* main, const QString& number) {
    StoreError error;
    const QList<TicketFollowUp*> left = main->fetchObjects<TicketFollowUp>(
        TicketFollowUp::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
    logStoreError(error);
    for (const TicketFollowUp* step : left) {
        if (step->tolocationid().isEmpty()) return true;
    }
    return false;
}

struct Step {
    QString number;
    QString sku;
    QString ticketId;
    QString toLocation;
    QDateTime noted;
};

// Takes the stored follow-ups that `named` name (each by its number, its
// shelf and the moment it was noted) out of `main`, without saving.
template <class Named>
void dropNamed(StoreContext* main, const QList<Named>& named) {
    StoreError error;
    for (TicketFollowUp* left : main->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest(), &error)) {
        for (const Named& step : named) {
            if (left->ticket_number() == step.number && left->tolocationid() == step.toLocation &&
                left->noted_date() == step.noted) {
                main->deleteObject(left);
                break;
            }
        }
    }
    logStoreError(error);
}

}  // namespace

QList<Tickets*> TicketFollowUps::outboxRecordsOf(StoreContext* main, const QString& number) {
    StoreError error;
    const QList<Tickets*> found = main->fetchObjects<Tickets>(
        Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
    logStoreError(error);
    return found;
}

void TicketFollowUps::settleDeletion(StoreContext* main, const QString& number, const QString& sku,
                                     Deleted deleted) {
    if (!main || number.isEmpty()) return;
    TicketOutboxTurn turn;
    if (!turn.held()) return;
    const bool onItsWay = TicketOutboxTurn::handOverDeletion({number, sku});
    for (Tickets* record : outboxRecordsOf(main, number)) main->deleteObject(record);
    if (onItsWay || (deleted == Deleted::No && !isLeftToDelete(main, number))) {
        leave(main, number, sku, QString(), QString());
    }
    // A deletion that did not happen, whose answer was lost, or that waits
    // for an upload in flight leaves the server holding the number maybe:
    // it stays held until the server answers its delete (MFTicketAPI lets
    // it go then), or a later draw could give it to another item before the
    // follow-up deletes it.
    if (deleted == Deleted::Yes && !onItsWay) TicketNumbersHeld::release(main, {number});
}

bool TicketFollowUps::settleListed(StoreContext* main, const QList<ServerMFTicket>& tickets,
                                   const QString& toLocation, QList<Guard>* guards) {
    if (!main) return true;
    TicketOutboxTurn turn;
    if (!turn.held()) return false;
    QList<StoreObject*> changed;
    QList<Guard> left;
    for (const ServerMFTicket& ticket : tickets) {
        const QString number = ticket.ticket_number.value_or(QString());
        if (number.isEmpty() || TicketOutboxTurn::isUploading(number)) continue;
        bool guarded = false;
        for (Tickets* record : outboxRecordsOf(main, number)) {
            // Only what the server holds already is settled here.
            if (record->sku() == ticket.sku.value_or(QString()) &&
                record->locationid() == ticket.locationid.value_or(QString())) {
                main->deleteObject(record);
                changed << record;
                continue;
            }
            // Its upload replaces the server's ticket: under the server's
            // id, so the step stored here, which names the ticket by that
            // id, finds it whether the upload lands before it or not.
            const QString serverId = ticket.ticketid.value_or(QString());
            if (!serverId.isEmpty() && record->id() != serverId) {
                record->setId(serverId);
                changed << record;
            }
            if (guarded) continue;
            guarded = true;
            TicketFollowUp* step = leave(main, number, ticket.sku.value_or(QString()),
                                         toLocation.isEmpty() ? QString() : ticket.ticketid.value_or(QString()),
                                         toLocation);
            changed << step;
            left.append({number, toLocation, step->noted_date()});
        }
    }
    if (changed.isEmpty()) return true;
    StoreError error;
    if (main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
        if (guards) *guards << left;
        return true;
    }
    // Nothing of it stays pending for another save.
    main->rollbackObjects(changed);
    if (!error.isExiting()) Utilities::LogError_showMsg(error.toString(), true);
    return false;
}

void TicketFollowUps::dropGuards(StoreContext* main, const QList<Guard>& guards) {
    if (!main || guards.isEmpty()) return;
    TicketOutboxTurn turn;
    if (!turn.held()) return;
    dropNamed(main, guards);
}

void TicketFollowUps::settleMove(StoreContext* main, const QString& number, const QString& ticketId,
                                 const QString& toLocation) {
    if (!main || number.isEmpty()) return;
    TicketOutboxTurn turn;
    if (!turn.held()) return;
    QString sku;
    for (Tickets* record : outboxRecordsOf(main, number)) {
        record->setLocationid(toLocation);
        sku = record->sku();
    }
    if (TicketOutboxTurn::isUploading(number)) leave(main, number, sku, ticketId, toLocation);
}

void TicketFollowUps::sendToMovedShelves(StoreContext* child, const QList<Tickets*>& batch) {
    if (!child || batch.isEmpty()) return;
    StoreError error;
    QHash<QString, QString> movedTo;  // number -> the shelf of its latest stored move
    for (const TicketFollowUp* step : child->fetchObjects<TicketFollowUp>(
             TicketFollowUp::fetchRequest().sortedBy(QStringLiteral("noted_date")), &error)) {
        if (!step->tolocationid().isEmpty()) movedTo.insert(step->ticket_number(), step->tolocationid());
    }
    logStoreError(error);
    for (Tickets* record : batch) {
        const auto to = movedTo.constFind(record->ticket_number());
        if (to != movedTo.cend() && record->locationid() != *to) record->setLocationid(*to);
    }
}

int TicketFollowUps::runLeft(MFTicketAPI& api) {
    // What is left, read on the GUI thread.
    QList<Step> steps;
    Dispatch::syncMain([&] {
        StoreContext* main = ShelfLocationUtils::mainContext();
        if (!main) return;
        StoreError error;
        for (const TicketFollowUp* step : main->fetchObjects<TicketFollowUp>(
                 TicketFollowUp::fetchRequest().sortedBy(QStringLiteral("noted_date")), &error)) {
            steps.append({step->ticket_number(), step->sku(), step->ticketid(), step->tolocationid(), step->noted_date()});
        }
        logStoreError(error);
    });
    if (steps.isEmpty()) return 0;
    QList<Step> done;
    QList<Step> moved;  // the server moved the ticket
    for (const Step& step : steps) {
        QString failure;
        bool answered = false;
        if (step.toLocation.isEmpty()) {
            // Done once the server answered the delete; a failure to reach
            // it, or its error, leaves the step for the next cycle.
            const DeleteTicketResult answer = api.DeleteTicket_sku(step.number, step.sku);
            answered = answer.answered;
            failure = answer.status;
        } else {
            const MoveTicketResults answer = api.moveTickets({MoveTicketModel(step.ticketId, step.toLocation)});
            answered = !answer.outcomeUnknown;
            failure = answer.status;
        }
        if (!failure.isEmpty()) Log::write(QStringLiteral("Ticket %1 after its upload: %2").arg(step.number, failure));
        // The server answered (a ticket it no longer holds included): done.
        if (answered) done.append(step);
        if (answered && failure.isEmpty() && !step.toLocation.isEmpty()) moved.append(step);
    }
    Dispatch::syncMain([&] {
        StoreContext* main = ShelfLocationUtils::mainContext();
        if (!main) return;
        TicketOutboxTurn turn;
        if (!turn.held()) return;
        dropNamed(main, done);
        // What the server did is settled in the outbox in the same save, as
        // the step's own caller does: a record that held more than the
        // server's ticket (kept by settleListed, its upload refused since)
        // would otherwise bring a deleted ticket back, or move it back.
        for (const Step& step : done) {
            if (!step.toLocation.isEmpty()) continue;
            for (Tickets* record : outboxRecordsOf(main, step.number)) main->deleteObject(record);
        }
        for (const Step& step : moved) settleMove(main, step.number, step.ticketId, step.toLocation);
        StoreError error;
        if (main->hasChanges() && !main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) logStoreError(error);
    });
    return int(done.size());
}
