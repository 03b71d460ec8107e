/*
 * Turns batch lines and scanned box contents into one tab-separated text. The highest box number
 * of the pack group fixes the number of box columns, and header and rows run over the same range,
 * which keeps them aligned.
 */
#include "sta/PackGroupList.h"

#include <QLocale>

#include <algorithm>

// Null entries are skipped. A scanned line belongs to the group when its ShipmentId equals the
// pack group id, letter case included.
qint64 PackGroupList::maxBox(const QList<ShipmentItemPtr>& scanned, const QString& packGroupId) {
    qint64 highest = 0;
    for (const ShipmentItemPtr& s : scanned) {
        if (s && s->ShipmentId == packGroupId) highest = std::max(highest, s->BoxNumber);
    }
    return highest;
}

// A tab or line break inside a value would shift the columns or split the row. The characters are
// dropped, not replaced: a title "A", tab, "B" becomes "AB".
QString PackGroupList::cell(const QString& text) {
    QString clean = text;
    clean.remove(QLatin1Char('\t'));
    clean.remove(QLatin1Char('\r'));
    clean.remove(QLatin1Char('\n'));
    return clean;
}

QString PackGroupList::build(const QStringList& itemSkus, const QList<Line>& lines, const QList<ShipmentItemPtr>& scanned,
                             const QString& packGroupId, bool metric) {
    const qint64 boxes = maxBox(scanned, packGroupId);
    // Box numbers belong to their pack group: only this group's scanned lines count.
    QList<ShipmentItemPtr> own;
    for (const ShipmentItemPtr& s : scanned) {
        if (s && s->ShipmentId == packGroupId) own << s;
    }

    QString text = QStringLiteral("SKU\tTitle\tASIN\tFNSKU\tCondition\tLabel Owner\tPrep. Owner\tQuantity");
    text += metric ? QStringLiteral("\tWeight (KG)") : QStringLiteral("\tWeight (LB)");
    for (qint64 n = 1; n <= boxes; ++n) text += QStringLiteral("\tBox#%1").arg(n);

    // The C locale keeps the decimal point a point whatever the user's settings: 2.5 pounds in
    // metric is 1.13398 and prints as "1.13".
    const QLocale c = QLocale::c();
    for (const QString& itemSku : itemSkus) {
        const auto found = std::find_if(lines.cbegin(), lines.cend(), [&](const Line& l) { return l.sku == itemSku; });
        if (found == lines.cend()) continue;
        const Line& line = *found;
        text += QLatin1Char('\n');
        for (const QString* field : {&line.sku, &line.name, &line.asin, &line.fnsku, &line.condition, &line.labelowner,
                                     &line.prepowner}) {
            text += cell(*field) + QLatin1Char('\t');
        }
        text += QString::number(line.qty);
        const double pounds = double(line.weight);
        text += QLatin1Char('\t') + c.toString(metric ? pounds * kKilogramsPerPound : pounds, 'f', 2);
        for (qint64 n = 1; n <= boxes; ++n) {
            qint64 units = 0;
            // Several scans of one SKU in a box add up: 3 and 2 give 5. A sum below 1 still writes
            // its tab, so later boxes stay in their columns.
            for (const ShipmentItemPtr& s : own) {
                if (s->BoxNumber == n && s->SKU.compare(line.sku, Qt::CaseInsensitive) == 0) units += s->Scanned;
            }
            text += units >= 1 ? QStringLiteral("\t%1").arg(units) : QStringLiteral("\t");
        }
    }
    return text;
}
