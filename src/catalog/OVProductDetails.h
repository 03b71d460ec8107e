#pragma once
#include "app/store/StoreEntities.h"

#include <QPointer>
#include <QString>

class Item;

// One looked-up product on its way from the catalog to a row of the scan
// list. A plain value: it owns its texts and refers to one shared Condition
// row of the store (a guarded reference that turns null when the row goes).
// A new record has every text null, every number 0, no condition and
// isvalid false.
struct OVProductDetails {
    QString title;
    QString author;
    QString publisher;
    QString binding;
    QString productGroup;
    QString saleRank;               // decimal digits; "0" when the item has none
    QString productLargeImagePath;  // "" when none
    QString weight;                 // pounds, two decimals (of pkweight)
    QString saleRankformated;       // the rank as the current locale writes an integer, digits only
    QString ASIN;
    QString EAN;
    QString UPC;
    QString ISBN;
    QString fnsku;
    float pkweight = 0;  // pounds
    float pkheight = 0;  // inches
    float pkwidth = 0;   // inches
    float pklenght = 0;  // inches
    QString conditionNote;
    qint32 qty = 0;
    float price = 0;  // list price
    float cpu = 0;    // cost per unit
    float markup = 0;
    float fee = 0;  // fee of the chosen fulfilment
    float fbafee = 0;
    float mffee = 0;
    float profit = 0;  // price + markup - cpu - fee
    float feepreviewPercent = 0;
    QString searchID;
    QString productType;  // "1" ASIN, "2" ISBN, "3" UPC, "4" EAN
    QString productTypeMessage;
    QPointer<Condition> condition;
    float minprice = 0;  // 0: none
    float maxprice = 0;  // 0: none
    QString sourceid;
    QString replist_sku;
    QString replist_fnsku;
    bool isvalid = false;
    QString restriction;
    // Why the record could not be priced (the offers or the fee estimate
    // failed); empty when it was priced, or not asked for.
    QString priceError;

    // A record filled from a catalog item; every other field keeps its
    // new-record value.
    static OVProductDetails initWithItem(const Item& item);

    // 0 when saleRank is null or empty, else its leading whole number.
    qint64 saleRankInt() const;
};
