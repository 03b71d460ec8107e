// products/pricing/v0, item offers:
//   getItemOffers
//     GET  /products/pricing/v0/items/{Asin}/offers?MarketplaceId=..&ItemCondition=..[&CustomerType=..]
//   getItemOffersBatch
//     POST /batches/products/pricing/v0/itemOffers
//          {"requests":[{"uri":"/products/pricing/v0/items/{Asin}/offers","method":"GET",
//                        "MarketplaceId":..,"ItemCondition":..,"CustomerType":..}, ...]}   (1 to 20)
// Both answer from the product's fixture offers (sandbox/data/README.md): the
// payload's Offers are those of the condition asked for, cheapest landed price
// first, at most 20; its Summary covers every condition (lowest prices and
// offer counts per condition and fulfilment channel, buy-box prices, list
// price, sales rankings, total offer count). A product without offers in the
// condition asked for answers status "NoBuyableOffers". Prices are in the
// marketplace's currency.
//
// A single request the API refuses (missing or invalid parameter, unknown
// marketplace, an ASIN the catalog does not have) answers 400 with
// {"errors":[...]}. In the batch each request gets its own status, headers and
// body — the body the single call answers for the same request — and the
// whole batch answers 400 only when its shape is wrong (not JSON, no requests
// or more than 20, a uri or method that is not an item-offers GET, the same
// request twice). A test may have chosen entries answer a failure of their
// own (Sandbox::failBatchEntryNext): that entry's status and the
// marketplace's error body, inside the batch's 200.
#include "SandboxState.h"

#include <QRegularExpression>

#include <algorithm>

using namespace SandboxText;

