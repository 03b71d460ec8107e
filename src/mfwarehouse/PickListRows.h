#pragma once
// What the pick list does with its rows besides matching, without a
// window: the rows an order reply makes, the filter, the sort, the export
// text and the commit list.
#include "mfwarehouse/OrderV26Models.h"
#include "mfwarehouse/PickModel.h"
#include "mftickets/MFTicketModels.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class PickListRows {
public:
    PickListRows() = delete;

    // The table's column identifiers, left to right.
    static const QStringList& columnKeys();
    // The columns the filter looks at: every column but the date, the
    // selection and the quantity.
    static const QStringList& filterKeys();

    // Appends a row per line of `order` whose orderItemId no row has yet
    // (`seenLines` holds the rows' line ids and is kept up to date);
    // the display date is the order's createdTime written with `datePattern`.
    static void appendOrder(QList<PickModel>& rows, QSet<QString>& seenLines, const Order2026& order,
                            const QString& datePattern);

    // The indexes of the rows that pass `text` (trimmed; empty: every row),
    // in row order: some filter column contains it, ignoring letter case and
    // accents.
    static QList<int> filter(const QList<PickModel>& rows, const QString& text);
    // Sorts `shown` (indexes into `rows`) by one column: the quantity and the
    // selection as numbers, the date by the order's instant, the rest as text
    // compared without letter case; ties keep their order.
    static void sort(QList<int>& shown, const QList<PickModel>& rows, const QString& key, bool ascending);

    // The export file: the header, then per shown row a line feed and ten
    // fields each followed by a tab; no line feed at the end; UTF-8.
    static QByteArray exportText(const QList<PickModel>& rows, const QList<int>& shown);

    // What the commit after printing sends: for each selected row, each
    // piece of its ticket text (split at ",", trimmed), leaving out empty
    // pieces and the "X" marks of units without a ticket.
    static QList<UpdatePickListModel> commitList(const QList<PickModel>& rows);
};
