/*
 * Translates Qt's item-model calls into calls on the window, which are keyed by column identifier
 * and row number, so no row data is kept here. Each cell, header or sort request first turns its
 * column index into an identifier and then branches on that text. Reads and flags ask whether the
 * row is a group row before they look at the column, because group rows offer neither a check box
 * nor an editor. Sorting only hands the choice to the window; attached views learn of changed rows
 * through reload() and rowChanged().
 */
#include "sta/UpdateSTAContentModel.h"

#include "sta/UpdateSTAContent.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

UpdateSTAContentModel::UpdateSTAContentModel(UpdateSTAContent& window) : QAbstractTableModel(&window), m_window(window) {}

QString UpdateSTAContentModel::identifier(int column) const {
    // value() yields an empty string for a column out of range, so columnTitle() then returns no
    // title and sort() ignores the request.
    return UpdateSTAContent::columnIdentifiers().value(column);
}

QString UpdateSTAContentModel::columnTitle(const QString& identifier) {
    if (identifier == QLatin1String("select")) return QString();
    if (identifier == QLatin1String("sku")) return QStringLiteral("SKU");
    if (identifier == QLatin1String("name")) return QStringLiteral("Name");
    if (identifier == QLatin1String("condition")) return QStringLiteral("Condition");
    if (identifier == QLatin1String("remaining")) return QStringLiteral("Remaining");
    if (identifier == QLatin1String("asin")) return QStringLiteral("ASIN");
    if (identifier == QLatin1String("fnsku")) return QStringLiteral("FNSKU");
    if (identifier == QLatin1String("qty")) return QStringLiteral("Qty");
    if (identifier == QLatin1String("newqty")) return QStringLiteral("New Qty");
    return QString();
}

int UpdateSTAContentModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_window.numberOfRowsInTableView());
}

int UpdateSTAContentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(UpdateSTAContent::columnIdentifiers().size());
}

QVariant UpdateSTAContentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const QString column = identifier(index.column());
    const bool group = m_window.tableView_isGroupRow(row);
    if (group) {
        switch (role) {
        case Qt::DisplayRole:
            // Column 0 carries the "name" value whichever identifier stands there, and the other
            // cells of the row stay empty.
            return index.column() == 0 ? m_window.tableView_objectValueForTableColumn_row(QStringLiteral("name"), row)
                                       : QVariant();
        case Qt::FontRole: {
            QFont bold = QApplication::font();
            bold.setBold(true);
            bold.setPointSize(12);
            return bold;
        }
        case Qt::BackgroundRole:
            return QApplication::palette().brush(QPalette::Button);
        default:
            return {};
        }
    }
    if (column == QLatin1String("select")) {
        if (role == Qt::CheckStateRole) {
            return m_window.tableView_objectValueForTableColumn_row(column, row).toBool() ? Qt::Checked : Qt::Unchecked;
        }
        // Without this a true or false text would appear beside the check box.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the same value the cell displays.
    case Qt::EditRole:
        return m_window.tableView_objectValueForTableColumn_row(column, row);
    case Qt::ForegroundRole:
        return m_window.tableView_willDisplayCell_forTableColumn_row(column, row);
    default:
        return {};
    }
}

bool UpdateSTAContentModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const QString column = identifier(index.column());
    if (column == QLatin1String("select")) {
        if (role != Qt::CheckStateRole) return false;
        // The check state arrives as a number: 2 (Checked) becomes true, while 0 and 1 (unchecked,
        // partly checked) become false.
        return m_window.tableView_setObjectValue_forTableColumn_row(
            value.toInt() == Qt::Checked, column, index.row());
    }
    if (role != Qt::EditRole) return false;
    // Asked again although flags() already did, since setData() can be called directly without
    // going through an editor. A false result tells the view that the value was not taken.
    if (!m_window.tableView_shouldEditTableColumn_row(column, index.row())) return false;
    return m_window.tableView_setObjectValue_forTableColumn_row(value, column, index.row());
}

Qt::ItemFlags UpdateSTAContentModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_window.tableView_isGroupRow(index.row())) return f;
    const QString column = identifier(index.column());
    if (column == QLatin1String("select")) f |= Qt::ItemIsUserCheckable;
    if (m_window.tableView_shouldEditTableColumn_row(column, index.row())) f |= Qt::ItemIsEditable;
    return f;
}

QVariant UpdateSTAContentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return columnTitle(identifier(section));
}

void UpdateSTAContentModel::sort(int column, Qt::SortOrder order) {
    const QString id = identifier(column);
    // Ticks have no sort order, and an empty identifier means a column out of range, such as -1.
    if (id.isEmpty() || id == QLatin1String("select")) return;
    m_window.tableView_sortDescriptorsDidChange(id, order == Qt::AscendingOrder);
}

void UpdateSTAContentModel::reload() {
    // The rows live in the window, so nothing changes between the two calls. The pair makes views
    // drop their selection and open editors and read everything again.
    beginResetModel();
    endResetModel();
}

void UpdateSTAContentModel::rowChanged(int row) {
    // Spans the whole row because one edit can alter other cells: a tick, for example, also turns
    // the row's text red.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}