namespace {

// The spelling here is what ItemCondition must match exactly: "New" passes and "new" is refused.
// The order matters too, because summaryOf walks this list and so fixes the order of the Summary
// arrays. Offers are compared in lower case.
const QStringList kConditions = {"New", "Used", "Collectible", "Refurbished", "Club"};
// CustomerType is only checked against this list; an accepted value does not change which offers
// or prices offersAnswer returns.
const QStringList kCustomerTypes = {"Consumer", "Business"};
// The cap cuts only the Offers array. With 25 New offers the payload lists 20, while the Summary
// still counts 25.
constexpr int kMaxOffers = 20;
// The batch handler's error text spells out "1 to 20", so a change here needs the same change
// there.
constexpr int kMaxBatch = 20;

// Keeps the result apart from the HTTP response, so that the GET handler can send it directly and
// the batch handler can nest the same status and body inside one entry.
struct OffersAnswer {
    int status = 200;
    QJsonObject body;
};

// Builds the errors array with a single error in it. It serves both the refusals of offersAnswer
// and the failures a test sets for a batch entry, so the two have the same shape.
OffersAnswer failed(int status, const QString& code, const QString& message) {
    const QJsonObject error{{"code", code}, {"message", message}, {"details", ""}};
    return {status, QJsonObject{{"errors", QJsonArray{error}}}};
}

OffersAnswer refused(const QString& message) { return failed(400, QStringLiteral("InvalidInput"), message); }

// A missing listingPrice or shipping reads as 0, so an offer without shipping lands at its listing
// price. With 10.50 and 4.25 the sum given to cents is 14.75. Sorting and the lowest prices both
// use this value and so agree on which offer is cheapest.
double landedPrice(const QJsonObject& offer) {
    return cents(offer.value("listingPrice").toDouble() + offer.value("shipping").toDouble());
}

// An offer without the fulfilledByAmazon flag counts as Merchant.
QString channelOf(const QJsonObject& offer) {
    return offer.value("fulfilledByAmazon").toBool() ? QStringLiteral("Amazon") : QStringLiteral("Merchant");
}

// Lower case lets a fixture write "New" or "new". An offer without a condition gives an empty
// string, which matches no entry of kConditions.
QString conditionOf(const QJsonObject& offer) { return offer.value("condition").toString().toLower(); }

// Reads only the first element of salesRanks. When that array is missing or empty, first() gives
// an undefined value and toObject() an empty object, so both loops run zero times and the result
// is empty.
QJsonArray salesRankingsOf(const QJsonObject& item) {
    QJsonArray rankings;
    const QJsonObject ranks = item.value("salesRanks").toArray().first().toObject();
    // Both kinds of rank end up under the same ProductCategoryId key, the display groups ahead of
    // the classifications.
    for (const QJsonValue& rank : ranks.value("displayGroupRanks").toArray()) {
        rankings.append(QJsonObject{{"ProductCategoryId", rank["websiteDisplayGroup"]}, {"Rank", rank["rank"]}});
    }
    for (const QJsonValue& rank : ranks.value("classificationRanks").toArray()) {
        rankings.append(QJsonObject{{"ProductCategoryId", rank["classificationId"]}, {"Rank", rank["rank"]}});
    }
    return rankings;
}

// Expects every offer of the product, not just those of the condition asked for. Each pair of
// condition and channel that has offers adds one entry to LowestPrices and NumberOfOffers; pairs
// without offers are left out instead of being reported as 0.
QJsonObject summaryOf(const Sandbox::State::CatalogEntry& entry, const QList<QJsonObject>& offers,
                      const QString& currency) {
    // A product with no offers at all gets the count alone, without list price or sales rankings.
    if (offers.isEmpty()) return {{"TotalOfferCount", 0}};
    QJsonArray lowest, buyBox, counts, eligible;
    for (const QString& condition : kConditions) {
        const QString c = condition.toLower();
        for (const QString& channel : {QStringLiteral("Amazon"), QStringLiteral("Merchant")}) {
            // Points into the offers list, which stays unchanged for the whole call, so the
            // pointer remains valid until the entry is built.
            const QJsonObject* cheapest = nullptr;
            int count = 0, featured = 0;
            for (const QJsonObject& offer : offers) {
                if (conditionOf(offer) != c || channelOf(offer) != channel) continue;
                ++count;
                // A missing featuredMerchant flag counts as true; offerDetail uses the same
                // default, and the two must stay alike for the counts to fit the listed offers.
                if (offer.value("featuredMerchant").toBool(true)) ++featured;
                // The strict comparison keeps the earlier offer when two land at the same price.
                if (!cheapest || landedPrice(offer) < landedPrice(*cheapest)) cheapest = &offer;
            }
            // This also protects the dereference below: cheapest is null exactly when count is 0.
            if (!count) continue;
            lowest.append(QJsonObject{{"condition", c},
                                      {"fulfillmentChannel", channel},
                                      {"LandedPrice", money(currency, landedPrice(*cheapest))},
                                      {"ListingPrice", money(currency, cheapest->value("listingPrice").toDouble())},
                                      {"Shipping", money(currency, cheapest->value("shipping").toDouble())}});
            counts.append(QJsonObject{{"condition", c}, {"fulfillmentChannel", channel}, {"OfferCount", count}});
            // BuyBoxEligibleOffers gets an entry only when at least one offer is featured, so it
            // can be shorter than NumberOfOffers.
            if (featured) {
                eligible.append(
                    QJsonObject{{"condition", c}, {"fulfillmentChannel", channel}, {"OfferCount", featured}});
            }
        }
        // The buy box is looked up per condition across both channels. The first offer marked as
        // winner is taken and the break ignores later ones, so a condition has at most one entry,
        // or none when no offer is marked.
        for (const QJsonObject& offer : offers) {
            if (conditionOf(offer) != c || !offer.value("buyBoxWinner").toBool()) continue;
            buyBox.append(QJsonObject{{"condition", c},
                                      {"LandedPrice", money(currency, landedPrice(offer))},
                                      {"ListingPrice", money(currency, offer.value("listingPrice").toDouble())},
                                      {"Shipping", money(currency, offer.value("shipping").toDouble())},
                                      {"sellerId", offer.value("sellerId")}});
            break;
        }
    }
    // TotalOfferCount is the size of the whole list. An offer whose condition is not in
    // kConditions is counted here but in none of the arrays, so the total can exceed the sum of
    // the OfferCount values.
    QJsonObject summary{{"LowestPrices", lowest},
                        {"BuyBoxPrices", buyBox},
                        {"NumberOfOffers", counts},
                        {"BuyBoxEligibleOffers", eligible},
                        {"TotalOfferCount", int(offers.size())}};
    // Without a listPrice the key is left out, so a reader can tell "no list price" from a price
    // of 0.
    if (entry.product.contains("listPrice")) {
        summary["ListPrice"] = money(currency, entry.product.value("listPrice").toDouble());
    }
    if (const QJsonArray rankings = salesRankingsOf(entry.item); !rankings.isEmpty()) {
        summary["SalesRankings"] = rankings;
    }
    return summary;
}

// Fills gaps in the fixture with fixed values: a feedback rating of 95, a feedback count of 100
// and a featured merchant. Fixtures therefore need to name only what a test cares about.
QJsonObject offerDetail(const QJsonObject& offer, const QString& currency, const QString& seller) {
    // This one flag drives the shipping time (0 hours against 24 to 48), IsFulfilledByAmazon and
    // both Prime fields.
    const bool fba = offer.value("fulfilledByAmazon").toBool();
    const QString sellerId = offer.value("sellerId").toString();
    // The test for an empty seller is needed because an offer without a sellerId also reads as an
    // empty string and would otherwise count as the caller's own.
    QJsonObject detail{
        {"MyOffer", !seller.isEmpty() && sellerId == seller},
        {"SubCondition", offer.value("subCondition").toString()},
        {"SellerId", sellerId},
        {"SellerFeedbackRating",
         QJsonObject{{"SellerPositiveFeedbackRating", offer.value("feedbackRating").toDouble(95)},
                     {"FeedbackCount", offer.value("feedbackCount").toInt(100)}}},
        {"ShippingTime",
         QJsonObject{{"minimumHours", fba ? 0 : 24}, {"maximumHours", fba ? 0 : 48}, {"availabilityType", "NOW"}}},
        {"ListingPrice", money(currency, offer.value("listingPrice").toDouble())},
        {"Shipping", money(currency, offer.value("shipping").toDouble())},
        {"IsFulfilledByAmazon", fba},
        {"PrimeInformation", QJsonObject{{"IsPrime", fba}, {"IsNationalPrime", fba}}},
        {"IsBuyBoxWinner", offer.value("buyBoxWinner").toBool()},
        {"IsFeaturedMerchant", offer.value("featuredMerchant").toBool(true)},
    };
    return detail;
}

// The answer to one item-offers request, single or in a batch.
OffersAnswer offersAnswer(const Sandbox::State& state, const QString& asin, const std::optional<QString>& marketplaceId,
                          const std::optional<QString>& condition, const std::optional<QString>& customerType,
                          const QString& seller) {
    // The checks run in a fixed order and the first failure decides the message: missing
    // parameters, then invalid values, then the marketplace, then the ASIN. An empty value counts
    // as missing here.
    if (!marketplaceId || marketplaceId->isEmpty()) return refused("Missing required parameter: MarketplaceId");
    if (!condition || condition->isEmpty()) return refused("Missing required parameter: ItemCondition");
    if (!kConditions.contains(*condition)) return refused(QStringLiteral("Invalid ItemCondition: %1").arg(*condition));
    // CustomerType may be absent, but when present it must be valid; an empty one is refused as
    // invalid, not as missing.
    if (customerType && !kCustomerTypes.contains(*customerType)) {
        return refused(QStringLiteral("Invalid CustomerType: %1").arg(*customerType));
    }
    if (!sandboxKnowsMarketplace(*marketplaceId)) {
        return refused("Requested MarketplaceId is invalid, unsupported, or does not exist.");
    }
    const auto entry = state.findProduct(asin);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the caller's ASIN is
    // not expanded.
    if (!entry) return refused(QStringLiteral("%1 is an invalid ASIN for marketplace %2").arg(asin, *marketplaceId));

    const QString currency = sandboxCurrencyOf(*marketplaceId);
    // The full list is kept beside the filtered one because the Summary needs every condition
    // while Offers needs just one.
    QList<QJsonObject> all;
    for (const QJsonValue& offer : entry->product.value("offers").toArray()) all.append(offer.toObject());
    QList<QJsonObject> asked;
    for (const QJsonObject& offer : all) {
        if (conditionOf(offer) == condition->toLower()) asked.append(offer);
    }
    // Sorting comes before the cap so that the cheapest offers survive it. The stable sort keeps
    // fixture order on ties: 10.00 + 5.00 and 12.00 + 3.00 both land at 15.00 and stay as they
    // were.
    std::stable_sort(asked.begin(), asked.end(),
                     [](const QJsonObject& a, const QJsonObject& b) { return landedPrice(a) < landedPrice(b); });
    QJsonArray offers;
    for (qsizetype i = 0; i < asked.size() && i < kMaxOffers; ++i)
        offers.append(offerDetail(asked[i], currency, seller));

    // An empty result is still a 200. If only Used offers exist and New is asked for, the status
    // is "NoBuyableOffers", Offers is empty and the Summary still describes the Used ones.
    const QJsonObject payload{
        {"marketplaceId", *marketplaceId},
        {"ASIN", entry->asin()},
        {"ItemCondition", *condition},
        {"status", asked.isEmpty() ? "NoBuyableOffers" : "Success"},
        {"Identifier",
         QJsonObject{{"MarketplaceId", *marketplaceId}, {"ASIN", entry->asin()}, {"ItemCondition", *condition}}},
        {"Summary", summaryOf(*entry, all, currency)},
        {"Offers", offers},
    };
    return {200, QJsonObject{{"payload", payload}}};
}

// Keeps an absent member apart from an empty one. A member that is not a string, such as
// "ItemCondition":5, becomes an empty string and is then refused as missing by offersAnswer.
std::optional<QString> stringMember(const QJsonObject& o, const char* key) {
    if (!o.contains(QLatin1String(key))) return std::nullopt;
    return o.value(QLatin1String(key)).toString();
}

// The C locale keeps day and month names in English whatever the machine's settings. The time
// comes from Clock and is converted to UTC first, since the pattern prints GMT as fixed text.
QString httpDate() {
    return QLocale::c().toString(Clock::instance().now().toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

}  // namespace

void Sandbox::State::installPricingService() {
    serve("GET", R"(/products/pricing/v0/items/([^/]+)/offers)",
          [this](const httplib::Request& req, httplib::Response& res) {
              // An absent parameter stays nullopt, so that offersAnswer can accept a missing
              // CustomerType and still refuse an empty one.
              auto value = [&](const char* key) -> std::optional<QString> {
                  const auto raw = rawQueryValue(req.target, QLatin1String(key));
                  if (!raw) return std::nullopt;
                  return decoded(*raw);
              };
              const OffersAnswer answer = offersAnswer(*this, fromStd(req.matches[1]), value("MarketplaceId"),
                                                       value("ItemCondition"), value("CustomerType"), sellerOf(req));
              answerJson(res, answer.status, answer.body);
          });

    // Works in two passes. The first checks the shape of every entry and can refuse the whole
    // batch; only then does the second produce answers. A refused batch therefore reaches no
    // takeBatchEntryFault call.
    serve(
        "POST", "/batches/products/pricing/v0/itemOffers", [this](const httplib::Request& req, httplib::Response& res) {
            auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
            QJsonParseError parseError{};
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
                return invalid("The request body is not a JSON object");
            }
            const QJsonValue requestsValue = doc.object().value("requests");
            if (!requestsValue.isArray()) return invalid("Missing required parameter: requests");
            const QJsonArray requests = requestsValue.toArray();
            if (requests.isEmpty() || requests.size() > kMaxBatch)
                return invalid("requests must hold 1 to 20 requests");

            // Built once and used by both passes. The anchors and the excluded "?" mean that a uri
            // carrying its own query, such as .../offers?x=1, is refused.
            static const QRegularExpression uriForm(QStringLiteral("^/products/pricing/v0/items/([^/?]+)/offers$"));
            QStringList seen;
            // An entry that is not an object turns into an empty one, so its uri is empty and the
            // batch is refused for an invalid uri.
            for (const QJsonValue& value : requests) {
                const QJsonObject r = value.toObject();
                const QString uri = r.value("uri").toString();
                if (!uriForm.match(uri).hasMatch()) return invalid(QStringLiteral("Invalid uri: %1").arg(uri));
                if (r.value("method").toString() != QLatin1String("GET")) {
                    return invalid(QStringLiteral("Invalid method for %1: %2").arg(uri, r.value("method").toString()));
                }
                // The newline keeps neighbouring values apart; without it "AB" and "C" would equal
                // "A" and "BC". A missing member and an empty one give the same key and so count
                // as duplicates.
                const QString key = QStringList{uri, r.value("MarketplaceId").toString(),
                                                r.value("ItemCondition").toString(), r.value("CustomerType").toString()}
                                        .join(QLatin1Char('\n'));
                if (seen.contains(key)) return invalid("Duplicate requests submitted.  Cannot run batch request.");
                seen.append(key);
            }

            // The seller comes from the batch request itself and applies to all its entries when
            // MyOffer is worked out.
            const QString seller = sellerOf(req);
            QJsonArray responses;
            for (const QJsonValue& value : requests) {
                const QJsonObject r = value.toObject();
                // The first pass has already matched this uri, so the capture is present. It comes
                // from the JSON body still percent-encoded and is decoded here.
                const QString asin = decoded(uriForm.match(r.value("uri").toString()).captured(1).toUtf8());
                const auto marketplaceId = stringMember(r, "MarketplaceId");
                const auto condition = stringMember(r, "ItemCondition");
                const auto customerType = stringMember(r, "CustomerType");
                OffersAnswer answer;
                // Faults are looked up by uri and condition, for example
                // /products/pricing/v0/items/X/offers?ItemCondition=New. An entry without a
                // condition ends in "ItemCondition=".
                const QString target = r.value("uri").toString() + QStringLiteral("?ItemCondition=") +
                                       r.value("ItemCondition").toString();
                // A fault takes the place of the normal answer: offersAnswer does not run, so even
                // an entry with bad parameters reports the fault's status.
                if (const std::optional<int> failure = takeBatchEntryFault(target)) {
                    const FailureAnswer error = failureAnswerOf(*failure);
                    answer = failed(*failure, error.code, error.message);
                } else {
                    answer = offersAnswer(*this, asin, marketplaceId, condition, customerType, seller);
                }

                // Only the members the entry really had are echoed, and the ASIN appears in
                // decoded form.
                QJsonObject echo{{"Asin", asin}};
                if (marketplaceId) echo["MarketplaceId"] = *marketplaceId;
                if (condition) echo["ItemCondition"] = *condition;
                if (customerType) echo["CustomerType"] = *customerType;
                // Responses are appended in request order, and every one gets its own request id.
                responses.append(QJsonObject{
                    {"status",
                     QJsonObject{{"statusCode", answer.status}, {"reasonPhrase", reasonPhrase(answer.status)}}},
                    {"headers", QJsonObject{{"x-amzn-RequestId", newRequestId()}, {"Date", httpDate()}}},
                    {"body", answer.body},
                    {"request", echo},
                });
            }
            answerJson(res, 200, {{"responses", responses}});
        });
}
