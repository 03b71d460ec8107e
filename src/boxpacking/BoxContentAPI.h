#pragma once
// The maker's box-content service: the spreadsheet the marketplace offers for
// a pack group goes to the maker's server together with the pack group's
// scanned lines and comes back filled, ready to upload.
//
//   POST <maker base address>/BoxContent/FillBoxContent
//   body  {"based64data": "<the .xlsx in Base64, 64-character lines joined by CR LF>",
//          "items": [{"sku": "...", "qty": 3, "box": 1}, ...]}   one entry per line, never merged
//   200   {"status": "", "based64data": "<the filled .xlsx in Base64>"}
//
// Headers: api_key, Accept, Content-Type and Content-Length alone; 300 s; no
// retry. The log gets the status and the reply's size, never the spreadsheet
// or the key. A BoxContentAPI holds no state: make one per use.
#include "boxpacking/records/ShipmentItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct BoxContentData {
    QString sku;
    qint64 qty = 0;
    qint64 box = 0;
};

struct BoxContentModel {
    QString based64data;
    QList<BoxContentData> items;

    QByteArray toJsonText() const;
};

// `status` is empty on success; otherwise the text the seller is shown
// (also the client's own failure texts, with `based64data` empty).
struct BoxContentResult {
    QString status;
    QString based64data;

    // Both keys must be texts; nothing when the body is anything else.
    static std::optional<BoxContentResult> fromJson(const QByteArray& body);
};

class BoxContentAPI {
public:
    static constexpr const char* kPath = "/BoxContent/FillBoxContent";

    // Reads the file, sends it with one entry per line (SKU, units, box) and
    // answers what came back: the reply on a 200 that reads; otherwise a
    // result whose status says what failed: the file that cannot be read,
    // the maker's server that is not configured (nothing sent), the system's
    // transport text, "RETRY" for 429, the error text of another status
    // (202 included), or the unreadable-reply text for a 200 that does not
    // read as a result.
    BoxContentResult FillBoxContent_items(const QString& path, const QList<ShipmentItemPtr>& items) const;

    // The bytes of a successful result's spreadsheet; nothing when the text
    // is empty or is not Base64.
    static std::optional<QByteArray> decodeSpreadsheet(const QString& based64data);
};
