#pragma once
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

// The scan-list grid. Rows may be dragged, and every drop is accepted, but
// a drop never changes the rows or their order.
class ScanListTable : public QTableView {
    Q_OBJECT
public:
    explicit ScanListTable(QWidget* parent = nullptr);

    // The identifier the editing handlers test ("tbmain").
    static constexpr const char* kIdentifier = "tbmain";

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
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
