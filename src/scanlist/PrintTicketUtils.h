#pragma once
#include <QString>
#include <QStringList>

// The ticket modes of merchant-fulfilled stock, read from the ticket
// settings at each call. Ticket numbering, printing and the ticket store
// belong to the ticket subsystem, which takes these over when it lands.
class PrintTicketUtils {
public:
    PrintTicketUtils() = delete;

    // Advanced ticket mode (shelf locations): "MF_UseMFTicket" is on.
    // A setting is on when its text reads as true ("1", "YES", "true").
    static bool isAdvancedMode();
    // Simple ticket mode: not advanced, and "TKIsPrintTicketLabel" is on.
    static bool isSingleMode();
    // Ticket printing is on: advanced mode, or "TKIsPrintTicketLabel" is on.
    static bool isAllowPrintTicket();
    // Tickets are printed automatically: "TKIsAutoPrint" in simple mode,
    // "MF_AutoPrint" in advanced mode, never otherwise.
    static bool isAutoPrintTicket();
    // A ticket label is previewed before printing: "TKIsPrintPreview" in
    // simple mode, "MF_PrintPreview" in advanced mode, never otherwise.
    static bool isPrintTicketPreview();

    // Until the ticket subsystem lands no ticket number can be made: a scan
    // that would need one (the SKU pattern carries a ticket number, or
    // tickets print automatically) stops with this message instead.
    static bool isTicketNumberNeeded();
    static QString ticketNumbersUnavailableMessage();

    // Deletes the merchant-fulfilled ticket(s) of a scan-list row: the row's
    // ticket text (one number, or several separated by commas) and its SKU.
    // False when they were not deleted. Until the ticket subsystem lands no
    // ticket can be deleted: every call refuses, whatever the text.
    static bool deleteTicket_sku(const QString& ticketText, const QString& sku);
    // Told when rows that carry the given ticket texts were to be deleted
    // and their tickets could not be: nothing was removed.
    static QString ticketsNotDeletedMessage(const QStringList& ticketTexts);
};
