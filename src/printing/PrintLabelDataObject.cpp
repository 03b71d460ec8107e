/*
 * Builds a label row, turns numbers and texts into label counts, and keeps folded copies of sku
 * and name for search and sort. Each fold is made when first asked for and checked against the
 * current text on every later call, so the public fields can be assigned directly without telling
 * the record.
 */
#include "printing/PrintLabelDataObject.h"

#include "printing/SearchText.h"

PrintLabelDataObject PrintLabelDataObject::initData_asin_fnsku_name_condition_units_printqty(
    const QString& sku, const QString& asin, const QString& fnsku, const QString& name, const QString& condition,
    const QString& units, quint32 printqty) {
    PrintLabelDataObject row;
    row.sku = sku;
    row.asin = asin;
    row.fnsku = fnsku;
    row.name = name;
    row.condition = condition;
    row.units = units;
    row.printqty = printqty;
    return row;
}

quint32 PrintLabelDataObject::countFrom(qint64 value) {
    if (value <= 0) return 0;
    // The value is compared while still 64 bits wide, before the cast: 5000000000 gives
    // 4294967295, not its low 32 bits.
    constexpr qint64 top = std::numeric_limits<quint32>::max();
    return quint32(value > top ? top : value);
}

CountText::Read PrintLabelDataObject::countFromText(const QString& text) { return CountText::read(text, kMostLabels); }

const QString& PrintLabelDataObject::foldedSku() const {
    // Compared by value and by data: a text replaced by an equal one keeps its fold.
    if (m_foldedSku.isNull() || m_foldedSkuOf != sku) {
        m_foldedSkuOf = sku;
        m_foldedSku = SearchText::fold(sku);
    }
    return m_foldedSku;
}

const QString& PrintLabelDataObject::foldedName() const {
    // The null test covers a first call with an empty name, which already equals the empty
    // m_foldedNameOf.
    if (m_foldedName.isNull() || m_foldedNameOf != name) {
        m_foldedNameOf = name;
        m_foldedName = SearchText::fold(name);
    }
    return m_foldedName;
}
