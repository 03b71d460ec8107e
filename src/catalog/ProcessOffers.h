#pragma once
// The pricing engine: a class-level toolbox without state. It turns offers
// replies into lowest prices, prices a product by its list-price rule and
// backup rule, computes the minimum and maximum price in two passes, turns a
// fee estimate and the weight into the FBA and merchant-fulfilled fees, and
// builds the offer lists of the detailed listing.
//
// Prices are 32-bit floats in the selected marketplace's currency; 0 is no
// price. A percent adjustment multiplies by (1 + value / 100) and rounds to
// cents, halves away from zero; an amount adjustment adds the signed value.
//
// Everything here is pure and may run on any thread, except isPriceOK and
// isPriceOK1 (main thread: they may open the price correction dialog) and
// the fee operations, which read the settings.
#include "catalog/FeesModels.h"
#include "catalog/GetOffersResult.h"
#include "catalog/MinMaxConfig.h"
#include "catalog/OVMyPrice.h"
#include "catalog/PriceMode.h"
#include "catalog/PriceValues.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct OVProductDetails;
class ScanListObject;

class ProcessOffers {
public:
    ProcessOffers() = delete;

    // ---- lowest prices
    // One offers reply in, its lowest prices out; a reply without body or
    // payload gives ASIN "" and nine zero prices.
    static PriceValues ProcessPrice(const ItemOffersResponse& reply);
    // One record per distinct ASIN, in the order the ASINs first appear.
    // Replies of one ASIN are merged field by field: a field takes the
    // lower of the positive prices; 0 never wins and never blocks a later
    // positive price. A missing list gives an empty list.
    static QList<PriceValues> ProcessPrices(const std::optional<QList<ItemOffersResponse>>& responses);

    // ---- list price by mode and backup mode
    // Price above 0 and not the unseen marker.
    static bool IsPriceValid(float price);
    // The modes that need New (respectively Used) offers.
    static bool isNewPrices(const QString& mode);
    static bool isUsedPrices(const QString& mode);
    // Stored text (display name, code or older name) to display name, and
    // display name to stored text.
    static QString decodePriceMode(const QString& stored);
    static QString encodePriceMode(const QString& name);
    // The rule's source price; 0 when there is none. `record` may be null.
    static float CalculateSourcePrice_mode(const PriceValues* record, const PriceMode& mode);
    // The source price adjusted by the rule (`mode` may be null). A percent
    // adjustment that gives a negative price gives 0.
    static float matchMyPrice_pricemode(float price, const PriceMode* mode);
    // The list price: the rule's, or the backup's when the rule found no
    // source price; 0 when neither found one.
    static float CalculatePrice_mode_backup(const PriceValues* record, const PriceMode& mode, const PriceMode* backup);

    // ---- minimum and maximum price
    static float calculateMinMax_sourcePrice(const MinMaxConfig& rule, float sourcePrice);
    // First pass: fixed and competitor-price rules; every other rule gives
    // its fallback for now.
    static float CalculateMinMaxPrice_minMaxConfig(const PriceValues* record, const MinMaxConfig& rule);
    // Second pass of one bound: the cost-based and "Your Price" rules; never
    // below 0.
    static float processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(float price, float cpu, float fbafee,
                                                                                 float mffee, float bound,
                                                                                 const MinMaxConfig& rule);
    // Second pass of both bounds of a product (minprice, maxprice).
    static void processFutherMinMax_minmode_maxmode(OVProductDetails& product, const MinMaxConfig& minRule,
                                                    const MinMaxConfig& maxRule);
    // The same for a scan-list row: reads priceTotal, pricePerUnit, fbafee,
    // mffee, min and max from their texts and writes min and max back with
    // two decimals.
    static void processFutherMinMax1_minmode_maxmode(ScanListObject& row, const MinMaxConfig& minRule,
                                                     const MinMaxConfig& maxRule);
    // Whether price + markup lies within the product's bounds; when it does
    // not, runs the price correction dialog and answers its isOK.
    static bool isPriceOK(OVProductDetails& product);
    static bool isPriceOK1(ScanListObject& row);

