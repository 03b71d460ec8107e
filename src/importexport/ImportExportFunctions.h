#pragma once
#include "mftickets/ListImportReport.h"
#include "scanlist/OrvantaProduct.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ScanListObject;

// The one reader of list files: a tab-separated UTF-8 text whose first line
// names the columns and whose every further line is one product, as the
// program's list-file writers produce it. Columns are found by their exact
// names; fields are taken as they stand (no quoting, no trimming).
//
// The reader holds no state: make one for each use. importFile runs on any
// thread (its messages hop to the GUI thread by themselves);
// importFile_currentList works in the main store context and does its store
// work on the GUI thread.
class ImportExportFunctions {
public:
    // What a reading of a list file took and left (its summary included).
    using ImportReport = ListImportReport;

    // Column name -> position (0 for the first column); a later column of
    // the same name wins.
    using HeaderMap = QHash<QString, int>;

    // The records of the file's accepted lines, in file order (possibly
    // none). Nothing when the file cannot be read or lacks a required column
    // (the missing columns are then shown).
    // The reading of a sent list the program wrote: a line is refused (and
    // left out) when it lacks its SKU, product id or condition, or ends
    // before a column a row needs (SKU, product id, condition, quantity,
    // price), or when its quantity is not a whole number from 0 to the
    // largest count ("2.00" is 2; empty is 0).
    // A text that is not UTF-8 (a spreadsheet's Windows-1252 export) is read
    // in the encoding it is in. `report`, when given, says what was refused
    // and why.
    std::optional<QList<OrvantaProduct>> importFile(const QString& path, ImportReport* report = nullptr) const;
    // As importFile, for a list the seller imports: besides, a line is
    // refused when one of its prices does not read as a number.
    std::optional<QList<OrvantaProduct>> readListFile(const QString& path, ImportReport* report, bool strict) const;

    // Adds the records of the file to the stored scan list. arrangedRows are
    // the rows the main screen shows, or null: with the setting
    // "addexistingsku" on, a record whose product id and condition name match
    // one of them, and whose SKU is the row's or none, adds its quantity and
    // ticket numbers to that row instead of adding a row (the summary names
    // its values the row does not take); a record of another SKU is a row of
    // its own. A failed save is shown and takes the import back whole. New rows are numbered after the
    // highest stored row number, in file order. Ends with a summary: the rows
    // imported, the lines refused with their numbers and reasons, the
    // conditions taken as New, or why nothing was read.
    // Yes when records were read and the store was saved.
    bool importFile_currentList(const QString& path, const QList<ScanListObject*>* arrangedRows) const;

    // Yes when every required column is present; otherwise shows which are
    // missing and answers no.
    bool isImportFileCorrect(const HeaderMap& headers) const;

    // The record of one line of a list the seller imports (lineIndex: 1 for
    // the first line after the header), or nothing when the line is not
    // accepted (`refusal`, when given, then says why; it stays empty for a
    // blank line).
    std::optional<OrvantaProduct> processRow_headers_rowno(const QStringList& fields, const HeaderMap& headers,
                                                           qint64 lineIndex, QString* refusal = nullptr) const;

    // A list file's text: UTF-8 (a byte-order mark names UTF-16 or UTF-32),
    // else Windows-1252. `encoding` gets the name of the one used; nothing,
    // with `why` set, when the bytes are no text at all.
    static std::optional<QString> decodeListText(const QByteArray& bytes, QString* encoding, QString* why);

    // A 13-character identifier that is an ISBN-13 of the 978 or 290 range
    // becomes its ISBN-10 (any other 13-character text only loses its dashes
    // and blanks); 7, 8, 9 and 11 characters are padded with zeros in front
    // to 10 or 12. Applying it twice gives what applying it once gives.
    static QString FixBarcode(const QString& identifier);

    // The lines of a file's text: carriage returns before line feeds are
    // dropped and the text is split at line feeds, or at any line or
    // paragraph separator when it holds no line feed.
    static QStringList splitLines(const QString& text);
    // The header map of a header line.
    static HeaderMap headerMap(const QString& headerLine);
    // The condition number and name of a list file's condition field: a
    // condition number, or a condition name (New, UsedGood, ...). Anything
    // the program does not know is New, and the answer is then false.
    static bool readCondition(const QString& field, QString* number, QString* name);
};
