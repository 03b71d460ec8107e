#pragma once
// The ticket import file read into ticket lines, without a window: UTF-8
// text (a byte-order mark and the carriage return before each line feed
// removed), tab-separated cells, a header line naming the columns. Header
// cells are trimmed and matched without regard to letter case; when two
// cells name one field the later wins.
//
//   field                header names
//   shelf location       "location", "shelf location", "location id"   (required)
//   SKU                  "sku"                                         (required)
//   ASIN                 "asin"
//   ticket number        "ticket", "ticket#", "ticket number"          (required)
//   product name         "title", "name", "product name"
//   condition            "condition", "product condition"
//
// Each later line of at least 3 cells with a SKU and a ticket number is a
// ticket; cells are taken as they are (a column a line does not reach is "").
#include <QByteArray>
#include <QList>
#include <QString>

class TicketImportFile {
public:
    struct Line {
        QString locationid, sku, asin, ticket_number, productname, condition;
    };
    enum class Problem {
        None,
        NotUtf8,     // "The file is not a UTF-8 text file: %1"
        NoLocation,  // "'Shelf Location' column is not found"
        NoTicket,    // "'Ticket' column is not found"
        NoSku,       // "'SKU' column is not found"
    };
    struct Result {
        Problem problem = Problem::None;
        QList<Line> lines;
    };

    static Result read(const QByteArray& bytes);
    // The message of a problem ("" for None); `path` fills the UTF-8 one.
    static QString message(Problem problem, const QString& path);
};
