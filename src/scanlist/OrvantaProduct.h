#pragma once
#include <QString>

class ScanListObject;

// One data line of a list file as a plain record, not stored: the fields of
// a scan-list row, so that a line can be examined and matched before it
// becomes a row. A null text is an absent value; an empty text is a value.
struct OrvantaProduct {
    quint32 rowno = 0;
    QString title;
    QString mSKU;
    QString pricePerUnit;
    QString rank;
    QString productID;
    QString productType;  // "1" ASIN, "2" ISBN, "3" UPC, "4" EAN
    QString priceTotal;
    QString condition;  // the condition number of the list file
    QString max;
    QString min;
    QString taxCode;
    QString note;
    QString quantity;
    QString fulFillBy;
    QString conditionMessage;    // New, UsedLikeNew, ...
    QString productTypeMessage;  // ASIN, ISBN, UPC, EAN
    QString supplier;
    QString datepurchased;
    QString expdate;
    QString yourid;
    float weight = 0;
    QString ticket_number;
    QString fnsku;
    bool isdiscard = false;
    bool isreplist = false;
    QString listmode;
    QString fee;
    QString fbafee;
    QString mffee;
    QString feepreview;
    QString markup;
    QString profit;
    QString listprice;
    QString countryoforigin;
    QString publisher;

    // Never set: a record is not a row, and the row works out its own
    // editability.
    bool isAllowEdit() const { return false; }

    // Copies every field into the row of the same name, values unchanged
    // (absent texts stay absent). The store is not saved, and the row number
    // is copied as it is: a caller that numbers rows sets rowno afterwards.
    void convertToEntity(ScanListObject* row) const;
};
