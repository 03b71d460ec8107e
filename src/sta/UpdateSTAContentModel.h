#pragma once
// The change-of-content window's table as a Qt model: every call goes to the
// window's table data source and delegate (UpdateSTAContent), which holds
// the rows. Group rows show their name in the first column (the view spans
// them over the whole width) in bold on the highlight colour. GUI thread.
#include <QAbstractTableModel>

class UpdateSTAContent;

class UpdateSTAContentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit UpdateSTAContentModel(UpdateSTAContent& window);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows changed as a whole (sort, search, a new list).
    void reload();
    // One row changed in every column.
    void rowChanged(int row);

    static QString columnTitle(const QString& identifier);

private:
    QString identifier(int column) const;

    UpdateSTAContent& m_window;
};
