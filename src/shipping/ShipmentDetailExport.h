#pragma once
// The tab-separated export of the shipment detail window, widget-free.
//
// Text: the header "Shipment\tBox\tSKU\tFNSKU\tASIN\tCondition\tQty\tTitle",
// then per item row (heading rows are left out) a line feed and shipment,
// box, SKU, FNSKU, ASIN, condition, quantity and title, each followed by a
// tab; no line break at the end. Tab, carriage return and line feed are
// removed from every text field, so no value shifts a column or starts a
// line. Bytes: ISO Latin-1 on the French, German, Spanish, Italian and Dutch
// marketplaces, UTF-8 without byte-order mark elsewhere.
#include "shipping/ScanBoxShipDetailRow.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ShipmentDetailExport {
public:
    static QString header();
    static QString text(const QList<ScanBoxShipDetailRow>& rows);
    // Writes the rows' text to `path` in place of any file there, through a
    // temporary file moved into place. False when the text cannot be held
    // by the marketplace's encoding or the file cannot be written; the
    // file already at `path` then stays as it was, and `error` says why.
    static bool write(const QList<ScanBoxShipDetailRow>& rows, const QString& marketplaceName, const QString& path,
                      QString* error);
};
