/*
 * Answers which ticket mode applies and what follows from it, building a fresh TicketSettings for
 * each question. Advanced mode takes precedence: with both mode settings on, isSingleMode is false
 * while isAllowPrintTicket is true. The auto-print and preview answers then come from the settings
 * of the mode in force.
 */
#include "scanlist/PrintTicketUtils.h"

#include "app/Utilities.h"
#include "scanlist/TicketSettings.h"

bool PrintTicketUtils::isAdvancedMode() { return TicketSettings().useMFTicket(); }

bool PrintTicketUtils::isSingleMode() { return !isAdvancedMode() && TicketSettings().tkIsPrintTicketLabel(); }

bool PrintTicketUtils::isAllowPrintTicket() { return isAdvancedMode() || TicketSettings().tkIsPrintTicketLabel(); }

bool PrintTicketUtils::isAutoPrintTicket() {
    // The two modes exclude each other, so at most one branch applies; with neither on, the stored
    // auto-print settings are ignored.
    if (isSingleMode()) return TicketSettings().tkIsAutoPrint();
    if (isAdvancedMode()) return TicketSettings().mfAutoPrint();
    return false;
}

bool PrintTicketUtils::isPrintTicketPreview() {
    if (isSingleMode()) return TicketSettings().tkIsPrintPreview();
    if (isAdvancedMode()) return TicketSettings().mfPrintPreview();
    return false;
}

bool PrintTicketUtils::isTicketNumberNeeded() { return Utilities::hasTicketNumberInSKU() || isAutoPrintTicket(); }

QString PrintTicketUtils::ticketNumbersUnavailableMessage() {
    return QStringLiteral(
        "Merchant-fulfilled ticket numbers are not available in this version of Orvanta, so this item "
        "cannot be added.\nTurn off the ticket number in the SKU pattern and automatic ticket printing "
        "in Settings to go on scanning.");
}

bool PrintTicketUtils::deleteTicket_sku(const QString& ticketText, const QString& sku) {
    Q_UNUSED(sku);
    // Nothing to delete for a row without a ticket.
    if (ticketText.trimmed().isEmpty()) return true;
    // Any other text, such as "12", is refused with nothing deleted.
    return false;
}

QString PrintTicketUtils::ticketsNotDeletedMessage(const QStringList& ticketTexts) {
    // Rows are joined with semicolons because one row's text may itself contain commas: "12" and
    // "15,16" give "12; 15,16".
    return QStringLiteral(
               "Merchant-fulfilled ticket numbers cannot be deleted in this version of Orvanta, so no row was "
               "deleted.\nRows with ticket numbers: %1")
        .arg(ticketTexts.join(QStringLiteral("; ")));
}
