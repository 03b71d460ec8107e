#include "scanlist/PrintTicketUtils.h"

#include "app/Settings.h"
#include "app/Utilities.h"

namespace {
bool isOn(const char* key) { return Settings::shared().boolValue(QString::fromLatin1(key)); }
}  // namespace

bool PrintTicketUtils::isAdvancedMode() { return isOn("MF_UseMFTicket"); }

bool PrintTicketUtils::isSingleMode() { return !isAdvancedMode() && isOn("TKIsPrintTicketLabel"); }

bool PrintTicketUtils::isAllowPrintTicket() { return isAdvancedMode() || isOn("TKIsPrintTicketLabel"); }

bool PrintTicketUtils::isAutoPrintTicket() {
    if (isSingleMode()) return isOn("TKIsAutoPrint");
    if (isAdvancedMode()) return isOn("MF_AutoPrint");
    return false;
}

bool PrintTicketUtils::isPrintTicketPreview() {
    if (isSingleMode()) return isOn("TKIsPrintPreview");
    if (isAdvancedMode()) return isOn("MF_PrintPreview");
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
    return false;
}

QString PrintTicketUtils::ticketsNotDeletedMessage(const QStringList& ticketTexts) {
    return QStringLiteral(
               "Merchant-fulfilled ticket numbers cannot be deleted in this version of Orvanta, so no row was "
               "deleted.\nRows with ticket numbers: %1")
        .arg(ticketTexts.join(QStringLiteral("; ")));
}
