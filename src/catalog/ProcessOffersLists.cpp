// The offer lists and offer totals of the detailed listing.
#include "catalog/ProcessOffers.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

bool isNew(const QString& condition) { return condition.compare(QLatin1StringView("new"), Qt::CaseInsensitive) == 0; }

// The first entry with a given price and condition stays and later ones are dropped, so the order
// in which callers append decides which entry survives.
void appendUnlessListed(std::vector<OVMyPrice>& list, OVMyPrice entry) {
    if (ProcessOffers::isPriceExist_price_condition(list, entry.price, entry.condition)) return;
    list.push_back(std::move(entry));
}

}  // namespace

// Fills four lists from one result and can be called again with another result to add to them. The
// lists share one type and this order differs from that of
// processOneOffer_offer_usedfbaprices_newfbaprices_usedprices_newprices, so swapped arguments
// would compile and silently misfile the offers.
void ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(std::vector<OVMyPrice>& newFBA,
                                                                         std::vector<OVMyPrice>& usedFBA,
                                                                         std::vector<OVMyPrice>& usedMF,
                                                                         std::vector<OVMyPrice>& newMF,
                                                                         const GetOffersResult* result) {
    if (!result) return;
    // Individual offers go in before the summary's lowest prices. A merchant offer "New" at 20.00
    // followed by a lowest price "new" at 20.00 for the same channel leaves one entry.
    if (result->Offers) {
        for (const OfferDetail& offer : *result->Offers) {
            processOneOffer_offer_usedfbaprices_newfbaprices_usedprices_newprices(result->ItemCondition, offer,
                                                                                  usedFBA, newFBA, usedMF, newMF);
        }
    }
    // Without a summary the offers added above still stand.
    if (!result->Summary || !result->Summary->LowestPrices) return;
    for (const LowestPriceType& lowest : *result->Summary->LowestPrices) {
        OVMyPrice entry;
        entry.condition = lowest.condition;
        entry.display_condition = convertCondition(entry.condition);
        entry.price = lowest.LandedPrice ? lowest.LandedPrice->Amount : 0.0f;
        // Any channel other than "Merchant", an empty one included, is filed as FBA. The offer
        // totals test for "Amazon" instead, so an unknown channel lands on the merchant side
        // there.
        const bool byMerchant =
            lowest.fulfillmentChannel.compare(QLatin1StringView("Merchant"), Qt::CaseInsensitive) == 0;
        const bool fresh = isNew(lowest.condition);
        std::vector<OVMyPrice>& target = byMerchant ? (fresh ? newMF : usedMF) : (fresh ? newFBA : usedFBA);
        appendUnlessListed(target, std::move(entry));
    }
}

void ProcessOffers::processOneOffer_offer_usedfbaprices_newfbaprices_usedprices_newprices(
    const QString& itemCondition, const OfferDetail& offer, std::vector<OVMyPrice>& usedFBA,
    std::vector<OVMyPrice>& newFBA, std::vector<OVMyPrice>& usedMF, std::vector<OVMyPrice>& newMF) {
    // The sub-condition is added only when it says something new: "Used" with "Good" becomes "Used
    // Good", shown as "G", while "New" with "new" stays "New", shown as "N".
    QString condition = itemCondition;
    if (!offer.SubCondition.isEmpty() && itemCondition.compare(offer.SubCondition, Qt::CaseInsensitive) != 0) {
        condition = itemCondition + QLatin1Char(' ') + offer.SubCondition;
    }
    OVMyPrice entry;
    entry.condition = condition;
    entry.display_condition = convertCondition(condition);
    entry.price = offer.LandedPrice();
    // The result's item condition decides new or used, not the sub-condition.
    const bool fresh = isNew(itemCondition);
    std::vector<OVMyPrice>& target = offer.IsFulfilledByAmazon ? (fresh ? newFBA : usedFBA) : (fresh ? newMF : usedMF);
    appendUnlessListed(target, std::move(entry));
}

void ProcessOffers::processBuyBox_newprices_data(std::vector<OVMyPrice>& usedBuyBox, std::vector<OVMyPrice>& newBuyBox,
                                                 const GetOffersResult* result) {
    if (!result || !result->Summary || !result->Summary->BuyBoxPrices) return;
    for (const BuyBoxPriceType& buyBox : *result->Summary->BuyBoxPrices) {
        // The entry carries a price and no condition, since the target list already separates new
        // from used. With empty conditions, duplicates are found by price alone: 19.99 in both
        // results is listed once per target list.
        OVMyPrice entry;
        entry.price = buyBox.LandedPrice ? buyBox.LandedPrice->Amount : 0.0f;
        appendUnlessListed(isNew(buyBox.condition) ? newBuyBox : usedBuyBox, std::move(entry));
    }
}

bool ProcessOffers::isPriceExist_price_condition(const std::vector<OVMyPrice>& list, float price,
                                                 const QString& condition) {
    for (const OVMyPrice& entry : list) {
        // An entry without a condition matches any condition asked for. The reverse does not hold:
        // an empty condition asked for matches only entries that have none.
        const bool sameCondition =
            entry.condition.isEmpty() || entry.condition.compare(condition, Qt::CaseInsensitive) == 0;
        // The tolerance absorbs float noise yet stays well below a cent, so 19.99 and 20.00 remain
        // separate entries.
        if (sameCondition && std::fabs(double(entry.price) - double(price)) <= 0.001) return true;
    }
    return false;
}

