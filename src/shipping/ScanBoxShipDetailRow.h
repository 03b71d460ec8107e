#pragma once
// One row of the shipment detail window: a box's heading row, or one item
// of that box with its product title and condition from the batch.
#include "inbound/ShipmentModels.h"

#include <QList>
#include <QString>

#include <cstdint>

class BatchDetails;

struct ScanBoxShipDetailRow {
    QString shipmentid;  // the plan's shipment id (not the confirmation id)
    QString boxname;     // the box's templateName
    QString msku;        // empty on a heading row
    QString fnsku;       // empty on a heading row
    QString asin;        // empty on a heading row
    std::int32_t quantity = 0;
    QString name;        // product title of the batch's SKU line
    QString labelOwner;  // kept, neither shown nor exported
    QString condition;   // of the batch's SKU line; empty on a heading row
    bool isgrouprow = false;
    std::uint64_t ord = 0;  // position within the box from 1; 0 on a heading row

    // For every listed box of the shipment, in list order: a heading row,
    // then one row per item in order. Title and condition come from the
    // first batch line whose sku is the item's msku (empty when none).
    static QList<ScanBoxShipDetailRow> rowsFor(const QList<Box>& listedBoxes, const QString& shipmentid,
                                               const QList<BatchDetails*>& batchLines);
    // The same, reading the batch's SKU lines from the main store context.
    static QList<ScanBoxShipDetailRow> rowsFor(const QList<Box>& listedBoxes, const QString& shipmentid,
                                               const QString& batchid);
};
