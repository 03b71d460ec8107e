#pragma once
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class ScanListObject;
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
    static inline const QString kImported = QStringLiteral("imported");  // from a list file
    static inline const QString kServer = QStringLiteral("server");
    // Sent to the ticket server by the ticket import, each for the SKU of
    // its line: the server holds its ticket.
    static inline const QString kTicketImport = QStringLiteral("ticket import");

    // Whether a row of the scan list, an outbox record or the table holds
    // `number` (in `context`, the main context when none is given; GUI
    // thread). Letter case counts, as in the numbers.
    static bool isHeld(const QString& number, StoreContext* context = nullptr);

    // Adds `numbers` to the table in `context` (those it holds already stay
    // as they are) without saving: the caller's save stores them with the
    // step they belong to. GUI thread for the main context.
    static void hold(StoreContext* context, const QStringList& numbers, const QString& prefix, const QString& source);
    // As hold(), each number for the item of its SKU (`skuOf`): a number the
    // table holds already without a SKU, from the same source, takes it.
    static void hold(StoreContext* context, const QMap<QString, QString>& skuOf, const QString& prefix,
                     const QString& source);
    // Takes `numbers` out of the table in `context`, without saving.
    static void release(StoreContext* context, const QStringList& numbers);

    // ---- what the ticket server was seen to hold (main context, saved at
    // once with retry; a failed save is shown). Any thread.
    static void noteServerTickets(const QList<ServerMFTicket>& tickets);
    static void noteServerNumber(const QString& number);
    static void forgetServerNumber(const QString& number);
    static void forgetServerNumbers();
    static bool isOnServer(const QString& number);

    // What the store holds of the numbers an import brings with its lines,
    // read once (one look at the rows, the outbox, the table and the
    // follow-ups), and the rule by which a line's number names another item.
    // A number the line brings names its own item when nothing holds it,
    // when only the outbox holds it for the line's SKU, or when the program
    // issued it or took it from a list and no row lists it any more (a sent
    // list taken back into the scan list). It names another item when a row
    // other than the one the line adds to lists it (an earlier line's row
    // among them), when the outbox holds it for another SKU, or when the
    // program read it from the ticket server for another SKU (or for none
    // known) and no record of the line's SKU is on its way with it: the
    // server's ticket is another item's as far as the program knows. A
    // number an earlier line of the import brought (to any row) names that
    // line's unit; one the ticket import sent to the server names that
    // ticket, taken by a line of the ticket's own SKU only (or one whose
    // record of its SKU is on its way with it); a hold without a SKU (an
    // older store's) takes no line. Nor is a number taken whose deletion on the server is
    // still to be made, or one that could not be checked. GUI thread for the
    // main context.
    class Holders {
    public:
        Holders(StoreContext* context, const QStringList& numbers);
        // Why the line of SKU `sku` cannot bring `number` into the row
        // `into` (null: a row of its own); "" when it can.
        QString refusal(const QString& number, const QString& sku, const ScanListObject* into) const;
        // From now on `row` lists `number`.
        void take(const QString& number, const ScanListObject* row);

    private:
        QMultiHash<QString, const ScanListObject*> m_rows;
        QMultiHash<QString, QString> m_outboxSkus;
        QHash<QString, QString> m_source;
        QHash<QString, QString> m_heldSku;  // the SKU a hold names, where it knows one
        QSet<QString> m_beingDeleted;  // a server deletion of it is left to make
        QSet<QString> m_taken;         // brought by an earlier line of this import
        bool m_unreadable = false;
    };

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
