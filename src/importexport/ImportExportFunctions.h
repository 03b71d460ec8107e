#pragma once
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
    // Column name -> position (0 for the first column); a later column of
    // the same name wins.
    using HeaderMap = QHash<QString, int>;

    // The records of the file's accepted lines, in file order (possibly
    // none). Nothing when the file cannot be read or lacks a required column
    // (the missing columns are then shown).
    std::optional<QList<OrvantaProduct>> importFile(const QString& path) const;

    // Adds the records of the file to the stored scan list. arrangedRows are
    // the rows the main screen shows, or null: with the setting
    // "addexistingsku" on, a record whose product id and condition name match
    // one of them adds 1 to that row's quantity instead of adding a row. New
    // rows are numbered after the highest stored row number, in file order.
    // Yes when records were read and the store was saved.
    bool importFile_currentList(const QString& path, const QList<ScanListObject*>* arrangedRows) const;

    // Yes when every required column is present; otherwise shows which are
    // missing and answers no.
    bool isImportFileCorrect(const HeaderMap& headers) const;

    // The record of one line (lineIndex: 1 for the first line after the
    // header), or nothing when the line is not accepted.
    std::optional<OrvantaProduct> processRow_headers_rowno(const QStringList& fields, const HeaderMap& headers,
                                                           qint64 lineIndex) const;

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
    // the program does not know is New.
    static void readCondition(const QString& field, QString* number, QString* name);
};
