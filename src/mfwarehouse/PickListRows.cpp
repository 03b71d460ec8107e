/*
 * Turns downloaded orders into rows and works out from them what is shown, exported and committed.
 * The rows themselves are not reordered here: filter gives a list of indexes, sort rearranges just
 * that list, and exportText walks it, so the indexes stay good while rows are only appended.
 * commitList takes no shown list and reads all rows, so a selected row hidden by the filter is
 * still committed.
 */
#include "mfwarehouse/PickListRows.h"

#include "mfwarehouse/WarehouseText.h"

#include <algorithm>

// The order matters beyond the layout: the table model treats column 0 as the check box and pairs
// its titles with these keys by position.
const QStringList& PickListRows::columnKeys() {
    static const QStringList keys = {QStringLiteral("isselected"), QStringLiteral("orderid"),
                                     QStringLiteral("orderdate"),  QStringLiteral("productname"),
                                     QStringLiteral("asin"),       QStringLiteral("sku"),
                                     QStringLiteral("quantity"),   QStringLiteral("ticket_number"),
                                     QStringLiteral("locations")};
    return keys;
}

const QStringList& PickListRows::filterKeys() {
    static const QStringList keys = {QStringLiteral("orderid"),       QStringLiteral("productname"),
                                     QStringLiteral("asin"),          QStringLiteral("sku"),
                                     QStringLiteral("ticket_number"), QStringLiteral("locations")};
    return keys;
}

void PickListRows::appendOrder(QList<PickModel>& rows, QSet<QString>& seenLines, const Order2026& order,
                               const QString& datePattern) {
    const QString date = WarehouseText::displayTime(order.createdTime.value_or(QString()), datePattern);
    // The instant is kept beside the display text because a date written in a free pattern need
    // not sort by time as text.
    const qint64 instant = WarehouseText::sortKey(order.createdTime.value_or(QString()));
    for (const OrderItem2026& line : order.orderItems) {
        const QString lineId = line.orderItemId.value_or(QString());
        // The set outlives the call, so a line that comes again on a later page is skipped. Lines
        // without an id share the key "", so just the first of them gets a row.
        if (seenLines.contains(lineId)) continue;
        seenLines.insert(lineId);
        PickModel row;
        row.orderid = order.orderId.value_or(QString());
        row.orderdate = date;
        row.ordertime = instant;
        row.orderitemid = lineId;
        if (line.product) {
            row.asin = line.product->asin.value_or(QString());
            row.sku = line.product->sellerSku.value_or(QString());
            row.productname = line.product->title.value_or(QString());
        }
        row.quantity = line.quantityOrdered.value_or(0);
        // Nothing is covered yet; matching counts this down from the full quantity.
        row.remainquantity = row.quantity;
        rows.append(std::move(row));
    }
}

QList<int> PickListRows::filter(const QList<PickModel>& rows, const QString& text) {
    QList<int> shown;
    const QString needle = WarehouseText::folded(text.trimmed());
    shown.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (needle.isEmpty()) {
            shown.append(i);
            continue;
        }
        for (const QString& key : filterKeys()) {
            if (WarehouseText::folded(rows[i].field(key)).contains(needle)) {
                shown.append(i);
                // One hit is enough; without the break a row matching in two columns would be
                // listed twice.
                break;
            }
        }
    }
    return shown;
}

void PickListRows::sort(QList<int>& shown, const QList<PickModel>& rows, const QString& key, bool ascending) {
    auto less = [&](int a, int b) {
        const PickModel& x = rows[a];
        const PickModel& y = rows[b];
        // Compared as numbers, since as text "10" would come before "9".
        if (key == QLatin1String("quantity")) return x.quantity < y.quantity;
        if (key == QLatin1String("isselected")) return int(x.isselected) < int(y.isselected);
        if (key == QLatin1String("orderdate")) return x.ordertime < y.ordertime;
        return x.field(key).compare(y.field(key), Qt::CaseInsensitive) < 0;
    };
    // Descending swaps the arguments instead of negating the result: !less(a, b) is true for equal
    // rows, which breaks the strict ordering std::stable_sort requires.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) { return ascending ? less(a, b) : less(b, a); });
}

QByteArray PickListRows::exportText(const QList<PickModel>& rows, const QList<int>& shown) {
    QString text = QStringLiteral("Select\tOrder\tDate\tASIN\tSKU\tCondition\tQuantity\tTickets\tLocations\tProduct Name");
    for (const int i : shown) {
        const PickModel& r = rows[i];
        text += QLatin1Char('\n');
        // The fields must stay in the order of the header text above, or the columns shift against
        // their titles.
        for (const QString& field : {r.isselected ? QStringLiteral("X") : QString(), r.orderid, r.orderdate, r.asin,
                                     r.sku, r.condition, QString::number(r.quantity), r.ticket_number, r.locations,
                                     r.productname}) {
            text += field;
            text += QLatin1Char('\t');
        }
    }
    return text.toUtf8();
}

QList<UpdatePickListModel> PickListRows::commitList(const QList<PickModel>& rows) {
    QList<UpdatePickListModel> list;
    for (const PickModel& row : rows) {
        if (!row.isselected || row.ticket_number.isEmpty()) continue;
        for (const QString& raw : row.ticket_number.split(QLatin1Char(','))) {
            const QString piece = raw.trimmed();
            // For example "A1,B2, X" gives two entries, A1 and B2: the trim evens out the "," and
            // ", " separators that matching mixes.
            if (piece.isEmpty() || piece == QLatin1String("X")) continue;
            list.append(UpdatePickListModel{row.sku, row.orderitemid, row.orderid, piece});
        }
    }
    return list;
}
