/*
 * Turns the bytes of a tab-separated ticket list into ticket lines, or into one problem that stops
 * the whole read. The bytes are decoded and cut into lines first, then the header decides which
 * cell position feeds each field, and the later lines are read through that mapping. A bad line
 * does not stop the read: it is recorded with its number and reason, so the lines taken and the
 * lines skipped add up to the lines read.
 */
#include "mfwarehouse/TicketImportFile.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace {

// These values index both the header names and the column positions, so their order must match the
// name lists in fieldOfHeader. kFieldCount stays last because it sizes both arrays.
enum Field { kLocation, kSku, kAsin, kTicket, kName, kCondition, kFieldCount };

int fieldOfHeader(const QString& cell) {
    static const std::array<QStringList, kFieldCount> names = {
        QStringList{QStringLiteral("location"), QStringLiteral("shelf location"), QStringLiteral("location id")},
        QStringList{QStringLiteral("sku")},
        QStringList{QStringLiteral("asin")},
        QStringList{QStringLiteral("ticket"), QStringLiteral("ticket#"), QStringLiteral("ticket number")},
        QStringList{QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("product name")},
        QStringList{QStringLiteral("condition"), QStringLiteral("product condition")}};
    for (int f = 0; f < kFieldCount; ++f) {
        for (const QString& name : names[size_t(f)]) {
            if (cell.compare(name, Qt::CaseInsensitive) == 0) return f;
        }
    }
    return -1;
}

}  // namespace

TicketImportFile::Result TicketImportFile::read(const QByteArray& bytes) {
    Result result;
    // Stateless makes a multi-byte character cut off at the end of the data count as an error
    // instead of being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.problem = Problem::NotUtf8;
        return result;
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }

    std::array<int, kFieldCount> column;
    column.fill(-1);
    // Splitting empty text still gives one empty piece, so first() is valid for an empty file,
    // which then ends as NoLocation.
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    for (int i = 0; i < header.size(); ++i) {
        const QString cell = header[i].trimmed();
        if (cell.isEmpty()) continue;
        const int field = fieldOfHeader(cell);
        if (field >= 0) column[size_t(field)] = i;
    }
    if (column[kLocation] < 0) {
        result.problem = Problem::NoLocation;
        return result;
    }
    if (column[kTicket] < 0) {
        result.problem = Problem::NoTicket;
        return result;
    }
    if (column[kSku] < 0) {
        result.problem = Problem::NoSku;
        return result;
    }
    // The piece after a closing line break is no line of the file.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    QHash<QString, qint64> firstLineOf;  // ticket number -> the line that gave it
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const qint64 lineNumber = qint64(l) + 1;
        ++result.linesRead;
        const auto skip = [&](const QString& reason) { result.skipped.append({lineNumber, reason}); };
        if (lines[l].trimmed().isEmpty()) {
            skip(QStringLiteral("the line is empty"));
            continue;
        }
        const QStringList cells = lines[l].split(QLatin1Char('\t'));
        if (cells.size() < 3) {
            skip(QStringLiteral("fewer than 3 cells"));
            continue;
        }
        // A field without a header column, or one past the end of a short line, reads as empty.
        // With SKU in the fourth column, a line of three cells passes the count above and is then
        // skipped for having no SKU.
        auto cell = [&](Field f) { return column[size_t(f)] >= 0 ? cells.value(column[size_t(f)]) : QString(); };
        Line line{cell(kLocation), cell(kSku), cell(kAsin), cell(kTicket), cell(kName), cell(kCondition), lineNumber};
        if (line.ticket_number.isEmpty()) {
            skip(QStringLiteral("no ticket number"));
            continue;
        }
        if (line.sku.isEmpty()) {
            skip(QStringLiteral("no SKU"));
            continue;
        }
        // Numbers are compared exactly, with letter case and blanks kept. Only accepted lines are
        // entered, so a line skipped for its missing SKU does not block a later complete line with
        // the same number. An empty location is no reason to skip.
        const auto earlier = firstLineOf.constFind(line.ticket_number);
        if (earlier != firstLineOf.cend()) {
            skip(QStringLiteral("the ticket number %1 is on line %2 already").arg(line.ticket_number).arg(*earlier));
            continue;
        }
        firstLineOf.insert(line.ticket_number, lineNumber);
        result.lines.append(std::move(line));
    }
    return result;
}

QString TicketImportFile::message(Problem problem, const QString& path) {
    switch (problem) {
        case Problem::None:
            return QString();
        case Problem::NotUtf8:
            return QStringLiteral("The file is not a UTF-8 text file: %1").arg(path);
        case Problem::NoLocation:
            return QStringLiteral("'Shelf Location' column is not found");
        case Problem::NoTicket:
            return QStringLiteral("'Ticket' column is not found");
        case Problem::NoSku:
            return QStringLiteral("'SKU' column is not found");
    }
    return QString();
}
