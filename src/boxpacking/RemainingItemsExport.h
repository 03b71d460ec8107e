#pragma once
// The remaining-items list as a tab-separated text file: the header line,
// then for every product row a line break followed by pack group, SKU,
// FNSKU, ASIN, condition and title, each followed by a tab, and the planned,
// scanned and remaining units, each followed by a tab. No line break at the
// end. Tabs, carriage returns and line feeds are removed from every text.
// ISO Latin-1 on the marketplaces AMAZON.FR, .DE, .ES, .IT and .NL, else UTF-8.
#include "boxpacking/records/ShipmentItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class RemainingItemsExport {
public:
    RemainingItemsExport() = delete;

    static QString text(const QList<ShipmentItemPtr>& rows);
    // Nothing when the marketplace writes Latin-1 and a text holds a
    // character Latin-1 does not have.
    static std::optional<QByteArray> encode(const QString& text, const QString& marketplaceName);
    // Writes the file in full or not at all (a temporary file takes the
    // target's place); false with the reason otherwise.
    static bool write(const QString& path, const QList<ShipmentItemPtr>& rows, const QString& marketplaceName,
                      QString* errorDescription);
};
