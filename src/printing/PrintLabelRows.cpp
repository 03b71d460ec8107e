/*
 * Holds the rows behind the table and does the work of searching, sorting, setting quantities and
 * making labels. Loaders append to full_products, whose order is the load order and is not changed
 * by a search or a sort. Both of those build a new filteredData from it, so each one discards the
 * other's effect. Row numbers passed in by callers are positions in filteredData and hold only
 * until that list is next replaced. The records are shared by both lists, so quantities survive
 * such a replacement.
 */
#include "printing/PrintLabelRows.h"

#include "platform/CountText.h"
#include "printing/SearchText.h"

#include <algorithm>
#include <numeric>
#include <vector>

// The order must match PrintLabelColumn and the count must match columnCount(), because the table
// model uses a column number as the position in this list.
const QStringList& PrintLabelRows::identifiers() {
    static const QStringList ids = {QStringLiteral("colrow"),         QStringLiteral("colsku"),
                                    QStringLiteral("colfnsku"),       QStringLiteral("colasin"),
                                    QStringLiteral("colproductname"), QStringLiteral("colcondition"),
                                    QStringLiteral("colunits"),       QStringLiteral("coldprintqty")};
    return ids;
}

int PrintLabelRows::columnOf(const QString& identifier) { return int(identifiers().indexOf(identifier)); }

void PrintLabelRows::clear() {
    full_products.clear();
    filteredData.clear();
}

void PrintLabelRows::filter(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        showAll();
        return;
    }
    // The needle is folded the same way as the rows' texts; without that, a capital or an accent
    // in the typed text could prevent a match.
    const QString needle = SearchText::fold(trimmed);
    PrintLabelRowList shown;
    for (const PrintLabelRow& row : full_products) {
        if (row->foldedSku().contains(needle) || row->foldedName().contains(needle)) shown.append(row);
    }
    // The shown list is replaced only once the new one is complete. Matches are in load order, so
    // an earlier sort is lost.
    filteredData = std::move(shown);
}

// Walks both texts together, taking a run of digits as one number and any other character by its
// code. "sku9" comes before "sku10", where a plain comparison would put it after. The result is
// negative, 0 or positive.
int PrintLabelRows::naturalCompare(const QString& a, const QString& b) {
    const QChar* p = a.constData();
    const QChar* pe = p + a.size();
    const QChar* q = b.constData();
    const QChar* qe = q + b.size();
    while (p < pe && q < qe) {
        if (p->isDigit() && q->isDigit()) {
            // Compare the runs by value: leading zeros off, then length, then digits.
            const QChar* ps = p;
            // Leading zeros do not count, so "a007" and "a7" compare equal although the texts
            // differ, and "0" equals "00".
            const QChar* qs = q;
            while (ps < pe && *ps == QLatin1Char('0')) ++ps;
            while (qs < qe && *qs == QLatin1Char('0')) ++qs;
            const QChar* pend = ps;
            const QChar* qend = qs;
            while (pend < pe && pend->isDigit()) ++pend;
            while (qend < qe && qend->isDigit()) ++qend;
            // Without leading zeros the longer run is the larger number: 10 has two digits and 9
            // has one. No run is converted to an integer, so a very long one cannot overflow.
            if (pend - ps != qend - qs) return (pend - ps) < (qend - qs) ? -1 : 1;
            for (; ps < pend; ++ps, ++qs) {
                if (*ps != *qs) return ps->unicode() < qs->unicode() ? -1 : 1;
            }
            // Both runs have the same value, so the walk goes on behind them. They may have taken
            // a different number of characters in each text.
            p = pend;
            q = qend;
            continue;
        }
        if (*p != *q) return p->unicode() < q->unicode() ? -1 : 1;
        ++p;
        ++q;
    }
    // One text has run out with all before it equal; the one with characters left comes later, so
    // "ab" precedes "abc".
    if (p < pe) return 1;
    if (q < qe) return -1;
    return 0;
}

