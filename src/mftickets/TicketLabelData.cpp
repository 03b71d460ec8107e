/*
 * Builds a label's data by copying five texts unchecked; all are QStrings, so two swapped
 * arguments still compile and land in each other's fields.
 */
#include "mftickets/TicketLabelData.h"

TicketLabelData TicketLabelData::InitWithData_sku_condition_name_asin(const QString& ticketNumber, const QString& sku,
                                                                      const QString& condition, const QString& name,
                                                                      const QString& asin) {
    TicketLabelData data;
    data.ticket_number = ticketNumber;
    data.sku = sku;
    data.condition = condition;
    data.name = name;
    data.asin = asin;
    return data;
}
