#pragma once
// The program's own box list of one pack group: a tab-separated text with a
// line per SKU of the pack group and a column per box. Built from plain
// values; no store, no widgets. Any thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class PackGroupList {
public:
    // One SKU line of the batch as the list reads it.
    struct Line {
        QString sku;
        QString name;
        QString asin;
        QString fnsku;
        QString condition;
        QString labelowner;
        QString prepowner;
        qint64 qty = 0;
        float weight = 0;  // one unit, pounds
    };

    // The highest box number among the scanned lines of the pack group; 0
    // when it has none.
    static qint64 maxBox(const QList<ShipmentItemPtr>& scanned, const QString& packGroupId);

    // The list's text. Header: "SKU", "Title", "ASIN", "FNSKU", "Condition",
    // "Label Owner", "Prep. Owner", "Quantity", then "Weight (KG)" when
    // `metric` else "Weight (LB)", then "Box#1" to "Box#<maxBox>". Then, for
    // each item SKU of the pack group in the order given, the first batch
    // line with exactly that SKU (an item without one gives no line), each
    // line preceded by a line feed (so the text has no final line break):
    // the line's texts with tab, carriage return and line feed removed, its
    // quantity, its unit weight ("%.2f", in kilograms when `metric`), and per
    // box the units of that SKU (any letter case) in the box among the pack
    // group's scanned lines, empty when there are none.
    static QString build(const QStringList& itemSkus, const QList<Line>& lines, const QList<ShipmentItemPtr>& scanned,
                         const QString& packGroupId, bool metric);

    // Kilograms per pound.
    static constexpr double kKilogramsPerPound = 0.453592;

private:
    static QString cell(const QString& text);
};
