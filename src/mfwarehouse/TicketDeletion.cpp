#include "mfwarehouse/TicketDeletion.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketFollowUps.h"

TicketDeletion::Outcome TicketDeletion::run(const QList<ServerMFTicket>& tickets, StoreContext* context,
                                            const DeleteOne& deleteOne) {
    Outcome outcome;
    // Nothing is deleted while an outbox record could still bring a ticket back (the failed save was shown).
    QList<TicketFollowUps::Guard> guards;
    if (!TicketFollowUps::settleListed(context, tickets, QString(), &guards)) return outcome;
    bool shelvesChanged = false;
    for (const ServerMFTicket& ticket : tickets) {
        const DeleteTicketResult result =
            deleteOne(ticket.ticket_number.value_or(QString()), ticket.sku.value_or(QString()));
        if (!result.status.isEmpty()) {
            outcome.failure = result.status;
            // An answer lost on its way: the server may have deleted it, so
            // its outbox record goes all the same, or an upload sent again
            // would bring the sold or deleted ticket back. The seller is told
            // of the failure and may delete it again.
            if (result.outcomeUnknown) {
                TicketFollowUps::settleDeletion(context, ticket.ticket_number.value_or(QString()),
                                                ticket.sku.value_or(QString()),
                                                TicketFollowUps::Deleted::AnswerLost);
                if (context && context->hasChanges()) shelvesChanged = true;
            }
            break;
        }
        ++outcome.deleted;
        // The number's outbox record goes in the same step (saved with the
        // balance below), so an upload sent again never brings it back.
        TicketFollowUps::settleDeletion(context, ticket.ticket_number.value_or(QString()),
                                        ticket.sku.value_or(QString()));
        if (context && context->hasChanges()) shelvesChanged = true;
        if (result.locationid.isEmpty()) continue;
        if (ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(result.locationid, context)) {
            shelf->setBalance(std::max<qint64>(0, shelf->balance() - 1));
            shelvesChanged = true;
        }
    }
    // The answers are settled in this save: the guards go with it (a ticket
    // the loop did not reach keeps its record, which reaches the server).
    TicketFollowUps::dropGuards(context, guards);
    if (context && context->hasChanges()) shelvesChanged = true;
    if (shelvesChanged && context) {
        StoreError error;
        if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            Utilities::LogError_showMsg(error.description, true);
        }
    }
    return outcome;
}
