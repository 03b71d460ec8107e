#pragma once
// How identifiers enter the Import IDs window, without a window: the
// normalisation of one identifier, the codes found in a pasted text and the
// first column of an identifier file. Pure; any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IdentifierIntake {
public:
    IdentifierIntake() = delete;

    // The pattern the pasted text is searched with. Its alternatives, tried
    // in this order at each position: an ASIN ("B", a digit, eight digits
    // or capitals: "B0C..." as well as "B00..."); nine digits and a check
    // "X" (a lower-case "x" counts as "X"); any run of eight or more digits,
    // taken whole.
    static QString matchPattern();

    // One identifier normalised: a 13-character text loses its dashes and
    // blanks and, when it is then 13 digits beginning with "978" or "290",
    // becomes its ISBN-10 (an EAN, or an ISBN-13 beginning with "979",
    // stays whole); then 7, 8, 9 and 11 characters are padded with zeros in
    // front to 10, 10, 10 and 12. Other lengths stay. Applying it twice
    // gives what applying it once gives.
    static QString normalize(const QString& identifier);

    // Whether a normalised identifier has the form of a product code the
    // catalog can be searched for: an ASIN ("B" and nine digits or
    // capitals), an ISBN-10 (nine digits and a check digit or "X"), or a
    // UPC, EAN or GTIN (eight to fourteen digits). Anything else is never
    // looked up: the catalog has no identifier of its form.
    static bool isProductCode(const QString& identifier);

    // The catalog identifier types a normalised product code is looked up
    // as, in the order they are tried: "B" and nine more characters an
    // ASIN; nine digits and a check digit or "X" an ASIN (a book's ASIN is
    // its ISBN-10), then an ISBN; twelve digits a UPC; thirteen an EAN, then
    // a JAN; fourteen a GTIN; other runs of digits a UPC, an EAN or a GTIN.
    // Empty for anything that is no product code.
    static QStringList catalogTypes(const QString& identifier);
    // Every type catalogTypes answers, in the order the lookup tries them.
    static const QStringList& catalogTypeOrder();

    // The codes of a pasted text, in text order, before normalisation: "_",
    // "." and "-" removed, then every match of the pattern, without overlap,
    // trimmed of blanks and tabs; a trailing lower-case "x" is written "X".
    static QStringList identifiersInText(const QString& text);

    // What an identifier file gives.
    struct FileResult {
        bool isUtf8 = true;  // false: nothing was read
        QStringList identifiers;  // the cleaned first field of each line, before normalisation
        QList<qint64> lineNumbers;  // the file's line of each identifier (1 for the first line)
    };
    // The first tab-separated field of every line (the first line skipped
    // when `hasHeader`), cleaned of line feeds and tabs and trimmed; empty
    // fields skipped. The bytes are UTF-8 (ASCII included); a leading
    // byte-order mark goes, lines end at line feeds (a carriage return before
    // one goes with it) or, in a file without any line feed, at carriage
    // returns.
    static FileResult identifiersInFile(const QByteArray& bytes, bool hasHeader);
    // "The file is not a UTF-8 text file: <path>"
    static QString notUtf8Message(const QString& path);
};
