/*
 * Runs the grid's cell editing, draws its lines, makes drag and drop change nothing, and supplies
 * two combo box editors. An edit begins in edit(), which records the editor and its cell and then
 * triggers kDidBeginEditing. It ends in endEditing(), reached when the editor closes, is destroyed
 * or gives way to another, which triggers kDidEndEditing and then forgets the cell. abortEditing()
 * and the destructor drop an edit without that notice. The delegates create an editor, fill it
 * from the model and write its text back on commit.
 */
#include "scanlist/ScanListTable.h"

#include "platform/CommandHandlers.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>

ScanListTable::ScanListTable(QWidget* parent) : QTableView(parent) {
    setProperty("identifier", QString::fromLatin1(kIdentifier));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    // The lines are drawn by paintEvent (drawGridLines).
    setGridStyle(Qt::NoPen);
}

void ScanListTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The lines go over the cells the table has just painted. With any other pen style the table
    // draws its own lines, so none are added here.
    if (showGrid() && gridStyle() == Qt::NoPen) drawGridLines(event->region());
}

void ScanListTable::drawGridLines(const QRegion& region) {
    // The lines the table draws with a solid one-pixel pen, on the same
    // pixels: along the bottom of every shown row and the far side of every
    // shown column, within each dirty rectangle cut to the cells' extent.
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    // Without a model, a delegate or any section there are no cells to rule, and the last index
    // worked out below would be -1.
    if (!model() || !itemDelegate() || rows->count() == 0 || columns->count() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool leftTopLines = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const bool rightToLeft = isRightToLeft();
    // The last pixel of the columns in viewport terms: 300 wide and scrolled by 50 gives 249.
    // Right to left the width itself is needed, because it is taken off the viewport's width to
    // find the left edge: 400 - 250 = 150.
    const int extentX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int extentY = rows->length() - rows->offset() - 1;

    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(qMin(dirty.bottom(), extentY));
        if (rightToLeft) {
            dirty.setLeft(qMax(dirty.left(), viewport()->width() - extentX));
        } else {
            dirty.setRight(qMin(dirty.right(), extentX));
        }
        // A rectangle wholly beyond the cells has become empty by the cut.
        if (!dirty.isValid()) continue;
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        // Right to left, the left edge lies over the higher visual index; the swap keeps the
        // column loop running upwards.
        if (rightToLeft) std::swap(left, right);
        // -1 means the edge lies over no section, so the range is widened to the first or last
        // one.
        if (left == -1) left = 0;
        if (right == -1) right = columns->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom) continue;

        for (int visual = top; visual <= bottom; ++visual) {
            // The loop follows the order on screen, while positions, sizes and hidden flags are
            // asked for by logical index. The two differ once a section has been moved.
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row)) continue;
            const int lineY = rowViewportPosition(row) + rowHeight(row) - 1;
            painter.fillRect(QRect(dirty.left(), lineY, dirty.width(), 1), color);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column)) continue;
            // Left to right the far side is the last pixel: a column at 100 that is 90 wide gets
            // its line at 189. Right to left it is the first pixel, so the position is used as it
            // is.
            int lineX = columnViewportPosition(column);
            if (!rightToLeft) lineX += columnWidth(column) - 1;
            painter.fillRect(QRect(lineX, dirty.top(), 1, dirty.height()), color);
        }
        // With the header hidden nothing else borders the first row. The line is drawn just when
        // that row starts exactly at the top of the dirty rectangle; a row cut by it has its top
        // edge elsewhere.
        if (leftTopLines && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            if (!rows->isSectionHidden(row) && rowViewportPosition(row) == dirty.top()) {
                painter.fillRect(QRect(dirty.left(), dirty.top(), dirty.width(), 1), color);
            }
        }
        if (leftTopLines && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column)) {
                int lineX = columnViewportPosition(column);
                // (Measured by the visual index, as the table does.)
                if (rightToLeft) lineX += columnWidth(left) - 1;
                if (lineX == (rightToLeft ? dirty.right() : dirty.left())) {
                    painter.fillRect(QRect(lineX, dirty.top(), 1, dirty.height()), color);
                }
            }
        }
    }
}

// The base classes delete the editor after this class's members are gone. The watch must be cut
// before that, or its handler would use them.
ScanListTable::~ScanListTable() {
    // An editor torn down with the grid ends no edit.
    disconnect(m_editorWatch);
    m_editor = nullptr;
}

// The persistent index follows its row when others are inserted or removed above it, and turns
// invalid when the row itself goes; the answer is then -1, as with no edit open.
int ScanListTable::editedRow() const { return m_editor && m_editing.isValid() ? m_editing.row() : -1; }

int ScanListTable::editedColumn() const { return m_editor && m_editing.isValid() ? m_editing.column() : -1; }

