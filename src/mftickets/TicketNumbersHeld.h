#pragma once
#include <QList>
#include <QString>

class StoreContext;
struct ServerMFTicket;

// Which ticket numbers something already holds, so that the numbering never
// hands one out twice: a row of the scan list (its ticket list), a record of
// the ticket outbox, or a ticket the program last read from the ticket
// server. A purge, an import or a counter set back by hand can leave a
// shelf's counter behind numbers that are still in use; the numbering moves
// the counter past every such number.
//
// The numbers read from the server are kept in memory for the run of the
// program: every search answer adds its tickets, a ticket the program
// deleted on the server leaves, and a purge empties the lot. Thread-safe.
class TicketNumbersHeld {
public:
    TicketNumbersHeld() = delete;

    // Whether a row of the scan list, an outbox record (both in `context`,
    // the main context when none is given; GUI thread) or a ticket last read
    // from the server holds `number`. Letter case counts, as in the numbers.
    static bool isHeld(const QString& number, StoreContext* context = nullptr);

    // ---- what the ticket server was last seen to hold
    static void noteServerTickets(const QList<ServerMFTicket>& tickets);
    static void noteServerNumber(const QString& number);
    static void forgetServerNumber(const QString& number);
    static void forgetServerNumbers();
    static bool isOnServer(const QString& number);
};
