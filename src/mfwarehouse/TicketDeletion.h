#pragma once
// Deleting server tickets one by one, as the inventory map and the
// scan-sold window do: each deletion on the ticket server lowers the local
// balance of the shelf the server names (not below 0; the unsent mark is
// left alone) and settles the number's outbox record in the same save
// (TicketFollowUps::settleDeletion); the outbox records of the tickets that
// hold no more than the server's go first, saved, before any is deleted
// (TicketFollowUps::settleListed), and one that holds more is guarded by a
// stored follow-up deletion until the server answered. The
// loop stops at the first ticket the server refuses; the balances lowered
// before it are saved (save with retry; a failed save is shown), so a
// second attempt starts at the first ticket not yet deleted.
#include "mftickets/MFTicketModels.h"

#include <QList>
#include <QString>

#include <functional>

class StoreContext;

class TicketDeletion {
public:
    struct Outcome {
        int deleted = 0;   // the first `deleted` tickets are gone from the server
        QString failure;   // the refusal that stopped the loop; "" when none did
    };
    // `deleteOne(number, sku)` is the server call (MFTicketAPI::DeleteTicket_sku).
    using DeleteOne = std::function<DeleteTicketResult(const QString& number, const QString& sku)>;

    static Outcome run(const QList<ServerMFTicket>& tickets, StoreContext* context, const DeleteOne& deleteOne);
};
