/*
 * Turns raw input into identifiers and tells which catalog types each can be looked up as.
 * identifiersInText() searches a pasted text for codes by pattern, while identifiersInFile() takes
 * the first column of a file without testing its form. Both answer unnormalised texts; normalize()
 * belongs between them and isProductCode() or catalogTypes(), which judge by length and
 * characters.
 */
#include "importids/IdentifierIntake.h"

#include "app/Utilities.h"
#include "importexport/ImportExportFunctions.h"

#include <QRegularExpression>
#include <QStringDecoder>

QString IdentifierIntake::matchPattern() {
    return QStringLiteral("B[0-9][0-9A-Z]{8}|[0-9]{9}(X|x|0-9])|[0-9]{8,}|[0-9]{10}?");
}

QString IdentifierIntake::normalize(const QString& identifier) {
    // The list files' rule: only a book's ISBN-13 becomes its ISBN-10, short
    // codes get their leading zeros.
    return ImportExportFunctions::FixBarcode(identifier);
}

bool IdentifierIntake::isProductCode(const QString& identifier) {
    // Tests the form alone; no check digit is calculated, so a mistyped digit still passes.
    static const QRegularExpression code(QStringLiteral("^(B[0-9A-Z]{9}|[0-9]{9}[0-9X]|[0-9]{8,14})$"));
    return code.match(identifier).hasMatch();
}

QStringList IdentifierIntake::catalogTypes(const QString& identifier) {
    // With this test first, whatever does not begin with "B" below is digits, with a possible "X"
    // as the tenth character, and its length alone decides.
    if (!isProductCode(identifier)) return {};
    if (identifier.startsWith(QLatin1Char('B'))) return {QStringLiteral("ASIN")};
    switch (identifier.size()) {
    case 10:
        return {QStringLiteral("ASIN"), QStringLiteral("ISBN")};
    case 12:
        return {QStringLiteral("UPC")};
    case 13:
        return {QStringLiteral("EAN"), QStringLiteral("JAN")};
    case 14:
        return {QStringLiteral("GTIN")};
    // Lengths 8, 9 and 11 end here: "12345678" is tried as all three types.
    default:
        return {QStringLiteral("UPC"), QStringLiteral("EAN"), QStringLiteral("GTIN")};
    }
}

const QStringList& IdentifierIntake::catalogTypeOrder() {
    // Each list in catalogTypes() follows this sequence; a type added there must be added here
    // too.
    static const QStringList order{QStringLiteral("ASIN"), QStringLiteral("ISBN"), QStringLiteral("UPC"),
                                   QStringLiteral("EAN"),  QStringLiteral("JAN"),  QStringLiteral("GTIN")};
    return order;
}

QStringList IdentifierIntake::identifiersInText(const QString& text) {
    QString cleaned = text;
    // Codes are often written with separators: "978-0-306-40615-7" becomes the single run
    // "9780306406157".
    cleaned.remove(QLatin1Char('_'));
    cleaned.remove(QLatin1Char('.'));
    cleaned.remove(QLatin1Char('-'));
    static const QRegularExpression pattern(matchPattern());
    QStringList out;
    auto it = pattern.globalMatch(cleaned);
    while (it.hasNext()) {
        QString code = it.next().captured(0);
        // Blanks and tabs only: the matches never hold them, but the rule stands.
        while (!code.isEmpty() && (code.front() == QLatin1Char(' ') || code.front() == QLatin1Char('\t'))) code.remove(0, 1);
        while (!code.isEmpty() && (code.back() == QLatin1Char(' ') || code.back() == QLatin1Char('\t'))) code.chop(1);
        if (code.isEmpty()) continue;
        // isProductCode() accepts only the capital, so "030640615x" becomes "030640615X".
        if (code.size() == 10 && code.back() == QLatin1Char('x')) code.back() = QLatin1Char('X');
        out.append(code);
    }
    return out;
}

IdentifierIntake::FileResult IdentifierIntake::identifiersInFile(const QByteArray& bytes, bool hasHeader) {
    FileResult result;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Kept as a QString, not auto: decode() returns a lazy object, and hasError() means something
    // only after the conversion has run. Stateless makes a sequence cut off at the end count as an
    // error too.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.isUtf8 = false;
        return result;
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() == 1) {
        // No line feed at all: lines end at carriage returns.
        lines = text.split(QLatin1Char('\r'));
    } else {
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        }
    }
    for (qsizetype i = hasHeader ? 1 : 0; i < lines.size(); ++i) {
        const QString field = Utilities::NormalizeString(lines[i].section(QLatin1Char('\t'), 0, 0));
        if (field.isEmpty()) continue;
        result.identifiers.append(field);
        result.lineNumbers.append(i + 1);
    }
    return result;
}

QString IdentifierIntake::notUtf8Message(const QString& path) {
    return QStringLiteral("The file is not a UTF-8 text file: %1").arg(path);
}
