#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class ScanListObject;

// The two tab-separated formats that leave the main screen, byte for byte.
//
// List file: the header line of 27 column names, then for every row not
// marked discarded a line feed and the row's 27 fields; no line end after
// the last line, no carriage returns, no byte-order mark, UTF-8. The header
// names are the contract with every reader (the importer finds columns by
// name).
//
// Send-to-Amazon manifest: the default owners, an empty line, the
// optional-columns row, the column row and one "SKU<tab>quantity" line per
// row (discarded ones included); every line ends in a line feed. Latin-1 on
// the French, German, Spanish, Italian and Dutch marketplaces, UTF-8 on all
// others.
//
// Tab, carriage return and line feed are removed from every field written,
// so a value can never shift a column or start a line.
class ListFileWriter {
public:
    static const QString& listFileHeader();
    // Lines 4 and 5 of the manifest, each with its line feed.
    static const QString& manifestOptionalLine();
    static const QString& manifestColumnsLine();

    // A field's text with every line feed, tab and carriage return removed;
    // the empty text for a null or empty one.
    static QString cleanString(const QString& text);

    // The text of the list file of the rows, in the order given;
    // rowLines gets the number of row lines written.
    static QString listFileText(const QList<ScanListObject*>& rows, qint64* rowLines = nullptr);
    // The 27 fields of one row line; lineNumber is its running number.
    static QStringList listFileFields(const ScanListObject& row, qint64 lineNumber);

    // The text of the manifest of every row, in the order given.
    static QString manifestText(const QList<ScanListObject*>& rows, const QString& prepOwner,
                                const QString& labelingOwner);
    // Yes for the marketplace names whose manifest is written in Latin-1.
    static bool isLatin1Marketplace(const QString& marketplaceName);
    // The manifest's bytes for the marketplace; none when the text holds a
    // character that Latin-1 cannot represent.
    static std::optional<QByteArray> encodeManifest(const QString& text, const QString& marketplaceName);

    // "sent-x.txt" with 12 row lines gives "sent-x_12.txt": every ".txt" of
    // the name becomes "_<rowLines>.txt".
    static QString numberedFileName(const QString& name, qint64 rowLines);
    // Where a list file or manifest goes: the path itself, or the name's
    // last component in the program's data folder.
    static QString placeFile(const QString& name, bool isFullPath);

    // Writes the bytes in place of the file through a temporary file that
    // then takes the target's place; nothing partial is ever left. On
    // failure the description says why.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* errorDescription);
};
