#pragma once
#include "mfwarehouse/ServerTicketTableModel.h"

// The columns of the ticket tables of the inventory map and the scan-sold window.
inline QList<ServerTicketTableModel::Column> warehouseTicketColumns() {
    return {{QStringLiteral("ticket_number"), QStringLiteral("Ticket#")},
            {QStringLiteral("locationid"), QStringLiteral("Location")},
            {QStringLiteral("sku"), QStringLiteral("SKU")},
            {QStringLiteral("asin"), QStringLiteral("ASIN")},
            {QStringLiteral("condition"), QStringLiteral("Condition")},
            {QStringLiteral("generated_date"), QStringLiteral("Date")},
            {QStringLiteral("productname"), QStringLiteral("Title")}};
}
