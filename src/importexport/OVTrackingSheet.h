#pragma once
#include "scanlist/OrvantaProduct.h"

#include <QList>
#include <QString>

// One line of a tracking sheet: per SKU, what a unit cost, its share of the
// shipment's shipping cost and what it lists for. The tracking sheet is a
// tab-separated UTF-8 text: the header line, then one line per product, each
// ended by a line feed. Money is single precision, printed with two decimals
// in the C locale.
struct OVTrackingSheet {
    QString msku;
    QString source;
    QString datecode;
    QString asin;
    float costperbook = 0;
    QString salesrank;
    quint64 quantity = 0;
    QString condition;
    QString note;
    QString datelisted;
    float totalshipcost = 0;
    float shipcostperbook = 0;
    float totalcost = 0;
    float totallistprice = 0;
    float listpriceperbook = 0;

    // The 15 column names, tab-separated, with the line feed.
    static const QString& header();

    // The row of one product before shipping is spread: texts cleaned of
    // tabs and line breaks, the cost and list price read as plain decimal
    // numbers (a text that does not start with one, "$5" among them, is 0),
    // the quantity the leading whole number of the text (0 when none or
    // negative), the totals of cost and list price worked out.
    static OVTrackingSheet fromProduct(const OrvantaProduct& product);

    // Each row's share of the total shipping cost: the cost spread evenly
    // over every unit of the sheet. With no unit at all, nothing is spread
    // and both shipping columns are 0.
    static void spreadShipping(QList<OVTrackingSheet>& rows, float totalShippingCost);

    // The rows of the products, in their order, with shipping spread.
    static QList<OVTrackingSheet> rowsFor(const QList<OrvantaProduct>& products, float totalShippingCost);

    // The sheet's whole text: the header and one line per row.
    static QString sheetText(const QList<OVTrackingSheet>& rows);

    // The row's line: its 15 fields, tab-separated, with the line feed.
    QString line() const;
};
