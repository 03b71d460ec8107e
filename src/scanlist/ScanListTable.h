#pragma once
class QComboBox;
#include <functional>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

// The scan-list grid. Rows may be dragged, and every drop is accepted, but
// a drop never changes the rows or their order.
//
// Cell editing: when an editor opens on a cell the grid posts
// kDidBeginEditing, and when it closes (committed, cancelled with Escape, or
// dropped because its row went away) kDidEndEditing, both through
// CommandHandlers with the grid as the sender. While either is delivered,
// editedRow() and editedColumn() name the cell.
//
// The grid lines: the table's own solid lines are drawn one pixel at a time
// down every column, which made them the dearest part of a repaint; the grid
// draws them itself as filled rectangles, on the same pixels and in the same
// colour. Its line style is kept at Qt::NoPen for that; a grid given another
// style draws its lines as the table does.
class ScanListTable : public QTableView {
    Q_OBJECT
public:
    explicit ScanListTable(QWidget* parent = nullptr);
    ~ScanListTable() override;
    using QTableView::edit;

    // The identifier the editing handlers test ("tbmain").
    static constexpr const char* kIdentifier = "tbmain";
    // The text-editing notifications of the application: a text control
    // posts them with CommandHandlers::trigger(name, control) when the
    // seller starts and ends editing its text.
    static constexpr const char* kDidBeginEditing = "textDidBeginEditing";
    static constexpr const char* kDidEndEditing = "textDidEndEditing";

    // The model row and logical column of the cell being edited; -1 when
    // no cell is (or its row is gone).
    int editedRow() const;
    int editedColumn() const;
    bool isEditingCell() const { return m_editor != nullptr; }
    // Closes the open editor without storing what was typed: the cell keeps
    // its value, and no end of editing is posted.
    void abortEditing();
    // Stores what the open editor holds and closes it (posting the end of
    // editing); true also when no cell was being edited.
    bool commitEditing();
    // Logical columns never opened for editing.
    void setReadOnlyColumns(const QSet<int>& columns) { m_readOnlyColumns = columns; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void endEditing();
    void drawGridLines(const QRegion& region);

    QPersistentModelIndex m_editing;  // the cell of the open editor
    QWidget* m_editor = nullptr;      // the open editor (compared, never used once closed)
    QMetaObject::Connection m_editorWatch;
    QSet<int> m_readOnlyColumns;
};

// The combo-box cell that edits the grid's country-of-origin column: a list
// of display names, twelve shown at a time.
class CountryOfOriginCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CountryOfOriginCell(QObject* parent = nullptr);

    void removeAllItems() { m_items.clear(); }
    void addItemsWithObjectValues(const QStringList& items) { m_items.append(items); }
    const QStringList& items() const { return m_items; }
    int numberOfVisibleItems() const { return m_visibleItems; }
    void setNumberOfVisibleItems(int count) { m_visibleItems = count; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_items;
    int m_visibleItems = 12;
};

// The combo-box cell that edits the grid's supplier column: the names of the
// screen's suppliers in list order, asked of `names` each time an editor opens
// (a name not listed may still be typed).
// Its editor carries the identifier and object name "colSupplier" and tells
// `willPopUp` just before its drop-down list opens (the screen widens it).
class SupplierCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SupplierCell(QObject* parent = nullptr);

    void setNames(std::function<QStringList()> names) { m_names = std::move(names); }
    void setWillPopUp(std::function<void(QComboBox*)> willPopUp) { m_willPopUp = std::move(willPopUp); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    std::function<QStringList()> m_names;
    std::function<void(QComboBox*)> m_willPopUp;
};