bool ScanListTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (index.isValid() && m_readOnlyColumns.contains(index.column())) return false;
    if (!QTableView::edit(index, trigger, event)) return false;
    // True is also the answer for an editor already open or one that opens
    // after the double-click delay: only a new editor begins an edit.
    QWidget* editor = indexWidget(index);
    if (!editor || editor == m_editor) return true;
    // The earlier edit ends before the new one is recorded, so its end notice still names its own
    // cell.
    if (m_editor) endEditing();
    m_editing = QPersistentModelIndex(index);
    m_editor = editor;
    // An editor dropped without closing (its row removed, the model reset)
    // still ends the edit.
    m_editorWatch = connect(editor, &QObject::destroyed, this, [this, editor] {
        // An editor that has since been replaced must not end its successor's edit.
        if (m_editor != editor) return;
        // Left in the editing state, the view would make keyPressEvent() ignore Return.
        if (state() == EditingState) setState(NoState);
        endEditing();
    });
    // Triggered last, so that a handler can already ask editedRow() and editedColumn().
    CommandHandlers::trigger(QString::fromLatin1(kDidBeginEditing), this);
    return true;
}

void ScanListTable::keyPressEvent(QKeyEvent* event) {
    // Return opens the current cell as F2 does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && state() != EditingState && currentIndex().isValid()) {
        // A refused edit, as in a read-only column, lets the key go on to the table's usual
        // handling.
        if (edit(currentIndex(), EditKeyPressed, event)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ScanListTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // An editor that is not the recorded one closes as usual, with no end notice.
    if (!editor || editor != m_editor) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab and Backtab go on to the next cell only after this edit has ended.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    // Given the next or previous hint, the table would open the neighbouring editor inside this
    // call, before endEditing() ran. The hint is held back and the move is made below.
    QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
    endEditing();
    if (!next && !previous) return;
    const QModelIndex target = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!target.isValid()) return;
    // Changing the current cell can set off handlers that alter the rows. The persistent index
    // follows the target or turns invalid, which is tested before the edit.
    const QPersistentModelIndex persistent(target);
    if (selectionModel()) {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (selectionMode() != NoSelection) flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(persistent, flags);
    }
    // In a read-only column edit() refuses, so Tab just makes that cell current.
    if (persistent.isValid() && (persistent.flags() & Qt::ItemIsEditable)) edit(persistent);
}

void ScanListTable::endEditing() {
    if (!m_editor) return;
    // Cut first, so that the editor's later destruction does not report a second end.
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
    // Cleared before the close, and the table's own closeEditor() is called directly, so no end
    // notice goes out. Nothing here asks for the editor's text to be stored.
    m_editor = nullptr;
    m_editing = QPersistentModelIndex();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool ScanListTable::commitEditing() {
    if (!m_editor) return true;
    QWidget* editor = m_editor;
    commitData(editor);
    // Storing the text can run handlers that end this edit or begin another, so the editor is
    // closed only if it is still the recorded one. The result is true in every case, also with no
    // edit open.
    if (m_editor == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void ScanListTable::startDrag(Qt::DropActions supportedActions) {
    // The drag carries nothing: dropping it anywhere changes nothing.
    auto* drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    // The result is ignored on purpose of the move: the standard startDrag() would remove the
    // dragged rows after a move, and this one leaves them.
    drag->exec(supportedActions, Qt::MoveAction);
}

// Accepted without looking at the data, since dropEvent() never passes a drop on to the model.
void ScanListTable::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void ScanListTable::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ScanListTable::dropEvent(QDropEvent* event) {
    // Accepted, and the rows stay as they are.
    event->acceptProposedAction();
}

CountryOfOriginCell::CountryOfOriginCell(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* CountryOfOriginCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    // Editable, so a cell can show and take a country that is not in the list.
    combo->setEditable(true);
    combo->addItems(m_items);
    combo->setMaxVisibleItems(m_visibleItems);
    return combo;
}

void CountryOfOriginCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(index.data(Qt::EditRole).toString());
}

void CountryOfOriginCell::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The text is stored as typed, with no check against the list.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) model->setData(index, combo->currentText(), Qt::EditRole);
}

// ---------------------------------------------------------------- SupplierCell

namespace {

// A combo box that says when its drop-down list is about to open.
class SupplierCellCombo : public QComboBox {
public:
    // The callback is taken by value, so an open editor keeps its own copy whatever is set on the
    // cell later.
    SupplierCellCombo(QWidget* parent, std::function<void(QComboBox*)> willPopUp)
        : QComboBox(parent), m_willPopUp(std::move(willPopUp)) {}
    void showPopup() override {
        // Called before the list opens, so names the callback changes are already in it. An empty
        // callback is skipped, as calling it would throw.
        if (m_willPopUp) m_willPopUp(this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox*)> m_willPopUp;
};

}  // namespace

SupplierCell::SupplierCell(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* SupplierCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new SupplierCellCombo(parent, m_willPopUp);
    combo->setObjectName(QStringLiteral("colSupplier"));
    combo->setProperty("identifier", QStringLiteral("colSupplier"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The names are asked for each time an editor is made, so a new editor starts from the current
    // ones. NoInsert keeps a typed name out of the list.
    if (m_names) combo->addItems(m_names());
    return combo;
}

void SupplierCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The match is exact, so "north" does not select "North". Without a match the index
        // becomes -1, which drops the first name a filled combo box selects by itself, and the
        // cell's own text is then put back as free text.
        combo->setCurrentIndex(found);
        if (found < 0) combo->setEditText(text);
    }
}

void SupplierCell::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) model->setData(index, combo->currentText(), Qt::EditRole);
}
