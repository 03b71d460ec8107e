/*
 * Serves the remaining-items rows to a Qt table view straight from a list the model does not own.
 * Columns are known by text ids, and columnIds() fixes their positions: data() turns a position
 * into an id, and cellText() and isNumberColumn() work from the id alone. Product rows and
 * pack-group header rows share the list and part ways in data(). After the list changes, reload()
 * must be called so that views ask again.
 */
#include "boxpacking/RemainingItemsModel.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

// Keeps a reference to the list, not a copy, so the list must outlive the model.
RemainingItemsModel::RemainingItemsModel(const QList<ShipmentItemPtr>& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows) {}

// The position in this list is the column number. A new or moved column also needs its title at
// the same place in headerData() and a branch in cellText().
const QStringList& RemainingItemsModel::columnIds() {
    static const QStringList ids = {QStringLiteral("colrow"),       QStringLiteral("colshipment"),
                                    QStringLiteral("colsku"),       QStringLiteral("colfnsku"),
                                    QStringLiteral("colasin"),      QStringLiteral("coltitle"),
                                    QStringLiteral("colcondition"), QStringLiteral("colqty"),
                                    QStringLiteral("colscanned"),   QStringLiteral("colremaining")};
    return ids;
}

// Gives -1 for an unknown id.
int RemainingItemsModel::columnOf(const QString& id) { return int(columnIds().indexOf(id)); }

// data() also uses this to right-align the cells.
bool RemainingItemsModel::isNumberColumn(const QString& columnId) {
    return columnId == QLatin1String("colrow") || columnId == QLatin1String("colqty") ||
           columnId == QLatin1String("colscanned") || columnId == QLatin1String("colremaining");
}

// Remaining is worked out on each call and not stored: 12 planned and 5 scanned show 7. An unknown
// id gives an empty text.
QString RemainingItemsModel::cellText(const ShipmentItem& row, const QString& columnId) {
    if (columnId == QLatin1String("colrow")) return QString::number(row.ord);
    if (columnId == QLatin1String("colshipment")) return row.ShipmentId;
    if (columnId == QLatin1String("colsku")) return row.SKU;
    if (columnId == QLatin1String("colfnsku")) return row.FNSKU;
    if (columnId == QLatin1String("colasin")) return row.ASIN;
    if (columnId == QLatin1String("coltitle")) return row.Name;
    if (columnId == QLatin1String("colcondition")) return row.Condition;
    if (columnId == QLatin1String("colqty")) return QString::number(row.Quantity);
    if (columnId == QLatin1String("colscanned")) return QString::number(row.Scanned);
    if (columnId == QLatin1String("colremaining")) return QString::number(row.Quantity - row.Scanned);
    return QString();
}

// A flat table: a valid parent is a cell, and cells have no children.
int RemainingItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int RemainingItemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnIds().size());
}

QVariant RemainingItemsModel::data(const QModelIndex& index, int role) const {
    // The list can shrink before reload() is called, so an index from before may point past its
    // end.
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const ShipmentItem& row = *m_rows.at(index.row());
    if (row.isgrouprow) {
        // The name sits in the first column alone; the other cells of a header row stay empty for
        // every role.
        if (index.column() != 0) return {};
        if (role == Qt::DisplayRole) return row.Name;
        if (role == Qt::FontRole) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            bold.setPointSize(13);
            return bold;
        }
        if (role == Qt::ForegroundRole) return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    }
    if (role == Qt::DisplayRole) return cellText(row, columnIds().at(index.column()));
    // Alignment is given for number columns only; text columns fall back to the view's default.
    if (role == Qt::TextAlignmentRole && isNumberColumn(columnIds().at(index.column()))) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant RemainingItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Same order as columnIds(), since sections are matched to titles by position.
    static const QStringList titles = {QStringLiteral("#"),         QStringLiteral("Pack Group"),
                                       QStringLiteral("SKU"),       QStringLiteral("FNSKU"),
                                       QStringLiteral("ASIN"),      QStringLiteral("Title"),
                                       QStringLiteral("Condition"), QStringLiteral("Qty"),
                                       QStringLiteral("Scanned"),   QStringLiteral("Remaining")};
    return section >= 0 && section < titles.size() ? titles.at(section) : QVariant();
}

// The rows are read live, so an empty reset is enough to make views fetch the row count and cells
// again. It also invalidates existing model indexes, so a view's selection does not survive it.
void RemainingItemsModel::reload() {
    beginResetModel();
    endResetModel();
}
