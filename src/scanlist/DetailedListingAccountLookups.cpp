// The detailed listing's lookups through the marketplace clients of the
// active seller account.
#include "catalog/OVProductDetails.h"
#include "catalog/PriceAPI.h"
#include "catalog/ProcessOffers.h"
#include "scanlist/DetailedListingLookups.h"

namespace {

class AccountLookups : public DetailedListingLookups {
public:
    GetOffersResponse getItemOffers_ItemCondition(const QString& asin, const QString& condition) override {
        return PriceAPI::InitUsingDefaultAccount().getItemOffers_ItemCondition(asin, condition);
    }
    FBAFee getFBAFee(const OVProductDetails& product) override { return ProcessOffers::getFBAFee(product); }
};

}  // namespace

std::shared_ptr<DetailedListingLookups> DetailedListingLookups::forActiveAccount() {
    return std::make_shared<AccountLookups>();
}
