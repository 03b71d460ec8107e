#pragma once
#include <QString>

// One existing listing of the seller offered for relisting (replenishment):
// what the lookup found, and what the seller chose in the relist window
// (isreplish, replishQty). Texts the lookup does not set stay null, numbers 0.
struct ReplishmentProduct {
    QString sku;
    QString asin;
    double price = 0.0;
    qint64 qty = 0;  // stock of the listing's first fulfilment channel
    double markup = 0.0;
    double fee = 0.0;
    double profit = 0.0;
    QString listingmode;
    QString fnsku;
    QString title;
    QString condition;      // condition name ("UsedGood", ...)
    QString fulfillmentby;  // "Amazon" or "Merchant"
    QString note;           // condition note
    qint64 replishQty = 0;  // quantity to relist under this SKU
    bool isreplish = false;  // ticked in the relist window
    bool isfba = false;
    QString ticketnumer;
    QString minprice;
    QString maxprice;
    QString salesrank;
    QString supplier;
    QString datepurchase;
    QString taxcode;
    QString listprice;
};
