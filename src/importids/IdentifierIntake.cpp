#include "importids/IdentifierIntake.h"

#include "app/Utilities.h"

#include <QRegularExpression>
#include <QStringDecoder>

QString IdentifierIntake::matchPattern() {
    return QStringLiteral("B[0-9]{2}[0-9A-Z]{7}|[0-9]{9}(X|x|0-9])|[0-9]{8,}|[0-9]{10}?");
}

namespace {

bool isAllDigitText(const QString& text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return !text.isEmpty();
}

}  // namespace

QString IdentifierIntake::normalize(const QString& identifier) {
    QString code = identifier;
    if (code.size() == 13) {
        code.remove(QLatin1Char('-'));
        code.remove(QLatin1Char(' '));
        // Only a book's ISBN-13 becomes its ISBN-10, as the scan road does.
        if (code.size() == 13 && isAllDigitText(code) &&
            (code.startsWith(QLatin1String("978")) || code.startsWith(QLatin1String("290")))) {
            code = Utilities::isbn13to10(code);
        }
    }
    switch (code.size()) {
        case 7: return QStringLiteral("000") + code;
        case 8: return QStringLiteral("00") + code;
        case 9:
        case 11: return QStringLiteral("0") + code;
        default: return code;
    }
}

QStringList IdentifierIntake::identifiersInText(const QString& text) {
    QString cleaned = text;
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
        if (code.size() == 10 && code.back() == QLatin1Char('x')) code.back() = QLatin1Char('X');
        out.append(code);
    }
    return out;
}

IdentifierIntake::FileResult IdentifierIntake::identifiersInFile(const QByteArray& bytes, bool hasHeader) {
    FileResult result;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
        if (!field.isEmpty()) result.identifiers.append(field);
    }
    return result;
}

QString IdentifierIntake::notUtf8Message(const QString& path) {
    return QStringLiteral("The file is not a UTF-8 text file: %1").arg(path);
}
