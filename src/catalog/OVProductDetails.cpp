/*
 * Turns a catalog item into the product record behind a scan list row. Texts are copied as they
 * are, while weight and sizes pass through the two helpers, so the record holds pounds and inches
 * whatever units the item used. saleRank keeps plain digits because saleRankInt reads the number
 * back from it.
 */
#include "catalog/OVProductDetails.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "catalog/Item.h"

#include <QLocale>

namespace {
float pounds(const std::optional<ValueWithUnit>& v) {
    // A missing measure takes the same converter as a present one, as 0 with a null unit.
    return v ? Utilities::convert2Pound_v(v->unit, v->value) : Utilities::convert2Pound_v(QString(), 0.0f);
}
float inches(const std::optional<ValueWithUnit>& v) {
    return v ? Utilities::convert2Inches_v(v->unit, v->value) : Utilities::convert2Inches_v(QString(), 0.0f);
}
}  // namespace

OVProductDetails OVProductDetails::initWithItem(const Item& item) {
    OVProductDetails p;
    p.productLargeImagePath = item.ImageURL();
    if (p.productLargeImagePath.isNull()) p.productLargeImagePath = QStringLiteral("");
    const qint32 rank = item.SalesRank();
    p.saleRank = QString::number(rank);
    // The rank as the current locale writes an integer, digits only: no
    // grouping in any locale ("1234567", never "1,234,567" or "1.234.567").
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    p.saleRankformated = locale.toString(rank);
    p.EAN = item.EAN();
    p.ISBN = item.ISBN();
    p.UPC = item.UPC();
    p.title = item.Name();
    p.author = item.Author();
    p.publisher = item.Publisher();
    p.binding = item.Binding();
    p.productGroup = item.ProductGroup();
    p.ASIN = item.asin;
    p.pkweight = pounds(item.Weight());
    p.pkheight = inches(item.Height());
    p.pkwidth = inches(item.Width());
    p.pklenght = inches(item.Length());
    // Built from the converted pkweight, so it has to come after it: 1.5 pounds reads "1.50".
    p.weight = Numbers::fixed(double(p.pkweight), 2);
    return p;
}

qint64 OVProductDetails::saleRankInt() const {
    if (saleRank.isEmpty()) return 0;
    return NSString::integerValue(saleRank);
}
