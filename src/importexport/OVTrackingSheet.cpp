/*
 * Turns products into the text of a tab-separated cost sheet. rowsFor builds one row per product
 * through fromProduct and only then spreads the shipping, because the share of a unit depends on
 * the quantities of the whole list. sheetText puts the header before the lines of the rows; header
 * and line must keep the same column order, since position alone ties a value to its name.
 */
#include "importexport/OVTrackingSheet.h"

#include "app/NSStringExtras.h"
#include "importexport/SentFeedFiles.h"
#include "scanlist/ListFileWriter.h"

#include <QStringList>

namespace {

// Money as the sheet prints it: two decimals, C locale.
QString sheetMoney(float value) { return QString::asprintf("%.2f", double(value)); }

}  // namespace

const QString& OVTrackingSheet::header() {
    static const QString text = QStringLiteral(
        "MSKU\tSource\tDate Code\tASIN\tCost Per Book\tList Price Per Book\tSales Rank\tQuantity\tCondition\tNotes"
        "\tDate Listed\tTotal Ship Cost\tShip Cost Per Book\tTotal Cost\tTotal List Price\n");
    return text;
}

OVTrackingSheet OVTrackingSheet::fromProduct(const OrvantaProduct& product) {
    OVTrackingSheet row;
    row.msku = ListFileWriter::cleanString(product.mSKU);
    row.source = ListFileWriter::cleanString(product.supplier);
    row.datecode = QStringLiteral("");
    row.asin = ListFileWriter::cleanString(product.productID);
    row.note = ListFileWriter::cleanString(product.note);
    row.condition = ListFileWriter::cleanString(product.conditionMessage);
    row.datelisted = ListFileWriter::cleanString(product.datepurchased);
    row.salesrank = ListFileWriter::cleanString(product.rank);
    row.costperbook = NSString::floatValue(product.pricePerUnit);
    row.quantity = SentFeedFiles::unitCount(product.quantity);
    row.listpriceperbook = NSString::floatValue(product.listprice);
    // Multiplied before any rounding, so a printed total can differ from the printed price times
    // the quantity: 100 units at 0.004 print as 0.00 each and 0.40 in total.
    row.totallistprice = row.listpriceperbook * float(row.quantity);
    row.totalcost = float(row.quantity) * row.costperbook;
    return row;
}

void OVTrackingSheet::spreadShipping(QList<OVTrackingSheet>& rows, float totalShippingCost) {
    quint64 totalQuantity = 0;
    for (const OVTrackingSheet& row : rows) totalQuantity += row.quantity;
    // The test keeps a sheet without units from dividing by zero. With 10.00 to spread over rows
    // of 3 and 1 units, perBook is 2.5 and the rows get 7.50 and 2.50.
    const float perBook = totalQuantity > 0 ? totalShippingCost / float(totalQuantity) : 0.0f;
    for (OVTrackingSheet& row : rows) {
        row.totalshipcost = float(row.quantity) * perBook;
        row.shipcostperbook = perBook;
    }
}

QList<OVTrackingSheet> OVTrackingSheet::rowsFor(const QList<OrvantaProduct>& products, float totalShippingCost) {
    QList<OVTrackingSheet> rows;
    rows.reserve(products.size());
    for (const OrvantaProduct& product : products) rows.append(fromProduct(product));
    spreadShipping(rows, totalShippingCost);
    return rows;
}

QString OVTrackingSheet::sheetText(const QList<OVTrackingSheet>& rows) {
    QString text = header();
    for (const OVTrackingSheet& row : rows) text += row.line();
    return text;
}

QString OVTrackingSheet::line() const {
    // The order is that of the header, not of the struct, which declares listpriceperbook last.
    const QStringList fields = {
        msku,
        source,
        datecode,
        asin,
        sheetMoney(costperbook),
        sheetMoney(listpriceperbook),
        salesrank,
        QString::number(quantity),
        condition,
        note,
        datelisted,
        sheetMoney(totalshipcost),
        sheetMoney(shipcostperbook),
        sheetMoney(totalcost),
        sheetMoney(totallistprice),
    };
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}
