#include "scanlist/ScanListTable.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

ScanListTable::ScanListTable(QWidget* parent) : QTableView(parent) {
    setProperty("identifier", QString::fromLatin1(kIdentifier));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

void ScanListTable::startDrag(Qt::DropActions supportedActions) {
    // The drag carries nothing: dropping it anywhere changes nothing.
    auto* drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    drag->exec(supportedActions, Qt::MoveAction);
}

void ScanListTable::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void ScanListTable::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ScanListTable::dropEvent(QDropEvent* event) {
    // Accepted, and the rows stay as they are.
    event->acceptProposedAction();
}

CountryOfOriginCell::CountryOfOriginCell(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* CountryOfOriginCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(m_items);
    combo->setMaxVisibleItems(m_visibleItems);
    return combo;
}

void CountryOfOriginCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(index.data(Qt::EditRole).toString());
}

void CountryOfOriginCell::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) model->setData(index, combo->currentText(), Qt::EditRole);
}
