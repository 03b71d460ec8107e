#pragma once
#include "scanlist/OrvantaProduct.h"

#include <QList>
#include <QString>
#include <QStringList>

// The files a sent feed's products are exported to, built from the records
// read back from the feed's list file. Widget-free; the export window hands
// each text to a writer.
//
// Listing file: the list-file layout of the program (the 27 column names of
// ListFileWriter), one line per record after a line feed, the condition
// written by name (New, UsedGood, ...), the weight with two decimals; no
// line feed after the last line. Every text field is cleaned of tabs and
// line breaks, so the file reads back through the list-file reader as the
// same records.
//
// Send-to-Amazon manifest: the two default owners, an empty line, the
// optional-columns line, the column line, then "SKU<tab>units" per record;
// always UTF-8.
class SentFeedFiles {
public:
    SentFeedFiles() = delete;

    // The part of a batch id that names the files: up to its first "-", the
    // whole id when it has none.
    static QString batchPart(const QString& batchId);
    // "listing_<part>.txt", "tracking_<part>.txt", "SendToAmazon_<part>.txt".
    static QString listingFileName(const QString& batchId);
    static QString trackingFileName(const QString& batchId);
    static QString manifestFileName(const QString& batchId);

    // The 27 fields of one record's line; lineNumber is its running number.
    static QStringList listingFields(const OrvantaProduct& product, qint64 lineNumber);
    static QString listingFileText(const QList<OrvantaProduct>& products);

    // A quantity text read as a count (CountText); 0 when it is none.
    static quint64 unitCount(const QString& quantity);
    static QString manifestText(const QList<OrvantaProduct>& products, const QString& prepOwner,
                                const QString& labelingOwner);
};
