#pragma once
#include "mftickets/MFTicketModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

class MFTicketAPI;
class StoreContext;
class Tickets;

// What the program did to a ticket on the server (deleted it, sold it, moved
// it) is settled in the outbox in the same step, so that an upload sent
// again never undoes it: a deletion drops the number's outbox records and
// lets the number go, a move rewrites their shelf. When the number is on its
// way in an upload at that moment, the server step is left, stored, for
// after that upload's call (TicketFollowUp): the ticket is deleted or moved
// again, also by the next program when this one is killed first.
//
// Each step changes the main context without saving: the caller saves it
// with what it did (the balances, the rows). GUI thread, under the outbox's
// turn (taken here when the caller does not hold it).
class TicketFollowUps {
public:
    TicketFollowUps() = delete;

    // What became of the server's delete of a ticket.
    enum class Deleted {
        Yes,         // the server deleted it (or answered that it holds no such ticket)
        AnswerLost,  // the answer was lost: the server may have deleted it
        No,          // the server was not reached or refused: it may still hold it
    };
    // The ticket `number` (of `sku`) was deleted on the server, or is to be:
    // its outbox records go in every case, so an upload never sends it
    // again. Unless the server deleted it the number stays held, as the
    // server may hold it still; a deletion that did not happen (`No`) is
    // stored as a follow-up and made again by the ticket loop until the
    // server answers it.
    static void settleDeletion(StoreContext* main, const QString& number, const QString& sku,
                               Deleted deleted = Deleted::Yes);
    // The ticket `number` (server id `ticketId`) is on shelf `toLocation` now.
    static void settleMove(StoreContext* main, const QString& number, const QString& ticketId,
                           const QString& toLocation);
    // The outbox records of `number` in `main` (a failed lookup is logged
    // and finds none).
    static QList<Tickets*> outboxRecordsOf(StoreContext* main, const QString& number);
    // A follow-up stored before a server step, standing in for the step's
    // settlement should the program stop before it (settleListed).
    struct Guard {
        QString number;
        QString toLocation;
        QDateTime noted;
    };
    // Before the server is asked to delete or sell (`toLocation` empty) or
    // to move (to `toLocation`) tickets it listed: their outbox records (an
    // upload whose answer was lost) that hold no more than the server's
    // ticket (its SKU and shelf) go, so a program stopped after the server's
    // step never sends them again; their numbers stay held. A record that
    // holds more (a SKU or shelf changed here since its upload) stays, to
    // reach the server, and the server step is stored with it as a
    // follow-up (`guards`): a program stopped after the step and before its
    // settlement makes the step again after that record's upload, so the
    // upload never undoes it. Such a record takes the server ticket's id,
    // as its upload replaces that ticket: the stored step names the ticket
    // by the id it has on the server before and after the upload. A record on its way in an upload stays: that
    // upload's follow-ups settle it. Saved at once; false when the save
    // failed (shown), and nothing of it stays pending. The caller drops the
    // guards (dropGuards) in the save that settles the server's answer.
    static bool settleListed(StoreContext* main, const QList<ServerMFTicket>& tickets, const QString& toLocation,
                             QList<Guard>* guards);
    // The guards of settleListed leave `main` (not saved): the server answered.
    static void dropGuards(StoreContext* main, const QList<Guard>& guards);
    // The upload's batch (records of `child`, changed there without saving)
    // goes to the shelves of the moves left stored for its numbers, the
    // latest of each: the upload lands before its number's move is made
    // again, and would otherwise take the ticket back from where it was
    // moved. Under the outbox's turn.
    static void sendToMovedShelves(StoreContext* child, const QList<Tickets*>& batch);
    // The server steps left stored, run one by one (not on the GUI thread):
    // each that got the server's answer leaves the store, one the server
    // could not be asked stays for the next cycle. Answers how many ran.
    static int runLeft(MFTicketAPI& api);
};
