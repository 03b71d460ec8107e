#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class ScanListObject;
class ShelfLocation;
class StoreContext;
class Tickets;

// A ticket handed to printing: an unattached Tickets record made from a
// scan-list row (asin, productname, sku, condition from the row; the ticket
// number, its location, id and date as each operation says).
using TicketRef = std::shared_ptr<Tickets>;

// The ticket modes, the ticket numbering and the local bookkeeping that goes
// with each new number: the row's ticket list, the outbox record and the
// shelf counters.
//
// A ticket number is the prefix (the shelf's code in advanced mode, the
// setting TKPrefix in simple mode) followed by the counter, zero-padded to
// at least MF_SequenceLenght digits (below 1 counts as 1). A row's tickets
// are its ticket_number text, the numbers joined by "," in the order
// issued; readers split at "," and trim each piece, skipping empty ones.
//
// Every operation runs on the GUI thread (a synchronous hop from others)
// and works in the main context; saves are saves with retry (3, 1.0 s), and
// a save that still fails is shown with the store's error. Numbering,
// deletion and the outbox upload take the outbox in turn (TicketOutboxTurn).
// Nothing is thrown to the caller.
class PrintTicketUtils {
public:
    PrintTicketUtils() = delete;

    // ---- the ticket modes (settings read at each call)
    // Advanced mode (shelf locations): MF_UseMFTicket is on.
    static bool isAdvancedMode();
    // Simple mode: not advanced, and TKIsPrintTicketLabel is on.
    static bool isSingleMode();
    // Ticket printing is on: advanced mode, or TKIsPrintTicketLabel is on.
    static bool isAllowPrintTicket();
    // Tickets print automatically: TKIsAutoPrint in simple mode, MF_AutoPrint
    // in advanced mode, never otherwise.
    static bool isAutoPrintTicket();
    // Ticket prints are previewed: TKIsPrintPreview in simple mode,
    // MF_PrintPreview in advanced mode, never otherwise.
    static bool isPrintTicketPreview();

    // ---- numbering
    // The least width of a number's counter: MF_SequenceLenght, at least 1.
    // Nothing when the stored width is no count ("3abc", "-1", above the most
    // digits); `refusal` (when given) then gets the seller's message.
    static std::optional<int> ticketNumberWidth(QString* refusal = nullptr);
    // The next number of the shelf (its counters: balance + 1, the new
    // counter, marked unsent; stored at once) or, without a shelf, of the
    // simple counter TKStartAt (stored and written at once). A number that a
    // row of the scan list, the outbox or the server already holds
    // (TicketNumbersHeld) is passed over and the counter moves past it. The
    // counter moves even when no number results: without a shelf and without
    // a prefix text there is none. A stored width, or simple counter, that
    // is no count draws nothing and moves nothing: its message is shown
    // titled "MF Ticket".
    static std::optional<QString> generateNewTicketNumber_locationId(ShelfLocation* location,
                                                                     const std::optional<QString>& locationId);
    // While one lives (GUI thread), new numbers and outbox records change the
    // main context without saving it: a caller that makes many of them with
    // its own rows saves them all once. A shelf outside the main context is
    // still stored at once.
    class OneSave {
    public:
        OneSave();
        ~OneSave();
        OneSave(const OneSave&) = delete;
        OneSave& operator=(const OneSave&) = delete;
    };
    // Stores the simple counter: TKStartAt as "%ld", written at once.
    // Answers whether the settings file took it; a failed write is shown.
    static bool UpdateSimpleTicketCounter(qint64 counter);

    // The tickets of a row for printing `printQty` labels. With `countExistingTicket`
    // every number the row lists is printed again as it is (nothing stored:
    // its outbox record, while it has one, uploads it with the shelf it was
    // drawn for, and a number without one is never queued again), then new
    // numbers make up the rest of the quantity; in advanced
    // mode a quantity beyond the shelf's storage limit asks "Over Limit" first
    // ("NO" gives the reused tickets only). Each new number is committed
    // (shelf, row, outbox record) before the next is drawn; a failed save is
    // shown and ends the list there.
    static QList<TicketRef> generateNewMFTickets_printQty_countExistingTicket_location_locationId(
        ScanListObject* product, qint32 printQty, bool countExistingTicket, ShelfLocation* location,
        const std::optional<QString>& locationId);
    // As generateNewMFTickets_..., handing each ticket to `take` as soon as
    // it is stored (its number, the row's list and its outbox record);
    // `take` answering false ends the making, and no further number is
    // drawn. Answers false when the making was ended early by `take`, a
    // failed save (shown) or the program's exit.
    static bool makeMFTickets_printQty_countExistingTicket_location_locationId(
        ScanListObject* product, qint32 printQty, bool countExistingTicket, ShelfLocation* location,
        const std::optional<QString>& locationId, const std::function<bool(const TicketRef&)>& take);
    // How many tickets generateNewMFTickets_... makes for `printQty` when
    // nothing stops it: the row's listed numbers (with `countExistingTicket`),
    // then new numbers up to `printQty`. Nothing is made or stored.
    static qint64 ticketCount_printQty_countExistingTicket(const ScanListObject* product, qint64 printQty,
                                                           bool countExistingTicket);
    // The row's numbers as tickets for a reprint (empty id, now as the date);
    // nothing stored, no counter moved.
    static QList<TicketRef> parseTickets_LocationId(const ScanListObject* product, const QString& locationId);
    // A new number on its row: the row's ticket list becomes `ticketList`
    // (no other row's: rows of one SKU each keep their own) and the number's
    // outbox record is added, both stored in one save of the main context (the
    // holder's, while a OneSave lives). Nothing for a row without a SKU.
    // Answers whether both are stored; a failed save shows the store's error
    // and leaves neither: the row's list is as it was, the record gone.
    static bool SaveProductTicket_NewTicketNumber_product_LocationId(const QString& ticketList,
                                                                     const QString& newTicketNumber,
                                                                     ScanListObject* product, const QString& locationId);
    // Adds the outbox record of a number (nothing for a row without a SKU, or
    // when the outbox already holds the number for that SKU) and saves.
    // Answers whether it is stored; a failed save shows the store's error.
    static bool saveTicket_LocationId_product(const QString& ticketNumber, const QString& locationId,
                                              const ScanListObject* product);
    // The outbox record of a number for the row, inserted in the main
    // context and not saved (the caller's save stores it); none for a row
    // without a SKU or when the outbox holds the number for that SKU.
    // Under the outbox's turn, GUI thread.
    static Tickets* addTicketRecord(const QString& ticketNumber, const QString& locationId,
                                    const ScanListObject* product);
    // The first outbox record with the number, in `context` or the main context.
    static Tickets* getTicketByTicketNumber_moc(const QString& ticketNumber, StoreContext* context = nullptr);

