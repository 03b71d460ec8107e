#pragma once
#include <QString>

// One row of the pick list: one order line. Made by the pick list's
// download, changed by matching and by the seller's selection; never stored.
struct PickModel {
    bool isselected = false;   // chosen for printing
    QString orderid;
    QString orderdate;         // display form; "" when the order has no readable time
    qint64 ordertime = 0;      // the order's instant as WarehouseText::sortKey gives it (what the date column sorts by)
    QString orderitemid;       // unique among the rows
    QString asin;
    QString sku;
    QString productname;
    qint64 quantity = 0;
    qint64 remainquantity = 0; // units no ticket covers yet
    QString condition;         // always empty; exported as an empty column
    QString locations;         // shelf codes of the matched tickets, in matching order
    QString ticket_number;     // their numbers, and "X" for units without a ticket

    // The field a table column identifier names ("orderid", "sku", ...), as
    // text; "" for an identifier that names none.
    QString field(const QString& key) const;
};
