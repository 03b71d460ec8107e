/*
 * Turns the remaining-items rows into text, encodes it for the marketplace and writes it to disk,
 * with write() running the three steps in that order.
 */
#include "boxpacking/RemainingItemsExport.h"

#include "scanlist/ListFileWriter.h"

#include <QFileInfo>

QString RemainingItemsExport::text(const QList<ShipmentItemPtr>& rows) {
    const QLatin1Char tab('\t');
    // The order here must match the two loops below. It differs from the window's table, which
    // shows the title before the condition.
    QString out = QStringLiteral("PackGroup\tSKU\tFNSKU\tASIN\tCondition\tTitle\tQty\tScanned\tRemaining");
    for (const ShipmentItemPtr& row : rows) {
        // Pack-group header rows are left out; each product row carries its group's name instead.
        if (!row || row->isgrouprow) continue;
        out += QLatin1Char('\n');
        for (const QString* field : {&row->groupname, &row->SKU, &row->FNSKU, &row->ASIN, &row->Condition, &row->Name}) {
            out += ListFileWriter::cleanString(*field);
            out += tab;
        }
        // 12 planned and 5 scanned units give 12, 5 and 7.
        for (const qint64 number : {row->Quantity, row->Scanned, row->Quantity - row->Scanned}) {
            out += QString::number(quint64(number));
            out += tab;
        }
    }
    return out;
}

std::optional<QByteArray> RemainingItemsExport::encode(const QString& text, const QString& marketplaceName) {
    return ListFileWriter::encodeManifest(text, marketplaceName);
}

bool RemainingItemsExport::write(const QString& path, const QList<ShipmentItemPtr>& rows,
                                 const QString& marketplaceName, QString* errorDescription) {
    // Encoding comes before any file access, so a text that cannot be encoded leaves an existing
    // file untouched.
    const std::optional<QByteArray> bytes = encode(text(rows), marketplaceName);
    if (!bytes) {
        if (errorDescription) {
            *errorDescription =
                QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: a text holds a character that the "
                               "marketplace's encoding (ISO Latin-1) cannot write.")
                    .arg(QFileInfo(path).fileName());
        }
        return false;
    }
    return ListFileWriter::writeAtomically(path, *bytes, errorDescription);
}