// Sorts positions in full_products instead of the records, using keys made once per row, and then
// builds the shown list from the sorted positions.
void PrintLabelRows::sortBy(PrintLabelColumn column, bool ascending) {
    const qsizetype n = full_products.size();
    std::vector<qsizetype> order(static_cast<size_t>(n), 0);
    std::iota(order.begin(), order.end(), qsizetype(0));

    auto arrange = [&](auto less) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
            // Descending swaps the operands instead of reversing the result, which keeps equal
            // keys in load order. Quantities 5, 3, 5 on rows 0, 1, 2 give the order 0, 2, 1;
            // reversing the ascending order would give 2, 0, 1.
            return ascending ? less(x, y) : less(y, x);
        });
    };
    auto textOf = [&](qsizetype i) -> QString {
        const PrintLabelDataObject& r = *full_products.at(i);
        switch (column) {
            case PrintLabelColumn::Sku: return r.foldedSku();
            case PrintLabelColumn::ProductName: return r.foldedName();
            case PrintLabelColumn::Fnsku: return SearchText::fold(r.fnsku);
            case PrintLabelColumn::Asin: return SearchText::fold(r.asin);
            case PrintLabelColumn::Condition: return SearchText::fold(r.condition);
            default: return QString();
        }
    };

    switch (column) {
        case PrintLabelColumn::Row:
            // The positions already stand in load order, so ascending needs no work.
            if (!ascending) std::reverse(order.begin(), order.end());
            break;
        case PrintLabelColumn::Units:
        case PrintLabelColumn::PrintQty: {
            // The keys are 64-bit so that every 32-bit quantity fits, and a units text is read
            // once per row, not at each comparison.
            std::vector<qint64> keys(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i) {
                const PrintLabelDataObject& r = *full_products.at(i);
                keys[size_t(i)] = column == PrintLabelColumn::Units ? PrintLabelDataObject::countFromText(r.units).value : r.printqty;
            }
            arrange([&](qsizetype x, qsizetype y) { return keys[size_t(x)] < keys[size_t(y)]; });
            break;
        }
        // The remaining columns are texts. They are folded before the sort because naturalCompare
        // itself tells capitals from small letters.
        default: {
            std::vector<QString> keys(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i) keys[size_t(i)] = textOf(i);
            arrange([&](qsizetype x, qsizetype y) { return naturalCompare(keys[size_t(x)], keys[size_t(y)]) < 0; });
            break;
        }
    }

    PrintLabelRowList sorted;
    sorted.reserve(n);
    for (qsizetype i : order) sorted.append(full_products.at(i));
    filteredData = std::move(sorted);
}

QString PrintLabelRows::cellText(int shownRow, PrintLabelColumn column) const {
    if (shownRow < 0 || shownRow >= filteredData.size()) return QString();
    const PrintLabelDataObject& r = *filteredData.at(shownRow);
    switch (column) {
        // Numbers the position in the shown list, not the load position: the first match of a
        // search shows 1 even if it was loaded third.
        case PrintLabelColumn::Row: return QString::number(shownRow + 1);
        case PrintLabelColumn::Sku: return r.sku;
        case PrintLabelColumn::Fnsku: return r.fnsku;
        case PrintLabelColumn::Asin: return r.asin;
        case PrintLabelColumn::ProductName: return r.name;
        case PrintLabelColumn::Condition: return r.condition;
        case PrintLabelColumn::Units: return r.units;
        case PrintLabelColumn::PrintQty: return QString::number(r.printqty);
    }
    return QString();
}

QString PrintLabelRows::setQuantitiesToUnits() {
    QString refusal;
    for (const PrintLabelRow& row : filteredData) {
        const CountText::Read units = PrintLabelDataObject::countFromText(row->units);
        if (units.ok()) {
            // An accepted reading is at most kMostLabels, the top of quint32, so the cast loses
            // nothing.
            row->printqty = quint32(units.value);
        } else if (refusal.isEmpty()) {
            // Only the first refusal is kept while the loop goes on. Units "12", "12abc" and "-1"
            // set the first row to 12, leave the other two as they were and answer the message for
            // "12abc".
            refusal = CountText::refusalText(units, PrintLabelDataObject::kMostLabels);
        }
    }
    return refusal;
}

void PrintLabelRows::resetQuantities() {
    for (const PrintLabelRow& row : filteredData) row->printqty = 0;
}

QList<int> PrintLabelRows::allShownRows() const {
    QList<int> rows(filteredData.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Positions outside the shown list are passed over, and an empty list of positions gives false.
bool PrintLabelRows::hasDataToPrint(const QList<int>& shownRows) const {
    for (int i : shownRows) {
        if (i >= 0 && i < filteredData.size() && filteredData.at(i)->printqty > 0) return true;
    }
    return false;
}

LabelList PrintLabelRows::labels(const QList<int>& shownRows) const {
    LabelList labels;
    for (int i : shownRows) {
        if (i < 0 || i >= filteredData.size()) continue;
        const PrintLabelDataObject& r = *filteredData.at(i);
        // The quantity goes along with one entry instead of repeating the entry, so quantities 3,
        // 0 and 2 make three entries that stand for five labels.
        labels.append(BarcodeData::InitWithData_productname_ProductCondition_warehouse(r.fnsku, r.name, r.condition,
                                                                                       QString(QLatin1String(""))),
                      r.printqty);
    }
    return labels;
}
