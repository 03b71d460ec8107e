#include "scanlist/ScanListTable.h"

#include "platform/CommandHandlers.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

ScanListTable::ScanListTable(QWidget* parent) : QTableView(parent) {
    setProperty("identifier", QString::fromLatin1(kIdentifier));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

ScanListTable::~ScanListTable() {
    // An editor torn down with the grid ends no edit.
    disconnect(m_editorWatch);
    m_editor = nullptr;
}

int ScanListTable::editedRow() const { return m_editor && m_editing.isValid() ? m_editing.row() : -1; }

int ScanListTable::editedColumn() const { return m_editor && m_editing.isValid() ? m_editing.column() : -1; }

bool ScanListTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (index.isValid() && m_readOnlyColumns.contains(index.column())) return false;
    if (!QTableView::edit(index, trigger, event)) return false;
    // True is also the answer for an editor already open or one that opens
    // after the double-click delay: only a new editor begins an edit.
    QWidget* editor = indexWidget(index);
    if (!editor || editor == m_editor) return true;
    if (m_editor) endEditing();
    m_editing = QPersistentModelIndex(index);
    m_editor = editor;
    // An editor dropped without closing (its row removed, the model reset)
    // still ends the edit.
    m_editorWatch = connect(editor, &QObject::destroyed, this, [this, editor] {
        if (m_editor != editor) return;
        if (state() == EditingState) setState(NoState);
        endEditing();
    });
    CommandHandlers::trigger(QString::fromLatin1(kDidBeginEditing), this);
    return true;
}

void ScanListTable::keyPressEvent(QKeyEvent* event) {
    // Return opens the current cell as F2 does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && state() != EditingState && currentIndex().isValid()) {
        if (edit(currentIndex(), EditKeyPressed, event)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ScanListTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (!editor || editor != m_editor) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab and Backtab go on to the next cell only after this edit has ended.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
    endEditing();
    if (!next && !previous) return;
    const QModelIndex target = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!target.isValid()) return;
    const QPersistentModelIndex persistent(target);
    if (selectionModel()) {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (selectionMode() != NoSelection) flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(persistent, flags);
    }
    if (persistent.isValid() && (persistent.flags() & Qt::ItemIsEditable)) edit(persistent);
}

void ScanListTable::endEditing() {
    if (!m_editor) return;
    disconnect(m_editorWatch);
    // The cell stays named while the end is delivered.
    CommandHandlers::trigger(QString::fromLatin1(kDidEndEditing), this);
    m_editor = nullptr;
    m_editing = QPersistentModelIndex();
}

void ScanListTable::abortEditing() {
    if (!m_editor) return;
    QWidget* editor = m_editor;
    disconnect(m_editorWatch);
    m_editor = nullptr;
    m_editing = QPersistentModelIndex();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool ScanListTable::commitEditing() {
    if (!m_editor) return true;
    QWidget* editor = m_editor;
    commitData(editor);
    if (m_editor == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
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
