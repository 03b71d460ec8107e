#include "scanlist/PrintTicketUtils.h"

#include "app/Settings.h"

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
