#pragma once
// Offers replies for the pricing tests, written as the marketplace sends
// them and read through the client's own reply walk.
#include "catalog/GetOffersResult.h"
#include "catalog/PriceAPI.h"

#include <QByteArray>
#include <QString>

namespace fixtures {

// One offer of a payload's "Offers".
inline QByteArray offer(const char* subCondition, bool fba, double listing, double shipping = -1) {
    QByteArray json = "{\"SubCondition\": \"" + QByteArray(subCondition) + "\", \"IsFulfilledByAmazon\": " +
                      (fba ? "true" : "false") + ", \"ListingPrice\": {\"CurrencyCode\": \"USD\", \"Amount\": " +
                      QByteArray::number(listing) + "}";
    if (shipping >= 0) json += ", \"Shipping\": {\"CurrencyCode\": \"USD\", \"Amount\": " + QByteArray::number(shipping) + "}";
    return json + "}";
}

inline QByteArray lowest(const char* condition, const char* channel, double landed) {
    return "{\"condition\": \"" + QByteArray(condition) + "\", \"fulfillmentChannel\": \"" + channel +
           "\", \"LandedPrice\": {\"CurrencyCode\": \"USD\", \"Amount\": " + QByteArray::number(landed) + "}}";
}

inline QByteArray buyBox(const char* condition, double landed) {
    return "{\"condition\": \"" + QByteArray(condition) + "\", \"LandedPrice\": {\"CurrencyCode\": \"USD\", \"Amount\": " +
           QByteArray::number(landed) + "}}";
}

inline QByteArray join(std::initializer_list<QByteArray> parts) {
    QByteArray out;
    for (const QByteArray& p : parts) {
        if (!out.isEmpty()) out += ", ";
        out += p;
    }
    return out;
}

// A whole getItemOffers reply body.
inline QByteArray replyBody(const char* asin, const char* condition, std::initializer_list<QByteArray> offers,
                            std::initializer_list<QByteArray> lowestPrices = {},
                            std::initializer_list<QByteArray> buyBoxes = {}) {
    return "{\"payload\": {\"ASIN\": \"" + QByteArray(asin) + "\", \"status\": \"Success\", \"ItemCondition\": \"" +
           condition + "\", \"Summary\": {\"TotalOfferCount\": " + QByteArray::number(qsizetype(offers.size())) +
           ", \"LowestPrices\": [" + join(lowestPrices) + "], \"BuyBoxPrices\": [" + join(buyBoxes) +
           "]}, \"Offers\": [" + join(offers) + "]}}";
}

// The reply as one entry of the batch reply the pricing engine reads.
inline ItemOffersResponse entry(const QByteArray& body) {
    ItemOffersResponse response;
    response.body = PriceAPI::readItemOffersReply(body);
    return response;
}

// One ASIN, "B000PRICED", as the main screen asks for it: New and Used.
inline QByteArray newReply() {
    return replyBody("B000PRICED", "New",
                     {offer("new", true, 20.00, 0.0), offer("new", false, 15.00, 3.99), offer("new", false, 22.00)},
                     {lowest("new", "Amazon", 19.50), lowest("new", "Merchant", 18.99)}, {buyBox("new", 19.75)});
}

inline QByteArray usedReply() {
    return replyBody("B000PRICED", "Used",
                     {offer("good", true, 12.00, 0.0), offer("acceptable", false, 8.00, 3.99)},
                     {lowest("used", "Merchant", 9.50)}, {buyBox("used", 12.50)});
}

}  // namespace fixtures
