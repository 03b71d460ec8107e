/*
 * Shows a ticket list that belongs to the window, reading it through a pointer, so the list must
 * outlive the model and reload() must follow a change to it. Cell text goes from the column's
 * identifier through displayField to field, which differ only for the time column. A header click
 * does not sort here: it calls onSort, and the static sortRows is there to order a list by the
 * same identifiers.
 */
#include "mfwarehouse/ServerTicketTableModel.h"

#include "mfwarehouse/WarehouseText.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // An unknown identifier gives equal texts for all tickets, so sorting by it leaves the order
    // unchanged.
    return QString();
}

QString ServerTicketTableModel::displayField(const ServerMFTicket& t, const QString& id, const QString& datePattern) {
    if (id == QLatin1String("generated_date")) return WarehouseText::displayTime(field(t, id), datePattern);
    return field(t, id);
}

void ServerTicketTableModel::sortRows(QList<ServerMFTicket>& rows, const QString& id, bool ascending) {
    if (id == QLatin1String("generated_date")) {
        // Each time read once: the instant, never the text.
        std::vector<std::pair<qint64, qsizetype>> keys;
        keys.reserve(size_t(rows.size()));
        // Key and position travel together, so the costly time reading happens once per ticket and
        // not at each comparison.
        for (qsizetype i = 0; i < rows.size(); ++i) keys.emplace_back(WarehouseText::sortKey(field(rows[i], id)), i);
        std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
            // Compares the instants alone. Descending uses > and not a reversal of the ascending
            // result, which would also turn round the tickets with equal times.
            return ascending ? a.first < b.first : a.first > b.first;
        });
        QList<ServerMFTicket> sorted;
        sorted.reserve(rows.size());
        // Each position occurs once in the keys, so no ticket is moved from twice; the emptied
        // list is replaced right after.
        for (const auto& key : keys) sorted.append(std::move(rows[key.second]));
        rows = std::move(sorted);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const ServerMFTicket& a, const ServerMFTicket& b) {
        // compare() gives a negative, zero or positive number; zero is false in both directions,
        // which leaves ties to the stable sort.
        const int c = field(a, id).compare(field(b, id), Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
}

void ServerTicketTableModel::reload() {
    beginResetModel();
    endResetModel();
}

QString ServerTicketTableModel::identifierOf(int column) const {
    // A column out of range gives "", which field() answers with an empty text.
    return column >= 0 && column < m_columns.size() ? m_columns[column].identifier : QString();
}

int ServerTicketTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows->size());
}

int ServerTicketTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ServerTicketTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the list as it is now, since the window may have shortened it
    // before calling reload().
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows->size()) return {};
    return displayField(m_rows->at(index.row()), identifierOf(index.column()), m_datePattern);
}

QVariant ServerTicketTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size()) return {};
    return m_columns[section].title;
}

void ServerTicketTableModel::sort(int column, Qt::SortOrder order) {
    // Calling an empty std::function would throw, so without a handler the click does nothing.
    // Column -1, Qt's "no sorting", reaches the handler as the identifier "".
    if (onSort) onSort(identifierOf(column), order == Qt::AscendingOrder);
}
