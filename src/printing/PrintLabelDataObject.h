#pragma once
#include "platform/CountText.h"

#include <QString>

#include <cstdint>
#include <limits>

// One row of the Print Labels window: a product line of an inbound shipment
// or a product read from a label PDF, and how many of its FNSKU labels to
// print. The window's full list and its shown list hold the same records, so
// a quantity set on a shown row is the row's.
class PrintLabelDataObject {
public:
    QString sku;        // the seller's SKU; empty for a row from a label PDF
    QString asin;       // empty until the FBA inventory names it, and for a label-PDF row
    QString fnsku;      // printed as the label's barcode
    QString name;       // printed on the label
    QString condition;  // printed on the label
    QString units;      // units of the line as text ("1" for a label-PDF row)
    quint32 printqty = 0;

    // Sets the seven fields and answers the record.
    static PrintLabelDataObject initData_asin_fnsku_name_condition_units_printqty(
        const QString& sku, const QString& asin, const QString& fnsku, const QString& name, const QString& condition,
        const QString& units, quint32 printqty);

    // A label count from a whole number of any sign: below 0 gives 0 (a count
    // never wraps into billions of labels), above the count's range its top.
    static quint32 countFrom(qint64 value);
    // The most labels one row prints.
    static constexpr qint64 kMostLabels = std::numeric_limits<quint32>::max();
    // A label count from a text read by the count reader (CountText) within
    // kMostLabels; its reading tells a text that is no count ("12abc", "-1",
    // a number above the most labels) apart, never cut or held at a bound.
    static CountText::Read countFromText(const QString& text);

    // The sku and name as the search compares them: letter case and
    // diacritics folded away. Kept until sku or name change.
    const QString& foldedSku() const;
    const QString& foldedName() const;

private:
    mutable QString m_foldedSkuOf, m_foldedSku;
    mutable QString m_foldedNameOf, m_foldedName;
};
