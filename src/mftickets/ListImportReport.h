#pragma once
// What a reading of a list file into the scan list took and left, and the
// summary the seller is shown of it. The list import and the failed items
// taken back from a sent list bring lines into rows by the same rule (their
// ticket numbers through TicketNumbersHeld::Holders) and tell it alike.
#include <QList>
#include <QString>

// The lines refused (their line numbers in the file, the header being line
// 1, and why), the lines whose condition the program does not know (taken as
// New), the encoding the text was read in, and, when nothing could be read,
// why.
struct ListImportReport {
    struct Line {
        qint64 number = 0;
        QString text;  // the reason, or the condition field as the file gives it
    };
    QList<Line> refused;
    QList<Line> unknownConditions;
    // Lines added to a row already in the list whose own price, cost or
    // note differs from the row's, which keeps its own.
    QList<Line> mergedWithValuesNotTaken;
    QString encoding;     // "UTF-8", "UTF-16", "Windows-1252", ...
    QString nothingRead;  // why no line could be read (empty when lines were read)

    // The summary of the lines of `fileName` brought in: `newRows` rows made
    // and `addedToRows` lines added to rows already in the list.
    QString summary(const QString& fileName, qint64 newRows, qint64 addedToRows) const;
};
