#pragma once
#include <QAbstractTableModel>

class MFPickList;

// The pick list's table: the window's shown rows, one column per row field
// ("isselected", "orderid", "orderdate", "productname", "asin", "sku",
// "quantity", "ticket_number", "locations"). Only the check box of
// "isselected" can be edited; a click on a header sorts through the window.
class PickListTableModel : public QAbstractTableModel {
public:
    explicit PickListTableModel(MFPickList* window);

    // The rows changed in number or order (the highlighted rows are dropped).
    void reload();
    // The rows' values changed; the highlighted rows stay.
    void redraw();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    MFPickList* m_window;
};
