#pragma once
#include <QString>

#include <vector>

// The competition of one product as the detailed listing shows it. One type
// serves for the product's summary, for one entry of a list and for the
// offer totals.
struct OVMyPrice {
    QString asin;
    QString condition;
    QString display_condition;
    float price = 0;  // an entry's landed price; the list price in the summary
    float feepreviewPercent = 0;
    qint32 totalFBA = 0;   // new offers fulfilled by Amazon
    qint32 totalNew = 0;   // new offers fulfilled by merchants
    qint32 totalUsed = 0;  // offers in any condition other than new
    std::vector<OVMyPrice> sortedUsedFBAPrices;
    std::vector<OVMyPrice> sortedNewFBAPrices;
    std::vector<OVMyPrice> sortedAllFBAPrices;
    std::vector<OVMyPrice> sortedUsedPrices;
    std::vector<OVMyPrice> sortedNewPrices;
    std::vector<OVMyPrice> sortedUsedPrices_BB;
    std::vector<OVMyPrice> sortedNewPrices_BB;
    float minprice = 0;
    float maxprice = 0;

    // Clears the condition texts and the seven lists once they are shown.
    void resetMe();
};
