#pragma once
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <memory>

class OVScanListController;

// The supplier table's model: a view of the main screen's supplier list,
// answered through the screen's data-source operations. Column 0 is
// "suppliername", column 1 "suppliercode". `alive` expires when the screen
// goes; the table then answers no rows (it outlives the screen's own part
// while the window is torn down).
class SupplierTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SupplierTableModel(OVScanListController* screen, std::weak_ptr<int> alive, QObject* parent);

    static QString columnIdentifier(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The table shows the list anew (rows added, removed or moved).
    void reload();
    // One supplier's cells changed.
    void rowChanged(int row);

private:
    OVScanListController* screen() const { return m_alive.expired() ? nullptr : m_screen; }
    OVScanListController* m_screen;
    std::weak_ptr<int> m_alive;
};

// The editor of a supplier cell: a text field whose identifier is its
// column's. Ending an edit hands the typed text to the screen, which stores
// it and writes the supplier file.
class SupplierCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SupplierCellDelegate(OVScanListController* screen, std::weak_ptr<int> alive, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    OVScanListController* screen() const { return m_alive.expired() ? nullptr : m_screen; }
    OVScanListController* m_screen;
    std::weak_ptr<int> m_alive;
};