    // ---- fees
    // The estimate's listing price: the product's price when above 0, else 100.
    static float feeEstimateListingPrice(const OVProductDetails& product);
    // The fee estimate request of the product in the marketplace.
    static FeesEstimateRequest buildFeesEstimateRequest(const OVProductDetails& product, const QString& marketplaceId);
    // The fee record of a fees reply (nothing: a success reply that did not
    // parse) estimated at `listingPrice`. The reply's error text, a result
    // whose Status is not "Success" or that holds an Error, and a reply that
    // could not be read (or holds no result) give the record's `error` and
    // fees of 0, which nobody prices from. Shows nothing.
    static FBAFee readFBAFee(const std::optional<GetMyFeesEstimateResponse>& reply, float listingPrice);
    // Asks the marketplace through `call` (the fees client's
    // getMyFeesEstimateForASIN_feeRequest) and reads its reply; a failure is
    // shown in an "Error" alert unless the caller shows it (`showFailure`).
    using FeesEstimateCall =
        std::function<std::optional<GetMyFeesEstimateResponse>(const QString& asin, const FeesEstimateRequest&)>;
    static FBAFee getFBAFee_marketplaceId_feesCall(const OVProductDetails& product, const QString& marketplaceId,
                                                   const FeesEstimateCall& call, bool showFailure = true);
    // Defined with the fees client: getFBAFee_marketplaceId_feesCall through
    // a ProductFeesAPI made for the active account (a failure is shown; the
    // record's `error` tells the caller not to price from it).
    static FBAFee getFBAFee(const OVProductDetails& product);
    // The fee of one fulfilment at `weight` pounds, per kilogram on an EU
    // marketplace. Merchant fulfilment adds the first pound and each further
    // started pound (never fewer than none).
    static float calculate_FBA_MF_Fee_isFBA_isEU_fees(float weight, bool isFBA, bool isEU, const FBAFee& fees);
    // Sets the product's fbafee, mffee and fee (fbafee when isFBA, else mffee).
    static void processFee_fees_isFBA(OVProductDetails& product, const FBAFee& fees, bool isFBA);

    // ---- offer lists of the detailed listing (the lists are appended to)
    static void processOffer_usedfbaprices_usedprices_newprices_data(std::vector<OVMyPrice>& newFBA,
                                                                      std::vector<OVMyPrice>& usedFBA,
                                                                      std::vector<OVMyPrice>& usedMF,
                                                                      std::vector<OVMyPrice>& newMF,
                                                                      const GetOffersResult* result);
    static void processOneOffer_offer_usedfbaprices_newfbaprices_usedprices_newprices(
        const QString& itemCondition, const OfferDetail& offer, std::vector<OVMyPrice>& usedFBA,
        std::vector<OVMyPrice>& newFBA, std::vector<OVMyPrice>& usedMF, std::vector<OVMyPrice>& newMF);
    static void processBuyBox_newprices_data(std::vector<OVMyPrice>& usedBuyBox, std::vector<OVMyPrice>& newBuyBox,
                                             const GetOffersResult* result);
    static bool isPriceExist_price_condition(const std::vector<OVMyPrice>& list, float price, const QString& condition);
    static QString convertCondition(const QString& condition);
    static std::vector<OVMyPrice> sort(const std::vector<OVMyPrice>& list);
    // Offer totals from the New result's summary, or else the Used result's.
    static OVMyPrice countOffers_usedOffers(const GetOffersResult* newResult, const GetOffersResult* usedResult);
    // The detailed listing's summary of one product: the seven lists filled
    // from the Used result and then the New one (offers and lowest prices),
    // the buy-box prices from the New result and then the Used one, the
    // all-FBA list made of the new and then the used FBA entries, each list
    // sorted by ascending price; with the ASIN and the list, minimum and
    // maximum price. Either result may be missing.
    static OVMyPrice makeOfferLists(const QString& asin, const GetOffersResult* newResult,
                                    const GetOffersResult* usedResult, float price, float minprice, float maxprice);

private:
    // The field of the record that a competitor-price mode names ("USED -
    // Lowest MF" ... "ALL - Lowest"); null for every other mode.
    using PriceField = float PriceValues::*;
    static PriceField competitorField(const QString& mode);
};
