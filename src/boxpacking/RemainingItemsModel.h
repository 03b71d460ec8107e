#pragma once
// The table of the remaining-items window over its shown rows. A header row
// (a pack group) shows its name in the first column; the window spans it over
// the row. Product rows show the columns below. GUI thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class RemainingItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RemainingItemsModel(const QList<ShipmentItemPtr>& rows, QObject* parent);

    // colrow, colshipment, colsku, colfnsku, colasin, coltitle, colcondition,
    // colqty, colscanned, colremaining.
    static const QStringList& columnIds();
    static int columnOf(const QString& id);
    // The text a product row shows in a column ("" for a missing text).
    static QString cellText(const ShipmentItem& row, const QString& columnId);
    // Columns sorted as numbers.
    static bool isNumberColumn(const QString& columnId);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows changed: draw them again.
    void reload();

private:
    const QList<ShipmentItemPtr>& m_rows;
};
