#pragma once
#include <QString>

class ScanListObject;

// The seller's own change of a row's ticket list or SKU (a grid edit). The
// numbering keeps its rules for such a change as for a drawn number:
//
// - A number the row did not list before must be free: no other row, outbox
//   record or held number (issued, imported or read from the server) holds
//   it, and it has no other shelf's form (the form of its row's shelf only;
//   see TicketNumbersHeld::OtherForms). A number refused is shown, titled
//   "Ticket Number", and the row keeps its list.
// - A number taken is held from then on (TicketNumberHeld) and gets its
//   outbox record, with the shelf of its row's numbers; a number the row no
//   longer lists leaves the outbox and its server ticket is deleted by a
//   follow-up (TicketFollowUps), and it stays held.
// - A new SKU is written into the outbox records of the row's numbers (a
//   record on its way in an upload gets a second record under the new SKU,
//   sent after it, that replaces the server's ticket).
//
// Each change is made in the main context without saving: the save of the
// row's edit stores the row, its outbox records and its held numbers
// together. GUI thread; the outbox is taken in turn.
class RowTicketEdits {
public:
    RowTicketEdits() = delete;

    // The row's ticket list becomes `typed` (readers split it at ","). False,
    // with the refusal shown, when a new number is not free.
    static bool changeTicketList(ScanListObject* row, const QString& typed);
    // The row's SKU becomes `sku`. False, with the refusal shown, when a row
    // whose numbers wait in the outbox would be left without a SKU.
    static bool changeSKU(ScanListObject* row, const QString& sku);

    // The shelf code (or the simple prefix) whose number `number` is, the
    // longest that fits; "" when it is no shelf's number. GUI thread.
    static QString shelfCodeOf(const QString& number);

    // The refusal's title.
    static inline const QString kTitle = QStringLiteral("Ticket Number");
};