// Matches the whole text without regard to case and does no trimming. "used very good" gives "VG";
// a text that is not in the table, such as "Used" alone, comes back unchanged.
QString ProcessOffers::convertCondition(const QString& condition) {
    struct Row {
        std::initializer_list<const char*> texts;
        const char* shortForm;
    };
    static const Row table[] = {
        {{"new", "new new"}, "N"},
        {{"Like New", "Like_New", "New Like New", "New LikeNew", "Used Mint"}, "LN"},
        {{"Very Good", "Very_Good", "Used Very Good", "Used VeryGood"}, "VG"},
        {{"Good", "Used Good"}, "G"},
        {{"Acceptable", "Used Acceptable"}, "A"},
    };
    for (const Row& row : table) {
        for (const char* text : row.texts) {
            if (condition.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0) {
                return QString::fromLatin1(row.shortForm);
            }
        }
    }
    return condition;
}

std::vector<OVMyPrice> ProcessOffers::sort(const std::vector<OVMyPrice>& list) {
    std::vector<OVMyPrice> sorted = list;
    // Stability keeps entries of equal price in the order they were appended, which is what puts
    // new before used in the all-FBA list on a tie.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OVMyPrice& a, const OVMyPrice& b) { return a.price < b.price; });
    return sorted;
}

// One result supplies all the totals; the two are never added together. The New result wins as
// soon as it has a count list, even an empty one, and the Used result is then ignored.
OVMyPrice ProcessOffers::countOffers_usedOffers(const GetOffersResult* newResult, const GetOffersResult* usedResult) {
    OVMyPrice totals;
    const QList<OfferCountType>* counts = nullptr;
    if (newResult && newResult->Summary && newResult->Summary->NumberOfOffers) {
        counts = &*newResult->Summary->NumberOfOffers;
    } else if (usedResult && usedResult->Summary && usedResult->Summary->NumberOfOffers) {
        counts = &*usedResult->Summary->NumberOfOffers;
    }
    if (!counts) return totals;
    // Summed in 64 bits; a total beyond what the counters hold stays at their largest value.
    qint64 used = 0;
    qint64 fba = 0;
    qint64 merchantNew = 0;
    for (const OfferCountType& count : *counts) {
        // A negative count is treated as 0, so it cannot reduce the sum of the others.
        const qint64 n = std::clamp<qint64>(count.OfferCount, 0, std::numeric_limits<qint32>::max());
        // Used offers are counted together whatever their channel; only new ones are split. New
        // Amazon 3, new Merchant 5, used Merchant 7 and used Amazon 2 give totalFBA 3, totalNew 5
        // and totalUsed 9.
        if (!isNew(count.condition)) {
            used += n;
        } else if (count.fulfillmentChannel.compare(QLatin1StringView("Amazon"), Qt::CaseInsensitive) == 0) {
            fba += n;
        } else {
            merchantNew += n;
        }
    }
    const auto held = [](qint64 total) { return qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max())); };
    totals.totalUsed = held(used);
    totals.totalFBA = held(fba);
    totals.totalNew = held(merchantNew);
    return totals;
}

OVMyPrice ProcessOffers::makeOfferLists(const QString& asin, const GetOffersResult* newResult,
                                        const GetOffersResult* usedResult, float price, float minprice,
                                        float maxprice) {
    // These lists stay in arrival order while both results are added. Sorting waits until the end,
    // because later calls append without regard to price.
    std::vector<OVMyPrice> newFBA, usedFBA, usedMF, newMF, usedBuyBox, newBuyBox;
    if (usedResult) processOffer_usedfbaprices_usedprices_newprices_data(newFBA, usedFBA, usedMF, newMF, usedResult);
    if (newResult) processOffer_usedfbaprices_usedprices_newprices_data(newFBA, usedFBA, usedMF, newMF, newResult);
    processBuyBox_newprices_data(usedBuyBox, newBuyBox, newResult);
    processBuyBox_newprices_data(usedBuyBox, newBuyBox, usedResult);
    // Joined without another duplicate check, so a new and a used entry at the same price both
    // stay. It must follow the processing of both results, or entries would be missing.
    std::vector<OVMyPrice> allFBA = newFBA;
    allFBA.insert(allFBA.end(), usedFBA.begin(), usedFBA.end());

    // The offer totals are not filled in here; countOffers_usedOffers returns them in a record of
    // its own.
    OVMyPrice summary;
    summary.asin = asin;
    summary.price = price;
    summary.minprice = minprice;
    summary.maxprice = maxprice;
    summary.sortedUsedFBAPrices = sort(usedFBA);
    summary.sortedNewFBAPrices = sort(newFBA);
    summary.sortedAllFBAPrices = sort(allFBA);
    summary.sortedUsedPrices = sort(usedMF);
    summary.sortedNewPrices = sort(newMF);
    summary.sortedUsedPrices_BB = sort(usedBuyBox);
    summary.sortedNewPrices_BB = sort(newBuyBox);
    return summary;
}
