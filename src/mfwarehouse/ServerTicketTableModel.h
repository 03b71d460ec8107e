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

    // A ticket's field named by a column identifier; "" for any other. The
    // time "generated_date" as the ticket server wrote it.
    static QString field(const ServerMFTicket& ticket, const QString& identifier);
    // The same as the table shows it: the time in the computer's time zone
    // written with `datePattern` ("" when it does not read).
    static QString displayField(const ServerMFTicket& ticket, const QString& identifier, const QString& datePattern);
    // Sorts `rows` in place by one column: "generated_date" by the instant
    // (times that do not read first), the rest as text without letter case;
    // ties keep their order.
    static void sortRows(QList<ServerMFTicket>& rows, const QString& identifier, bool ascending);

    // The pattern the time column is shown with.
    void setDatePattern(const QString& pattern) { m_datePattern = pattern; }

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
    QString m_datePattern;
};
