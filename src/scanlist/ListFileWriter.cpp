#include "scanlist/ListFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"

namespace {

const QChar kTab = QLatin1Char('\t');
const QChar kLineFeed = QLatin1Char('\n');

// A stored text as it is (cleaned of tabs and line breaks like every field).
QString stored(const QString& text) { return ListFileWriter::cleanString(text); }

}  // namespace

const QString& ListFileWriter::listFileHeader() {
    static const QString header = QStringLiteral(
        "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
        "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
        "\tCountry of Origin\tWeight\tExp. Date");
    return header;
}

const QString& ListFileWriter::manifestOptionalLine() {
    static const QString line = QStringLiteral("\t\tOptional\t\t\tOptional: Use only for case-packed SKUs\t\t\t\t\t\n");
    return line;
}

const QString& ListFileWriter::manifestColumnsLine() {
    static const QString line = QStringLiteral(
        "Merchant SKU\tQuantity\tPrep owner\tLabeling owner\tExpiration date (MM/DD/YYYY)\tUnits per box"
        "\tNumber of boxes\tBox length (in)\tBox width (in)\tBox height (in)\tBox weight (lb)\n");
    return line;
}

QString ListFileWriter::cleanString(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("");
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QLatin1Char('\t'));
    cleaned.remove(QLatin1Char('\r'));
    return cleaned;
}

QStringList ListFileWriter::listFileFields(const ScanListObject& row, qint64 lineNumber) {
    const QString conditionMessage = row.conditionMessage();
    const QString condition =
        conditionMessage.isEmpty() ? QString() : Utilities::conditionIdForMessage(conditionMessage);
    // An absent listing mode is a bulk listing; an empty one stays empty.
    const QString listMode = row.isNull(QStringLiteral("listmode")) ? QStringLiteral("Bulk") : row.listmode();
    return {
        QString::number(lineNumber),
        cleanString(row.mSKU()),
        cleanString(row.title()),
        stored(row.pricePerUnit()),
        stored(row.rank()),
        cleanString(row.productID()),
        cleanString(row.productType()),
        stored(row.priceTotal()),
        stored(row.quantity()),
        cleanString(row.taxCode()),
        cleanString(condition),
        stored(row.min()),
        stored(row.max()),
        cleanString(row.note()),
        cleanString(row.supplier()),
        stored(row.datepurchased()),
        stored(row.yourid()),
        stored(row.fnsku()),
        stored(row.markup()),
        stored(row.fee()),
        stored(row.profit()),
        stored(listMode),
        stored(row.ticket_number()),
        stored(row.listprice()),
        cleanString(row.countryoforigin()),
        QString::asprintf("%0.2f", double(row.weight())),
        stored(row.expdate()),
    };
}

QString ListFileWriter::listFileText(const QList<ScanListObject*>& rows, qint64* rowLines) {
    QString text = listFileHeader();
    qint64 counter = 0;
    for (const ScanListObject* row : rows) {
        if (!row || row->isdiscard()) continue;
        ++counter;
        text += kLineFeed;
        text += listFileFields(*row, counter).join(kTab);
    }
    if (rowLines) *rowLines = counter;
    return text;
}

QString ListFileWriter::manifestText(const QList<ScanListObject*>& rows, const QString& prepOwner,
                                     const QString& labelingOwner) {
    QString text;
    text += QStringLiteral("Default prep owner\t") + cleanString(prepOwner) + kLineFeed;
    text += QStringLiteral("Default labeling owner\t") + cleanString(labelingOwner) + kLineFeed;
    text += kLineFeed;
    text += manifestOptionalLine();
    text += manifestColumnsLine();
    for (const ScanListObject* row : rows) {
        if (!row) continue;
        text += cleanString(row->mSKU()) + kTab + cleanString(row->quantity()) + kLineFeed;
    }
    return text;
}

bool ListFileWriter::isLatin1Marketplace(const QString& marketplaceName) {
    static const QStringList names = {QStringLiteral("AMAZON.FR"), QStringLiteral("AMAZON.DE"),
                                      QStringLiteral("AMAZON.ES"), QStringLiteral("AMAZON.IT"),
                                      QStringLiteral("AMAZON.NL")};
    return names.contains(marketplaceName);
}

std::optional<QByteArray> ListFileWriter::encodeManifest(const QString& text, const QString& marketplaceName) {
    if (!isLatin1Marketplace(marketplaceName)) return text.toUtf8();
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) return std::nullopt;
    }
    return text.toLatin1();
}

QString ListFileWriter::numberedFileName(const QString& name, qint64 rowLines) {
    QString numbered = name;
    numbered.replace(QStringLiteral(".txt"), QStringLiteral("_%1.txt").arg(rowLines));
    return numbered;
}

QString ListFileWriter::placeFile(const QString& name, bool isFullPath) {
    if (isFullPath) return name;
    // A name never reaches outside the data folder.
    return Utilities::BuildSentFile(QFileInfo(name).fileName());
}

bool ListFileWriter::writeAtomically(const QString& path, const QByteArray& bytes, QString* errorDescription) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) ok = file.write(bytes) == bytes.size();
    if (ok) ok = file.commit();
    if (!ok) {
        if (errorDescription) {
            *errorDescription = QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: %2")
                                    .arg(QFileInfo(path).fileName(), file.errorString());
        }
        file.cancelWriting();
    }
    return ok;
}