    // ---- giving tickets back
    // The tickets of a deleted row: each listed number still in the outbox is
    // deleted on the ticket server, its shelf's balance lowered (also when the
    // server refused; the refusal is logged) and its record removed; one save
    // at the end. A delete the server did not answer (not reached, failed,
    // answer lost) stays stored as a follow-up that the ticket loop makes
    // again, and its number stays held. Numbers that already left the outbox
    // stay on the server.
    static void deleteTicket_sku(const QString& ticketList, const QString& sku);
    // Empties the outbox.
    static void purgeTickets();

    // ---- printing
    // Prints one ticket label: nothing, silently, for a missing ticket or
    // one without a number. An empty label type or printer name means the
    // setting TKLabelSize or TKPrinter; when either is still empty the
    // not-ready warning is shown. A label type that is none of the six sizes
    // (TicketLabelLayouts, matched exactly) shows "MF Label '%@' is
    // invalid..." titled "Invalid". Otherwise the size's layout is filled from
    // the ticket and printed on the named printer with the size's page and
    // orientation (with `preview`, after the print dialog), as a job of its
    // own. Failures are shown, never thrown. Answers whether a run of
    // tickets may go on: false when the label could not be printed and the
    // seller was told why (the dialog's Cancel and a ticket without a number
    // answer true).
    static bool doPrintTicket_window_preview_labelType_printerName(const Tickets* ticket, QWidget* window,
                                                                   bool preview, const QString& labelType,
                                                                   const QString& printerName);
    // A run of ticket labels, each a job of its own (the settings' size and
    // printer): `count` is known first, and above a thousand the seller is
    // asked "Print %ld labels?" before anything is made ("NO": nothing).
    // `ticketAt(i)` makes ticket i just before its label prints. The first
    // label that cannot be printed ends the run, its message shown once.
    // The windows get their turns between the labels.
    static void printTickets_count_window_preview(qint64 count, const std::function<TicketRef(qint64)>& ticketAt,
                                                  QWidget* window, bool preview);
    // The tickets of a row made and printed one by one: each new number is
    // stored (shelf, row, outbox record) before its label prints, as
    // makeMFTickets_... makes them (the row's listed numbers again, then new
    // ones up to `printQty`). The count is known first and above a thousand
    // asked as printTickets_... asks, before any number is drawn. The run
    // ends at the first failed save (its store error shown) or the first
    // label that cannot be printed (its message shown once); the numbers
    // already given stay given.
    static void printNewMFTickets_printQty_location_locationId_window_preview(
        ScanListObject* product, qint32 printQty, ShelfLocation* location, const std::optional<QString>& locationId,
        QWidget* window, bool preview);
    // The tickets of units added to a row: `added` new numbers drawn and
    // stored as makeMFTickets_... stores them (the row's list keeps its
    // earlier numbers first) and only their labels printed; the earlier
    // numbers are not printed again. The count and the run end as
    // printNewMFTickets_... has them.
    static void printAddedMFTickets_addedQty_location_locationId_window_preview(
        ScanListObject* product, qint64 added, ShelfLocation* location, const std::optional<QString>& locationId,
        QWidget* window, bool preview);
    // "MF Label '%1' is invalid.\nPlease select a correct lable in Settings ->Printers ->Tickets"
    static QString invalidLabelMessage(const QString& labelType);
    // Makes the ticket test prints of the printer settings available.
    static void registerTestPrint();

    // The pieces of a ticket list: split at ",", trimmed, empty ones skipped.
    static QStringList ticketNumbersOf(const QString& ticketList);

private:
    // A number put on its row and its outbox record added, not yet saved,
    // with what undoes it.
    struct StagedRowTicket {
        ScanListObject* row = nullptr;
        QString rowList;
        Tickets* record = nullptr;
    };
    static StagedRowTicket stageRowTicket(const QString& ticketList, const QString& newTicketNumber,
                                          ScanListObject* product, const QString& locationId);
    // Saves the main context (unless a OneSave lives); a failed save is
    // shown and the staged step undone.
    static bool commitRowTicket(const StagedRowTicket& staged);
    // generateNewTicketNumber_locationId; `stored` (when given) tells whether
    // the shelf's counters were stored (a failed save is shown).
    static std::optional<QString> drawTicketNumber(ShelfLocation* location, const std::optional<QString>& locationId,
                                                   bool* stored);
};
