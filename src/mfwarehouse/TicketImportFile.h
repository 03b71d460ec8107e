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
// Every later line is counted (the empty piece after a closing line break
// is no line), and each one that is no ticket is named with its reason: an
// empty line, fewer than 3 cells, no ticket number, no SKU, or a ticket
// number an earlier line of the file has already.
#include <QByteArray>
#include <QList>
#include <QString>

class TicketImportFile {
public:
    struct Line {
        QString locationid, sku, asin, ticket_number, productname, condition;
        qint64 lineNumber = 0;  // in the file, the header being line 1
    };
    // A line left out, and why.
    struct Skipped {
        qint64 lineNumber = 0;
        QString reason;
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
        qint64 linesRead = 0;  // the lines after the header
        QList<Skipped> skipped;
    };

    static Result read(const QByteArray& bytes);
    // The message of a problem ("" for None); `path` fills the UTF-8 one.
    static QString message(Problem problem, const QString& path);
};
