// Minimum and maximum price rules: the first pass right after the list
// price, the second once the fees are known, and the range check.
#include "catalog/ProcessOffers.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "catalog/InlineChangePrice.h"
#include "catalog/OVProductDetails.h"
#include "platform/Modal.h"

namespace {

// Callers pass exactly one of the two pointers and null for the other. The answer is read after
// the modal run has returned, and the dialog lives only for this call, so the pointed-to object
// need not outlive it.
bool runCorrection(OVProductDetails* product, ScanListObject* row) {
    InlineChangePrice dialog;
    dialog.product = product;
    dialog.product1 = row;
    Modal::run(dialog);
    return dialog.isOK();
}

}  // namespace

// Tested in order: a fixed rule ignores the source, a missing source gives the fallback
// unadjusted, and only then does the unit matter. With a source of 19.99, an amount of -2.50 gives
// 17.49, and -10 percent gives 17.991, rounded to 17.99. A large reduction can go below 0 here;
// the second pass raises that to 0.
float ProcessOffers::calculateMinMax_sourcePrice(const MinMaxConfig& rule, float sourcePrice) {
    if (rule.mode == QLatin1StringView("FixedPrice")) return rule.AdjustmentValue;
    if (sourcePrice <= 0) return rule.FallBackValue;
    if (rule.by == 0) return sourcePrice + rule.AdjustmentValue;
    const float q = float(double(sourcePrice) * (1.0 + double(rule.AdjustmentValue) / 100.0));
    return float(Numbers::roundHalfAwayFromZero(double(q), 2));
}

float ProcessOffers::CalculateMinMaxPrice_minMaxConfig(const PriceValues* record, const MinMaxConfig& rule) {
    // Stays 0 when there is no record, the mode names no competitor price, or that price is 0 or
    // still unseen. The shared calculation then returns the fallback, except for a fixed rule.
    float source = 0;
    if (record) {
        if (const PriceField field = competitorField(rule.mode); field && IsPriceValid(record->*field)) {
            source = record->*field;
        }
    }
    return calculateMinMax_sourcePrice(rule, source);
}

float ProcessOffers::processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(float price, float cpu,
                                                                                    float fbafee, float mffee,
                                                                                    float bound,
                                                                                    const MinMaxConfig& rule) {
    // Modes not handled below keep the bound from the first pass, so that pass must have run
    // before this one.
    float result = bound;
    if (rule.mode == QLatin1StringView("Buy Cost + FBA Fees")) {
        // The adjustment applies to the fee alone and the unit cost is added afterwards: cost 8,
        // fee 5 and 10 percent give 8 + 5.50 = 13.50. Without a fee the fallback is the whole
        // bound; passing the fee of 0 on would add the cost to the fallback.
        result = fbafee > 0 ? cpu + calculateMinMax_sourcePrice(rule, fbafee) : rule.FallBackValue;
    } else if (rule.mode == QLatin1StringView("Buy Cost + MF Fees + Est. MF Shipping")) {
        result = mffee > 0 ? cpu + calculateMinMax_sourcePrice(rule, mffee) : rule.FallBackValue;
    } else if (rule.mode == QLatin1StringView("Your Price")) {
        result = price > 0 ? calculateMinMax_sourcePrice(rule, price) : rule.FallBackValue;
    }
    return result < 0 ? 0.0f : result;
}

void ProcessOffers::processFutherMinMax_minmode_maxmode(OVProductDetails& product, const MinMaxConfig& minRule,
                                                        const MinMaxConfig& maxRule) {
    // The bounds are both input and output. Price and both fees must already be set, or the rules
    // based on them give their fallbacks.
    product.minprice = processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        product.price, product.cpu, product.fbafee, product.mffee, product.minprice, minRule);
    product.maxprice = processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        product.price, product.cpu, product.fbafee, product.mffee, product.maxprice, maxRule);
}

void ProcessOffers::processFutherMinMax1_minmode_maxmode(ScanListObject& row, const MinMaxConfig& minRule,
                                                         const MinMaxConfig& maxRule) {
    // Money the seller typed is read by the one money reader.
    const float price = Utilities::currency2Float(row.priceTotal());
    const float cpu = Utilities::currency2Float(row.pricePerUnit());
    const float fbafee = Utilities::currency2Float(row.fbafee());
    const float mffee = Utilities::currency2Float(row.mffee());
    const float min = processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        price, cpu, fbafee, mffee, Utilities::currency2Float(row.min()), minRule);
    const float max = processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        price, cpu, fbafee, mffee, Utilities::currency2Float(row.max()), maxRule);
    // Written only after both bounds are computed, as text rounded to cents, so later reads of the
    // row see the rounded figures.
    row.setMin(Numbers::fixed(double(min), 2));
    row.setMax(Numbers::fixed(double(max), 2));
}

// A maximum of 0 or below sets no upper limit.
bool ProcessOffers::isPriceOK(OVProductDetails& product) {
    // The negated comparisons also treat a bound that is not a number as unset.
    if (!(product.minprice > 0) && !(product.maxprice > 0)) return true;
    // The markup counts towards the limit: price 20 plus markup 3 exceeds a maximum of 22 and
    // opens the dialog. A total equal to a bound is accepted.
    const float total = product.price + product.markup;
    if (!(total < product.minprice) && !(product.maxprice > 0 && total > product.maxprice)) return true;
    return runCorrection(&product, nullptr);
}

bool ProcessOffers::isPriceOK1(ScanListObject& row) {
    // One null text is enough to skip the check. An empty text that is not null goes on to the
    // money reader.
    if (row.min().isNull() || row.max().isNull() || row.priceTotal().isNull()) return true;
    const float min = Utilities::currency2Float(row.min());
    const float max = Utilities::currency2Float(row.max());
    if (!(min > 0) && !(max > 0)) return true;
    const float total = Utilities::currency2Float(row.priceTotal()) + Utilities::currency2Float(row.markup());
    if (!(total < min) && !(max > 0 && total > max)) return true;
    return runCorrection(nullptr, &row);
}
