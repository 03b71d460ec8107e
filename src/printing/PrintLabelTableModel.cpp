/*
 * Presents the shown rows to a table view and holds no row data itself. Cells are read from
 * PrintLabelRows on demand, so whoever changes the rows must then call reload() or, for quantities
 * alone, quantitiesChanged(). Edits and sort requests go out through the two handlers, and the
 * window changes the rows there.
 */
#include "printing/PrintLabelTableModel.h"

namespace {
// Indexed by column number, so the order must match PrintLabelColumn.
const char* const kPrintLabelColumnTitles[] = {"#", "SKU", "FNSKU", "ASIN", "Product Name", "Condition", "Units",
                                               "# to Print"};
}

// Only a reference to the rows is kept, so they must outlive the model.
PrintLabelTableModel::PrintLabelTableModel(const PrintLabelRows& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows) {}

// Called after the rows have changed. A reset also makes attached views drop their selection,
// since the old positions may now mean other rows.
void PrintLabelTableModel::reload() {
    beginResetModel();
    endResetModel();
}

void PrintLabelTableModel::quantitiesChanged() {
    const int last = rowCount() - 1;
    // With no rows there is no valid index to report.
    if (last < 0) return;
    const int column = int(PrintLabelColumn::PrintQty);
    // Reports one column instead of resetting, so the selection stays while quantities change.
    emit dataChanged(index(0, column), index(last, column), {Qt::DisplayRole, Qt::EditRole});
}

int PrintLabelTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.filteredData.size());
}

int PrintLabelTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PrintLabelRows::columnCount();
}

QVariant PrintLabelTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    const auto column = PrintLabelColumn(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        // The tooltip repeats the full product name; the other columns have none.
        if (role == Qt::ToolTipRole && column != PrintLabelColumn::ProductName) return QVariant();
        return m_rows.cellText(index.row(), column);
    }
    if (role == Qt::TextAlignmentRole) {
        if (column == PrintLabelColumn::Row || column == PrintLabelColumn::Units ||
            column == PrintLabelColumn::PrintQty) {
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return QVariant();
}

QVariant PrintLabelTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and sections out of range go to the base class, which also keeps the title array
    // from being read past its end.
    if (orientation != Qt::Horizontal || section < 0 || section >= PrintLabelRows::columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) return tr(kPrintLabelColumnTitles[section]);
    if (role == IdentifierRole) return PrintLabelRows::identifiers().at(section);
    return QVariant();
}

Qt::ItemFlags PrintLabelTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && PrintLabelColumn(index.column()) == PrintLabelColumn::PrintQty) f |= Qt::ItemIsEditable;
    return f;
}

bool PrintLabelTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || PrintLabelColumn(index.column()) != PrintLabelColumn::PrintQty) {
        return false;
    }
    if (m_edit) m_edit(index.row(), value.toString());
    // Sent whether or not the handler took the text, so the cell shows the stored quantity again:
    // a refused "12abc" over a quantity of 5 goes back to 5.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void PrintLabelTableModel::sort(int column, Qt::SortOrder order) {
    // Clearing the header's sort arrow can arrive here as column -1, and the handler may not be
    // set yet.
    if (column < 0 || column >= PrintLabelRows::columnCount() || !m_sort) return;
    m_sort(column, order);
}
