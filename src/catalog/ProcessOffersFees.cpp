// Fee estimates and the FBA and merchant-fulfilled fees.
#include "catalog/ProcessOffers.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "spapi/SPAPIClient.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales the weight and leaves the rates alone: 10 pounds become 4.53592 kilograms.
constexpr double kKilogramsPerPound = 0.453592;

// A money setting's amount; a missing key reads as 0.
double settingAmount(const QString& stored) { return double(Utilities::currency2Float(stored)); }

}  // namespace

float ProcessOffers::feeEstimateListingPrice(const OVProductDetails& product) {
    return product.price > 0 ? product.price : 100.0f;
}

FeesEstimateRequest ProcessOffers::buildFeesEstimateRequest(const OVProductDetails& product,
                                                           const QString& marketplaceId) {
    FeesEstimateRequest request;
    // Fulfilment by Amazon is requested even when the seller ships. The merchant fee is worked out
    // from the same estimate by taking just its referral and closing fees.
    request.IsAmazonFulfilled = true;
    request.Identifier = product.ASIN;
    request.MarketplaceId = marketplaceId;
    MoneyType listingPrice;
    listingPrice.Amount = feeEstimateListingPrice(product);
    listingPrice.CurrencyCode = Utilities::getMarketPlaceCurrencyCode();
    request.PriceToEstimateFees.ListingPrice = listingPrice;
    return request;
}

FBAFee ProcessOffers::readFBAFee(const std::optional<GetMyFeesEstimateResponse>& reply, float listingPrice) {
    FBAFee fees;
    const FeesEstimateResult* result =
        reply && reply->payload && reply->payload->FeesEstimateResult ? &*reply->payload->FeesEstimateResult : nullptr;
    // The checks run from the broadest failure to the narrowest, and amounts are read only when
    // none of them applies. A record with an error therefore carries no partly filled fees, and
    // callers must test the error before using the zeros.
    if (reply && !reply->errorText().isEmpty()) {
        fees.error = reply->errorText();
    } else if (!result) {
        // Nothing to price from: never fees of 0.
        fees.error = SPAPIClient::unreadableReplyText();
    } else if (const QString failure = result->failureText(); !failure.isEmpty()) {
        fees.error = failure;
    } else if (result->FeesEstimate && result->FeesEstimate->FeeDetailList) {
        for (const QJsonObject& detail : *result->FeesEstimate->FeeDetailList) {
            const QJsonValue finalFee = detail.value(QLatin1StringView("FinalFee"));
            // A detail without a final fee is skipped, not read as 0, so it cannot wipe out an
            // amount already taken from an earlier detail of the same type. If a type repeats with
            // amounts, the last one stays.
            if (finalFee.isUndefined() || finalFee.isNull()) continue;
            const float amount = float(finalFee.toObject().value(QLatin1StringView("Amount")).toDouble());
            const QString type = detail.value(QLatin1StringView("FeeType")).toString();
            if (type == QLatin1StringView("ReferralFee")) {
                fees.ReferralFee = amount;
            } else if (type == QLatin1StringView("VariableClosingFee")) {
                fees.VariableClosingFee = amount;
            } else if (type == QLatin1StringView("FBAFees")) {
                fees.fbafees = amount;
            }
        }
    }
    // A fraction, not a percentage: a referral fee of 1.87 on a listing price of 12.50 is 0.1496,
    // stored as 0.15. A listing price of 0 gives 0 instead of a division by zero.
    const double fraction = listingPrice != 0 ? double(fees.ReferralFee) / double(listingPrice) : 0.0;
    fees.ReferralFeePercent = float(Numbers::roundHalfAwayFromZero(fraction, 2));
    return fees;
}

FBAFee ProcessOffers::getFBAFee_marketplaceId_feesCall(const OVProductDetails& product, const QString& marketplaceId,
                                                       const FeesEstimateCall& call, bool showFailure) {
    const FeesEstimateRequest request = buildFeesEstimateRequest(product, marketplaceId);
    // An empty function would throw when called; here it counts as no reply and ends in the
    // unreadable-reply error.
    const std::optional<GetMyFeesEstimateResponse> reply = call ? call(product.ASIN, request) : std::nullopt;
    // The price is taken back from the request, so the referral fraction is divided by the same
    // figure the marketplace was asked about, including the substitute 100 for a product without a
    // price.
    const FBAFee fees = readFBAFee(reply, request.PriceToEstimateFees.ListingPrice->Amount);
    if (showFailure && fees.failed()) Utilities::ShowMessage_title_isError(fees.error, QStringLiteral("Error"), true);
    return fees;
}

float ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(float weight, bool isFBA, bool isEU, const FBAFee& fees) {
    double w = double(weight);
    if (isEU) w *= kKilogramsPerPound;  // the per-pound settings then count per kilogram
    const CatalogSettings settings;
    // The FBA weight cost is proportional, with no rounding up to a whole unit.
    if (isFBA) return float(double(fees.total()) + w * settingAmount(settings.shippingCostPerPound()));
    // Every started pound after the first; a weight of a pound or less (or
    // no weight at all) pays the first pound only.
    const double extraPounds = std::max(std::ceil(w) - 1.0, 0.0);
    return float(double(fees.ReferralFee) + double(fees.VariableClosingFee) + settingAmount(settings.firstPound()) +
                 extraPounds * settingAmount(settings.additionalPound()) + settingAmount(settings.mfOtherCost()));
}

void ProcessOffers::processFee_fees_isFBA(OVProductDetails& product, const FBAFee& fees, bool isFBA) {
    const float weight = NSString::floatValue(product.weight);
    const bool eu = Utilities::isEU();
    // Both fees are set whichever one is selected, because the second min/max pass may need
    // either. This has to run before that pass.
    product.fbafee = calculate_FBA_MF_Fee_isFBA_isEU_fees(weight, true, eu, fees);
    product.mffee = calculate_FBA_MF_Fee_isFBA_isEU_fees(weight, false, eu, fees);
    product.fee = isFBA ? product.fbafee : product.mffee;
}
