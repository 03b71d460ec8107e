#include "scanlist/ScanRowTickets.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/TicketOutboxTurn.h"

bool ScanRowTickets::isTicketNumberNeeded() {
    return Utilities::hasTicketNumberInSKU() || PrintTicketUtils::isAutoPrintTicket();
}

QString ScanRowTickets::locationOf(const ShelfLocation* selected) {
    if (PrintTicketUtils::isAdvancedMode()) return selected ? selected->code() : QString();
    return MFTicketSettings().prefix();
}

QString ScanRowTickets::numberNewRow(ScanListObject* row, ShelfLocation* selected) {
    if (!row) return QString();
    if (!NSString::isNullOrEmpty(row->ticket_number())) return row->ticket_number();
    ShelfLocation* location = nullptr;
    std::optional<QString> prefix;
    if (PrintTicketUtils::isAdvancedMode()) {
        location = selected;
        if (location) prefix = location->code();
    } else {
        prefix = MFTicketSettings().prefix();
    }
    const std::optional<QString> number = PrintTicketUtils::generateNewTicketNumber_locationId(location, prefix);
    row->setTicket_number(number.value_or(QString()));
    return number.value_or(QString());
}

bool ScanRowTickets::recordNewRow(const ScanListObject* row, const ShelfLocation* selected) {
    if (!row || NSString::isNullOrEmpty(row->ticket_number())) return true;
    return PrintTicketUtils::saveTicket_LocationId_product(row->ticket_number(), locationOf(selected), row);
}

Tickets* ScanRowTickets::stageNewRow(const ScanListObject* row, const ShelfLocation* selected) {
    if (!row || NSString::isNullOrEmpty(row->ticket_number())) return nullptr;
    TicketOutboxTurn turn;
    return PrintTicketUtils::addTicketRecord(row->ticket_number(), locationOf(selected), row);
}
