/*
 * Builds the names and the full texts of the files a sent feed is exported to, without touching
 * the disk. The file names share one shortened batch id, so exports of one feed can be recognised
 * as belonging together. The listing text is the header followed by listingFields() joined with
 * tabs for each record, while the manifest text takes just the SKU and the unit count of each
 * record. Nothing is kept between calls, so the order of calls does not matter.
 */
#include "importexport/SentFeedFiles.h"

#include "platform/CountText.h"
#include "scanlist/ListFileWriter.h"

namespace {

// A tab left inside a title would push each later field one column to the right, and a line break
// would split the record in two.
QString sentClean(const QString& text) { return ListFileWriter::cleanString(text); }

// With kind "listing" and batch id "77-3" this gives "listing_77.txt".
QString sentFileName(const char* kind, const QString& batchId) {
    return QStringLiteral("%1_%2.txt").arg(QLatin1String(kind), SentFeedFiles::batchPart(batchId));
}

}  // namespace

QString SentFeedFiles::batchPart(const QString& batchId) {
    const qsizetype dash = batchId.indexOf(QLatin1Char('-'));
    // "A12-3-4" gives "A12"; an id that begins with a dash gives an empty part.
    return dash < 0 ? batchId : batchId.left(dash);
}

QString SentFeedFiles::listingFileName(const QString& batchId) { return sentFileName("listing", batchId); }
QString SentFeedFiles::trackingFileName(const QString& batchId) { return sentFileName("tracking", batchId); }
QString SentFeedFiles::manifestFileName(const QString& batchId) { return sentFileName("SendToAmazon", batchId); }

QStringList SentFeedFiles::listingFields(const OrvantaProduct& p, qint64 lineNumber) {
    // An absent listing mode is a bulk listing; an empty one stays empty.
    const QString listMode = p.listmode.isNull() ? QStringLiteral("Bulk") : p.listmode;
    // The position in this list is the column, so it must stay in step with the names in
    // ListFileWriter::listFileHeader(). The weight is a number and needs no cleaning; 1.5 is
    // written "1.50".
    return {
        QString::number(lineNumber),
        sentClean(p.mSKU),
        sentClean(p.title),
        sentClean(p.pricePerUnit),
        sentClean(p.rank),
        sentClean(p.productID),
        sentClean(p.productType),
        sentClean(p.priceTotal),
        sentClean(p.quantity),
        sentClean(p.taxCode),
        sentClean(p.conditionMessage),
        sentClean(p.min),
        sentClean(p.max),
        sentClean(p.note),
        sentClean(p.supplier),
        sentClean(p.datepurchased),
        sentClean(p.yourid),
        sentClean(p.fnsku),
        sentClean(p.markup),
        sentClean(p.fee),
        sentClean(p.profit),
        sentClean(listMode),
        sentClean(p.ticket_number),
        sentClean(p.listprice),
        sentClean(p.countryoforigin),
        QString::asprintf("%0.2f", double(p.weight)),
        sentClean(p.expdate),
    };
}

QString SentFeedFiles::listingFileText(const QList<OrvantaProduct>& products) {
    QString text = ListFileWriter::listFileHeader();
    qint64 counter = 0;
    for (const OrvantaProduct& product : products) {
        // The feed goes before the record, not after it, which keeps the last line without one;
        // with no products the header stands alone.
        text += QLatin1Char('\n');
        text += listingFields(product, ++counter).join(QLatin1Char('\t'));
    }
    return text;
}

quint64 SentFeedFiles::unitCount(const QString& quantity) {
    // The records come from the list reader, which refuses every line whose
    // quantity is no count; anything else would count no unit.
    return quint64(CountText::read(quantity, CountText::kLargestCount).value);
}

QString SentFeedFiles::manifestText(const QList<OrvantaProduct>& products, const QString& prepOwner,
                                    const QString& labelingOwner) {
    QString text;
    text += QStringLiteral("Default prep owner\t") + sentClean(prepOwner) + QLatin1Char('\n');
    text += QStringLiteral("Default labeling owner\t") + sentClean(labelingOwner) + QLatin1Char('\n');
    text += QLatin1Char('\n');
    text += ListFileWriter::manifestOptionalLine();
    text += ListFileWriter::manifestColumnsLine();
    for (const OrvantaProduct& product : products) {
        // Records are not merged: two with the same SKU give two lines. The quantity is written as
        // the number read from it, where the listing file writes its text.
        text += sentClean(product.mSKU) + QLatin1Char('\t') + QString::number(unitCount(product.quantity)) +
                QLatin1Char('\n');
    }
    return text;
}
