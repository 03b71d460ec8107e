#include "preferences/PatternTable.h"

#include "preferences/OVConditionsController.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

PatternTable::PatternTable(QWidget* parent) : QTableWidget(0, 1, parent) {
    setObjectName(QStringLiteral("tbPattern"));
    setHorizontalHeaderLabels({QStringLiteral("MyPatternCell")});
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(OVConditionsController::tableView_heightOfRow(0));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setShowGrid(false);
}

int PatternTable::dropRowAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return rowCount();
    const QRect rect = visualRect(index);
    return pos.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void PatternTable::startDrag(Qt::DropActions supportedActions) {
    Q_UNUSED(supportedActions);
    if (!m_controller) return;
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows << index.row();
    if (rows.isEmpty() && currentIndex().isValid()) rows << currentIndex().row();
    if (rows.isEmpty()) return;
    auto* data = new QMimeData;
    if (!m_controller->tableView_writeRowsWithIndexes_toPasteboard(rows, data)) {
        delete data;
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The controller moves the row itself on the drop; nothing is removed here.
    drag->exec(Qt::CopyAction);
}

void PatternTable::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain"))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PatternTable::dragMoveEvent(QDragMoveEvent* event) {
    if (OVConditionsController::tableView_validateDrop_proposedRow_proposedDropOperation(
            dropRowAt(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PatternTable::dropEvent(QDropEvent* event) {
    if (!m_controller) return;
    const int row = dropRowAt(event->position().toPoint());
    const bool fromHere = event->source() == this;
    if (m_controller->tableView_acceptDrop_row_dropOperation(event->mimeData(), row, fromHere)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}
