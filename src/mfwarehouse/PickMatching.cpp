/*
 * Makes one pass over the tickets and one over the rows, working on indexes so that bindings and
 * texts land in the caller's own lists. The order of the steps carries the result: bound tickets
 * must lower remainquantity before free ones are dealt out, or a unit would be covered twice. Rows
 * are expected fresh, with remainquantity at the full quantity and empty texts, because match
 * appends to and counts down from what it finds.
 */
#include "mfwarehouse/PickMatching.h"

#include "mfwarehouse/WarehouseText.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <limits>
#include <numeric>
#include <vector>

namespace {

void appendPart(QString& text, const QString& value, const QLatin1String separator) {
    if (text.isEmpty()) {
        text = value;
    } else {
        text += separator;
        text += value;
    }
}

}  // namespace

void PickMatching::match(QList<PickModel>& rows, QList<ServerMFTicket>& tickets) {
    // 1. Oldest first; the undated after the dated, each group in the given order.
    std::vector<qint64> when(size_t(tickets.size()));
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        const std::optional<QDateTime> date = WarehouseText::parseTime(tickets[i].generated_date.value_or(QString()));
        // The largest possible key puts a date that does not read behind the real ones.
        when[size_t(i)] = date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    }
    std::vector<qsizetype> order(size_t(tickets.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return when[size_t(a)] < when[size_t(b)]; });

    QHash<QString, qsizetype> rowOfLine;
    rowOfLine.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Should two rows share a line id, the first one receives the bound tickets.
        if (!rowOfLine.contains(rows[r].orderitemid)) rowOfLine.insert(rows[r].orderitemid, r);
    }

    // 2. Bound tickets first; the free ones queue per SKU, oldest first.
    QHash<QString, std::deque<qsizetype>> freeBySku;
    for (const qsizetype t : order) {
        ServerMFTicket& ticket = tickets[t];
        if (!ticket.isasigned()) {
            freeBySku[ticket.sku.value_or(QString())].push_back(t);
            continue;
        }
        // The dereference relies on isasigned() being true only when orderitemid is set.
        const auto found = rowOfLine.constFind(*ticket.orderitemid);
        if (found == rowOfLine.constEnd()) continue;
        PickModel& row = rows[*found];
        row.isselected = true;
        appendPart(row.ticket_number, ticket.ticket_number.value_or(QString()), QLatin1String(","));
        appendPart(row.locations, ticket.locationid.value_or(QString()), QLatin1String(","));
        // Stops at 0 when more tickets are bound than units ordered: quantity 1 with two bound
        // tickets lists both numbers and leaves nothing to cover.
        row.remainquantity = std::max<qint64>(0, row.remainquantity - 1);
    }

    // 3. Free tickets for the units left, row by row.
    for (PickModel& row : rows) {
        // Quantity 3 with bound ticket A and one free ticket B arrives here with 2 units left: the
        // first makes the text "A, B", the second "A, B, X", and remainquantity ends as 1.
        if (row.remainquantity <= 0) continue;
        auto queue = freeBySku.find(row.sku);
        qint64 uncovered = 0;
        for (qint64 unit = 0; unit < row.remainquantity; ++unit) {
            row.isselected = true;
            if (queue != freeBySku.end() && !queue->empty()) {
                ServerMFTicket& ticket = tickets[queue->front()];
                queue->pop_front();
                ticket.orderitemid = row.orderitemid;
                appendPart(row.ticket_number, ticket.ticket_number.value_or(QString()), QLatin1String(", "));
                appendPart(row.locations, ticket.locationid.value_or(QString()), QLatin1String(", "));
            } else {
                ++uncovered;
                // The queues only shrink here, so the marks follow the real numbers. A row that
                // got no ticket keeps an empty text.
                if (!row.ticket_number.isEmpty()) row.ticket_number += QStringLiteral(", X");
            }
        }
        // Written after the loop because the loop counts up to the old value.
        row.remainquantity = uncovered;
    }
}
