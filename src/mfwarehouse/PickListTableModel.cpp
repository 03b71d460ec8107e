/*
 * Shows the window's pick rows without holding any itself. Each access takes two steps: the table
 * row picks an entry of the window's filteredData, and that entry is an index into mData. Ticking
 * a box writes straight into mData, while a header click only records the column and direction in
 * the window and lets it sort. The window therefore has to call reload() or redraw() after
 * changing its lists.
 */
#include "mfwarehouse/PickListTableModel.h"

#include "mfwarehouse/MFPickList.h"
#include "mfwarehouse/PickListRows.h"

namespace {
// Paired by position with PickListRows::columnKeys(); a column added or moved there needs the same
// change here.
const QStringList& pickColumnTitles() {
    static const QStringList titles = {QStringLiteral(""),      QStringLiteral("Order"),     QStringLiteral("Date"),
                                       QStringLiteral("Title"), QStringLiteral("ASIN"),      QStringLiteral("SKU"),
                                       QStringLiteral("Qty."),  QStringLiteral("Tickets"),   QStringLiteral("Locations")};
    return titles;
}
}  // namespace

PickListTableModel::PickListTableModel(MFPickList* window) : QAbstractTableModel(window), m_window(window) {}

void PickListTableModel::reload() {
    // The pair encloses nothing because the window's lists have already changed; it makes the
    // views read everything anew.
    beginResetModel();
    endResetModel();
}

void PickListTableModel::redraw() {
    // With no rows the last index would be row -1, which is invalid, so nothing is sent.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int PickListTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_window->filteredData.size());
}

int PickListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(PickListRows::columnKeys().size());
}

QVariant PickListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_window->filteredData.size()) return {};
    // With filteredData {4, 0}, table row 1 shows mData[0]. The check below covers an index left
    // over from a longer mData.
    const int at = m_window->filteredData[index.row()];
    if (at < 0 || at >= m_window->mData.size()) return {};
    const PickModel& row = m_window->mData[at];
    const QString& key = PickListRows::columnKeys()[index.column()];
    if (key == QLatin1String("isselected")) {
        if (role == Qt::CheckStateRole) return row.isselected ? Qt::Checked : Qt::Unchecked;
        // No text for the other roles, or the field's "1" or "0" would appear beside the check
        // box.
        return {};
    }
    if (role == Qt::DisplayRole) return row.field(key);
    return {};
}

bool PickListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 ||
        index.row() >= m_window->filteredData.size()) {
        return false;
    }
    const int at = m_window->filteredData[index.row()];
    if (at < 0 || at >= m_window->mData.size()) return false;
    // Only a full check selects; Qt::PartiallyChecked counts as not selected.
    m_window->mData[at].isselected = value.toInt() == Qt::Checked;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags PickListTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PickListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= pickColumnTitles().size()) return {};
    return pickColumnTitles()[section];
}

void PickListTableModel::sort(int column, Qt::SortOrder order) {
    // Qt uses column -1 for "no sorting", which leaves the present order as it is.
    if (column < 0 || column >= PickListRows::columnKeys().size()) return;
    // sortData() takes no arguments, so the key and direction must be in place before the call.
    m_window->m_sortKey = PickListRows::columnKeys()[column];
    m_window->m_sortAscending = order == Qt::AscendingOrder;
    m_window->sortData();
}
