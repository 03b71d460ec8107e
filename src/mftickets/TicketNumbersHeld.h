#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class StoreContext;
struct ServerMFTicket;

// Which ticket numbers something already holds, so that the numbering never
// hands one out twice: a row of the scan list (its ticket list), a record of
// the ticket outbox, or a number kept in the store's TicketNumberHeld table:
// every number the program issued, imported or read from the ticket server.
// A purge, an import, a counter set back by hand or another computer's
// tickets can leave a counter behind numbers that are still in use; the
// numbering moves the counter past every such number, across restarts.
//
// A number leaves the table when the program deleted its ticket on the
// server, and a purge empties it.
class TicketNumbersHeld {
public:
    TicketNumbersHeld() = delete;

    // Where a held number came from (its `source`).
    static inline const QString kIssued = QStringLiteral("issued");
    static inline const QString kImported = QStringLiteral("imported");
    static inline const QString kServer = QStringLiteral("server");

    // Whether a row of the scan list, an outbox record or the table holds
    // `number` (in `context`, the main context when none is given; GUI
    // thread). Letter case counts, as in the numbers.
    static bool isHeld(const QString& number, StoreContext* context = nullptr);

    // Adds `numbers` to the table in `context` (those it holds already stay
    // as they are) without saving: the caller's save stores them with the
    // step they belong to. GUI thread for the main context.
    static void hold(StoreContext* context, const QStringList& numbers, const QString& prefix, const QString& source);
    // Takes `numbers` out of the table in `context`, without saving.
    static void release(StoreContext* context, const QStringList& numbers);

    // ---- what the ticket server was seen to hold (main context, saved at
    // once with retry; a failed save is shown). Any thread.
    static void noteServerTickets(const QList<ServerMFTicket>& tickets);
    static void noteServerNumber(const QString& number);
    static void forgetServerNumber(const QString& number);
    static void forgetServerNumbers();
    static bool isOnServer(const QString& number);

    // The other number forms a drawn number must not take: every shelf code
    // of the store and the simple prefix, each with the counter it has
    // reached, besides the prefix the number is drawn for.
    class OtherForms {
    public:
        OtherForms(const QString& prefix, StoreContext* context);
        // Whether `number` is also a number of another code: the code
        // followed by the digits of a counter of 1 or more, and either that
        // code already issued that counter (written with at most `width`
        // digits, as a width raised since makes it), or the code
        // is longer than the prefix and the digits are its counter written
        // at `width`. (A1's 1001st number at 3 digits is A11001, A11's
        // first; A1's first at 4 digits is A10001, A10's first at 3.) The
        // code of another shelf this one's code extends is left to its
        // issued counters: each of its numbers is one of the other's forms.
        bool produces(const QString& number, int width) const;
        // The other code whose number `number` is, or "" (see produces).
        QString codeOf(const QString& number, int width) const;

    private:
        QString m_prefix;
        QMap<QString, qint64> m_counters;  // code -> counter reached
    };
};
