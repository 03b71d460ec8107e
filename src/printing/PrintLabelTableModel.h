#pragma once
#include "printing/PrintLabelRows.h"

#include <QAbstractTableModel>

#include <functional>

// The Print Labels table over the shown rows: one text per cell as its
// column says; the print quantity is edited as text, which goes to the
// window's edit handler. Sorting asks the window's sort handler (the rows are
// sorted there); a column below 0 asks nothing.
class PrintLabelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using EditHandler = std::function<void(int shownRow, const QString& text)>;
    using SortHandler = std::function<void(int column, Qt::SortOrder order)>;

    explicit PrintLabelTableModel(const PrintLabelRows& rows, QObject* parent = nullptr);

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setSortHandler(SortHandler handler) { m_sort = std::move(handler); }
    // The shown rows changed: the view reads them again.
    void reload();
    // Quantities changed on the shown rows: the quantity column is read again.
    void quantitiesChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The role under which headerData answers a column's identifier ("colsku").
    static constexpr int IdentifierRole = Qt::UserRole + 1;

private:
    const PrintLabelRows& m_rows;
    EditHandler m_edit;
    SortHandler m_sort;
};
