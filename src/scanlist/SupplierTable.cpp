#include "scanlist/SupplierTable.h"

#include <QLineEdit>
#include <QTableView>

#include "scanlist/OVScanListController.h"

SupplierTableModel::SupplierTableModel(OVScanListController* screen, std::weak_ptr<int> alive, QObject* parent)
    : QAbstractTableModel(parent), m_screen(screen), m_alive(std::move(alive)) {}

QString SupplierTableModel::columnIdentifier(int column) {
    switch (column) {
        case 0:
            return QStringLiteral("suppliername");
        case 1:
            return QStringLiteral("suppliercode");
        default:
            return QString();
    }
}

int SupplierTableModel::rowCount(const QModelIndex& parent) const {
    OVScanListController* s = screen();
    if (parent.isValid() || !s) return 0;
    return s->numberOfRowsInTableView(s->tbSupplierTable);
}

int SupplierTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SupplierTableModel::data(const QModelIndex& index, int role) const {
    OVScanListController* s = screen();
    if (!s || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    return s->tableView_viewForTableColumn_row(s->tbSupplierTable, columnIdentifier(index.column()), index.row());
}

QVariant SupplierTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
        case 0:
            return tr("Supplier");
        case 1:
            return tr("Code");
        default:
            return QVariant();
    }
}

Qt::ItemFlags SupplierTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool SupplierTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    OVScanListController* s = screen();
    if (!s || !index.isValid() || role != Qt::EditRole) return false;
    s->tableView_setObjectValue_forTableColumn_row(s->tbSupplierTable, value, columnIdentifier(index.column()),
                                                   index.row());
    emit dataChanged(index, index);
    return true;
}

void SupplierTableModel::reload() {
    beginResetModel();
    endResetModel();
}

void SupplierTableModel::rowChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

SupplierCellDelegate::SupplierCellDelegate(OVScanListController* screen, std::weak_ptr<int> alive, QObject* parent)
    : QStyledItemDelegate(parent), m_screen(screen), m_alive(std::move(alive)) {}

QWidget* SupplierCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    const QString identifier = SupplierTableModel::columnIdentifier(index.column());
    editor->setObjectName(identifier);
    editor->setProperty("identifier", identifier);
    editor->setFrame(false);
    return editor;
}

void SupplierCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    OVScanListController* s = screen();
    if (!field || !s) return;
    s->supplierCellDidEndEditing(index.row(), field->property("identifier").toString(), field->text());
}
