/*
 * Filters and exports lists of server tickets. The reset step turns the list into folded texts,
 * and the filter step folds the typed text the same way and answers positions in that list, so the
 * two must be kept in step. The export uses none of this stored state.
 */
#include "mfwarehouse/TicketFilterIndex.h"

#include "mfwarehouse/ServerTicketTableModel.h"
#include "mfwarehouse/WarehouseText.h"

const QStringList& TicketFilterIndex::filterColumns() {
    static const QStringList columns = {QStringLiteral("ticket_number"), QStringLiteral("sku"),
                                        QStringLiteral("condition"),     QStringLiteral("productname"),
                                        QStringLiteral("asin"),          QStringLiteral("locationid")};
    return columns;
}

void TicketFilterIndex::reset(const QList<ServerMFTicket>& tickets) {
    m_folded.clear();
    m_folded.reserve(tickets.size());
    for (const ServerMFTicket& t : tickets) {
        QStringList texts;
        texts.reserve(filterColumns().size());
        for (const QString& column : filterColumns()) {
            texts.append(WarehouseText::folded(ServerTicketTableModel::field(t, column)));
        }
        // Entry i belongs to ticket i. The filter answers these positions, so a changed ticket
        // list needs another reset before its results can be used.
        m_folded.append(std::move(texts));
    }
}

QList<int> TicketFilterIndex::filter(const QString& text) const {
    QList<int> kept;
    const QString needle = WarehouseText::folded(text.trimmed());
    kept.reserve(m_folded.size());
    for (int i = 0; i < m_folded.size(); ++i) {
        // Both sides are folded, so a plain substring test is enough. Text of only blanks trims to
        // an empty needle and keeps every row.
        if (needle.isEmpty() || WarehouseText::anyContains(m_folded[i], needle)) kept.append(i);
    }
    return kept;
}

QByteArray TicketFilterIndex::exportText(const QList<ServerMFTicket>& tickets, const QString& datePattern) {
    QString text = QStringLiteral("Location\tTicket\tASIN\tSKU\tCondition\tGenerate Date\tProduct Name");
    for (const ServerMFTicket& t : tickets) {
        text += QLatin1Char('\n');
        for (const char* column : {"locationid", "ticket_number", "asin", "sku", "condition", "generated_date",
                                   "productname"}) {
            text += ServerTicketTableModel::displayField(t, QString::fromLatin1(column), datePattern);
            text += QLatin1Char('\t');
        }
    }
    return text.toUtf8();
}
