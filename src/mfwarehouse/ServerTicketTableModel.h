#pragma once
// The table of the inventory map and of the scan-sold window: one row per
// ticket of the server, one column per identifier ("ticket_number", "sku",
// "condition", "productname", "asin", "generated_date", "locationid"); a
// column of any other identifier shows nothing. The rows are the window's
// list, which the window changes and then calls reload(). A click on a
// column header asks the window to sort (onSort).
#include "mftickets/MFTicketModels.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class ServerTicketTableModel : public QAbstractTableModel {
public:
    struct Column {
        QString identifier;
        QString title;
    };
    ServerTicketTableModel(QList<Column> columns, const QList<ServerMFTicket>* rows, QObject* parent);

    // A ticket's field named by a column identifier; "" for any other.
    static QString field(const ServerMFTicket& ticket, const QString& identifier);
    // Sorts `rows` in place by one column, as text without letter case;
    // ties keep their order.
    static void sortRows(QList<ServerMFTicket>& rows, const QString& identifier, bool ascending);

    void reload();
    QString identifierOf(int column) const;
    std::function<void(const QString& identifier, bool ascending)> onSort;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QList<Column> m_columns;
    const QList<ServerMFTicket>* m_rows;
};
