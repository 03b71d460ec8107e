#pragma once
#include <QString>

#include <optional>

class ScanListObject;
class ShelfLocation;
class Tickets;

// The ticket step of a new scanned row. When the SKU pattern carries the
// ticket number, the row gets a new number (advanced mode: the shelf chosen
// on the main screen, its code as the prefix; simple mode: the prefix of the
// settings) and, once the row is saved, its outbox record, so the upload
// loop takes the ticket to the ticket server.
class ScanRowTickets {
public:
    ScanRowTickets() = delete;

    // Whether a new scanned row needs a ticket number: the SKU pattern
    // carries it, or tickets print automatically.
    static bool isTicketNumberNeeded();

    // The location a new row's ticket belongs to: the chosen shelf's code in
    // advanced mode (empty without one), the prefix TKPrefix in simple mode.
    static QString locationOf(const ShelfLocation* selected);
    // Gives the row its ticket number when it has none: the next number of
    // the chosen shelf (advanced mode) or of the simple counter; the counter
    // moves even when no number results. Answers the row's ticket number
    // (empty when none).
    static QString numberNewRow(ScanListObject* row, ShelfLocation* selected);
    // After the new row was saved: its ticket's outbox record. False when
    // the store refused it (shown, and nothing of it left pending): the
    // ticket must not print.
    static bool recordNewRow(const ScanListObject* row, const ShelfLocation* selected);
    // The new row's outbox record, added to the main context without saving:
    // the row's save stores both. None for a row without a number or SKU.
    static Tickets* stageNewRow(const ScanListObject* row, const ShelfLocation* selected);
};
