/*
 * Turns the shipment detail rows into a tab-separated text and saves it as one file. The write
 * method builds the whole text, encodes it for the marketplace and only then touches the disk, so
 * an encoding failure leaves the target as it was.
 */
#include "shipping/ShipmentDetailExport.h"

#include "scanlist/ListFileWriter.h"

#include <QFileInfo>

QString ShipmentDetailExport::header() {
    return QStringLiteral("Shipment\tBox\tSKU\tFNSKU\tASIN\tCondition\tQty\tTitle");
}

QString ShipmentDetailExport::text(const QList<ScanBoxShipDetailRow>& rows) {
    const QLatin1Char tab('\t');
    QString out = header();
    for (const ScanBoxShipDetailRow& row : rows) {
        if (row.isgrouprow) continue;
        out += QLatin1Char('\n');
        // Pointers to the fields avoid copying six strings per row; their order must match the
        // columns named in header().
        for (const QString* field : {&row.shipmentid, &row.boxname, &row.msku, &row.fnsku, &row.asin, &row.condition}) {
            out += ListFileWriter::cleanString(*field) + tab;
        }
        out += QString::number(qint64(row.quantity)) + tab;
        out += ListFileWriter::cleanString(row.name) + tab;
    }
    // Each row ends with a tab, so it splits into nine fields, the last one empty, under eight
    // headings.
    return out;
}

bool ShipmentDetailExport::write(const QList<ScanBoxShipDetailRow>& rows, const QString& marketplaceName,
                                 const QString& path, QString* error) {
    const std::optional<QByteArray> bytes = ListFileWriter::encodeManifest(text(rows), marketplaceName);
    if (!bytes) {
        if (error) {
            *error = QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: a text cannot be written in "
                                    "ISO Latin-1")
                         .arg(QFileInfo(path).fileName());
        }
        return false;
    }
    return ListFileWriter::writeAtomically(path, *bytes, error);
}
