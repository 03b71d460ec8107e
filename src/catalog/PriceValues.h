#pragma once
#include <QString>

// The lowest prices of one ASIN, in the marketplace's currency; 0 means no
// such price. While a record is being filled, kUnseen stands for a price
// not seen yet; a finished record never holds it.
struct PriceValues {
    static constexpr float kUnseen = 1e9f;

    QString ASIN;
    float lowUsedMFPrice = 0;
    float lowUsedFBAPrice = 0;
    float lowUsed_All = 0;
    float lowNewMFPrice = 0;
    float lowNewFBAPrice = 0;
    float lowNew_All = 0;
    float lowNewBuyBoxPrice = 0;
    float lowUsedBuyBoxPrice = 0;
    float allLowest = 0;

    // ASIN "" and every price kUnseen.
    static PriceValues InitWithDefaults();

    bool operator==(const PriceValues&) const = default;
};
