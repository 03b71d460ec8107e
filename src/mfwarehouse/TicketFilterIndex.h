#pragma once
// The inventory map's filter and export over its tickets, without a
// window. The searchable columns of every ticket are folded once (letter
// case and accents) when the list is set, so a keystroke in the filter
// compares ready texts.
#include "mftickets/MFTicketModels.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class TicketFilterIndex {
public:
    // Every column of the map's table but the date.
    static const QStringList& filterColumns();

    void reset(const QList<ServerMFTicket>& tickets);
    // The indexes of the tickets some filter column of which contains
    // `text` (trimmed; empty: every ticket), in list order.
    QList<int> filter(const QString& text) const;

    // The export file: "Location\tTicket\tASIN\tSKU\tCondition\tGenerate
    // Date\tProduct Name", then per ticket a line feed and seven fields each
    // followed by a tab (the time written with `datePattern`); no line feed
    // at the end; UTF-8.
    static QByteArray exportText(const QList<ServerMFTicket>& tickets, const QString& datePattern);

private:
    QList<QStringList> m_folded;
};
