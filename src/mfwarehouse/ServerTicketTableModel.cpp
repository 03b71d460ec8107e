#include "mfwarehouse/ServerTicketTableModel.h"

#include <algorithm>

ServerTicketTableModel::ServerTicketTableModel(QList<Column> columns, const QList<ServerMFTicket>* rows,
                                               QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_rows(rows) {}

QString ServerTicketTableModel::field(const ServerMFTicket& t, const QString& id) {
    auto of = [](const std::optional<QString>& v) { return v.value_or(QString()); };
    if (id == QLatin1String("ticket_number")) return of(t.ticket_number);
    if (id == QLatin1String("sku")) return of(t.sku);
    if (id == QLatin1String("condition")) return of(t.condition);
    if (id == QLatin1String("productname")) return of(t.productname);
    if (id == QLatin1String("asin")) return of(t.asin);
    if (id == QLatin1String("generated_date")) return of(t.generated_date);
    if (id == QLatin1String("locationid")) return of(t.locationid);
    return QString();
}

void ServerTicketTableModel::sortRows(QList<ServerMFTicket>& rows, const QString& id, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const ServerMFTicket& a, const ServerMFTicket& b) {
        const int c = field(a, id).compare(field(b, id), Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
}

void ServerTicketTableModel::reload() {
    beginResetModel();
    endResetModel();
}

QString ServerTicketTableModel::identifierOf(int column) const {
    return column >= 0 && column < m_columns.size() ? m_columns[column].identifier : QString();
}

int ServerTicketTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows->size());
}

int ServerTicketTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ServerTicketTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows->size()) return {};
    return field(m_rows->at(index.row()), identifierOf(index.column()));
}

QVariant ServerTicketTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size()) return {};
    return m_columns[section].title;
}

void ServerTicketTableModel::sort(int column, Qt::SortOrder order) {
    if (onSort) onSort(identifierOf(column), order == Qt::AscendingOrder);
}
