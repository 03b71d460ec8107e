#pragma once
// The marketplace lookups of the detailed listing window: the offers of one
// item in one condition and the fee estimate of the product at its price.
// The window runs them on the GUI thread; they block it the way every
// marketplace call does (the transfer runs on a worker while the GUI thread
// waits with input swallowed).
#include "catalog/FeesModels.h"
#include "catalog/GetOffersResult.h"

#include <QString>

#include <memory>

struct OVProductDetails;

class DetailedListingLookups {
public:
    virtual ~DetailedListingLookups() = default;

    // The offers of `asin` in `condition` ("New", "Used"); `error` non-empty on failure.
    virtual GetOffersResponse getItemOffers_ItemCondition(const QString& asin, const QString& condition) = 0;
    // The estimate for the product as fulfilled by Amazon at its price (100.00
    // when the price is not positive). A failed request shows its error in an
    // "Error" alert and gives zero fees.
    virtual FBAFee getFBAFee(const OVProductDetails& product) = 0;

    // The lookups through the active seller account: PriceAPI and
    // ProcessOffers::getFBAFee (DetailedListingAccountLookups.cpp).
    static std::shared_ptr<DetailedListingLookups> forActiveAccount();
};
