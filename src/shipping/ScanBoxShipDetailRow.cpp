/*
 * Flattens a shipment's boxes into the rows of a detail table, a heading before the items of each
 * box. The second overload only fetches the batch's lines and hands them to the first, which does
 * the work.
 */
#include "shipping/ScanBoxShipDetailRow.h"

#include "app/store/StoreEntities.h"
#include "sta/STAUtilities.h"

QList<ScanBoxShipDetailRow> ScanBoxShipDetailRow::rowsFor(const QList<Box>& listedBoxes, const QString& shipmentid,
                                                          const QList<BatchDetails*>& batchLines) {
    // Null entries are skipped, and the first line with an equal SKU wins, so the order of the
    // batch lines matters when a SKU occurs twice.
    auto lineOf = [&batchLines](const QString& sku) -> const BatchDetails* {
        for (const BatchDetails* line : batchLines) {
            if (line && line->sku() == sku) return line;
        }
        return nullptr;
    };
    QList<ScanBoxShipDetailRow> rows;
    for (const Box& box : listedBoxes) {
        if (box.shipmentId.value_or(QString()) != shipmentid) continue;
        ScanBoxShipDetailRow heading;
        heading.shipmentid = shipmentid;
        heading.boxname = box.templateName.value_or(QString());
        heading.isgrouprow = true;
        rows.append(heading);
        // Counting restarts in every box: one with two items gives ord 0 for the heading, then 1
        // and 2.
        std::uint64_t position = 1;
        for (const InventoryItem& item : box.items) {
            ScanBoxShipDetailRow row;
            row.shipmentid = shipmentid;
            row.boxname = heading.boxname;
            row.msku = item.msku.value_or(QString());
            row.fnsku = item.fnsku.value_or(QString());
            row.asin = item.asin.value_or(QString());
            row.labelOwner = item.labelOwner.value_or(QString());
            row.quantity = item.quantity;
            row.ord = position++;
            // Without a matching line the item still gets its row, with title and condition left
            // empty.
            if (const BatchDetails* line = lineOf(row.msku)) {
                row.name = line->name();
                row.condition = line->condition();
            }
            rows.append(row);
        }
    }
    return rows;
}

QList<ScanBoxShipDetailRow> ScanBoxShipDetailRow::rowsFor(const QList<Box>& listedBoxes, const QString& shipmentid,
                                                          const QString& batchid) {
    return rowsFor(listedBoxes, shipmentid, STAUtilities::getBatchDetails_staid(nullptr, batchid));
}
