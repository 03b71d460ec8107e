/*
 * Builds the text of an import summary line by line: first the outcome, then a note on the
 * encoding, then a section for each list in the report that has entries.
 */
#include "mftickets/ListImportReport.h"

#include <QStringList>

QString ListImportReport::summary(const QString& fileName, qint64 newRows, qint64 addedToRows) const {
    QStringList lines;
    if (!nothingRead.isEmpty()) {
        // Both values go in with one call, so a %2 inside the file name is not taken for a place
        // to fill.
        lines << QStringLiteral("Nothing was imported from %1: %2.").arg(fileName, nothingRead);
    } else {
        lines << QStringLiteral("Rows imported from %1: %2 (%3 new, %4 added to rows already in the list).")
                     .arg(fileName)
                     .arg(newRows + addedToRows)
                     .arg(newRows)
                     .arg(addedToRows);
    }
    if (encoding == QLatin1String("Windows-1252")) {
        lines << QStringLiteral("The file is not UTF-8 text: it was read as Windows-1252.");
    }
    if (!refused.isEmpty()) {
        // The empty string puts a blank line before the section.
        lines << QString() << QStringLiteral("Lines refused: %1").arg(refused.size());
        // The number is filled in first, so a place marker inside the text is left as it is.
        for (const Line& line : refused) lines << QStringLiteral("Line %1: %2").arg(line.number).arg(line.text);
    }
    if (!mergedWithValuesNotTaken.isEmpty()) {
        lines << QString()
              << QStringLiteral("Lines added to rows already in the list whose own values were not taken: %1")
                     .arg(mergedWithValuesNotTaken.size());
        for (const Line& line : mergedWithValuesNotTaken) {
            lines << QStringLiteral("Line %1: %2").arg(line.number).arg(line.text);
        }
    }
    if (!unknownConditions.isEmpty()) {
        lines << QString() << QStringLiteral("Conditions not known, imported as New: %1").arg(unknownConditions.size());
        for (const Line& line : unknownConditions) {
            lines << QStringLiteral("Line %1: \u201C%2\u201D").arg(line.number).arg(line.text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}
