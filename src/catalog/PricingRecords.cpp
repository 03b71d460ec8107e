/*
 * Supplies the starting states of the pricing records: factories that return a filled value, and a
 * reset that empties an existing offer summary in place. Prices start at the unseen marker, not 0,
 * so a filler can take the lower of two values without a special first case.
 */
#include "catalog/MinMaxConfig.h"
#include "catalog/OVMyPrice.h"
#include "catalog/PriceMode.h"
#include "catalog/PriceValues.h"

PriceValues PriceValues::InitWithDefaults() {
    PriceValues v;
    v.ASIN = QStringLiteral("");
    for (float* price : {&v.lowUsedMFPrice, &v.lowUsedFBAPrice, &v.lowUsed_All, &v.lowNewMFPrice, &v.lowNewFBAPrice,
                         &v.lowNew_All, &v.lowNewBuyBoxPrice, &v.lowUsedBuyBoxPrice, &v.allLowest}) {
        *price = kUnseen;
    }
    return v;
}

PriceMode PriceMode::InitWithDefaults() { return PriceMode{QStringLiteral("Default Price"), 0.0f, 0}; }

MinMaxConfig MinMaxConfig::InitWithDefaults() { return MinMaxConfig{QStringLiteral("FixedPrice"), 0, 0.0f, 0.0f}; }

void OVMyPrice::resetMe() {
    condition = QString();
    display_condition = QString();
    for (std::vector<OVMyPrice>* list : {&sortedUsedFBAPrices, &sortedNewFBAPrices, &sortedAllFBAPrices,
                                         &sortedUsedPrices, &sortedNewPrices, &sortedUsedPrices_BB,
                                         &sortedNewPrices_BB}) {
        list->clear();
        // clear() keeps the capacity; this asks for the memory to be released too.
        list->shrink_to_fit();
    }
}
