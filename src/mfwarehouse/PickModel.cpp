/*
 * Maps a column identifier to a row's text, so that the table, the filter and the text sort can
 * share one lookup by key.
 */
#include "mfwarehouse/PickModel.h"

QString PickModel::field(const QString& key) const {
    if (key == QLatin1String("orderid")) return orderid;
    if (key == QLatin1String("orderdate")) return orderdate;
    if (key == QLatin1String("orderitemid")) return orderitemid;
    if (key == QLatin1String("asin")) return asin;
    if (key == QLatin1String("sku")) return sku;
    if (key == QLatin1String("productname")) return productname;
    // Numbers come out as text for display; PickListRows::sort compares the quantity and the
    // selection directly instead.
    if (key == QLatin1String("quantity")) return QString::number(quantity);
    if (key == QLatin1String("condition")) return condition;
    if (key == QLatin1String("locations")) return locations;
    if (key == QLatin1String("ticket_number")) return ticket_number;
    if (key == QLatin1String("isselected")) return isselected ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}
