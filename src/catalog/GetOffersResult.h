#pragma once
// The competing offers of one item in one condition (products/pricing/v0),
// read by a hand-written walk in which every key is optional, and the
// request and reply shapes of the single and batch offers calls.
#include "catalog/MoneyType.h"
#include "spapi/json/JsonModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct OfferCountType {
    QString condition;
    QString fulfillmentChannel;
    qint64 OfferCount = 0;
};

struct LowestPriceType {
    QString condition;
    QString fulfillmentChannel;
    QString offerType;  // never read
    std::optional<MoneyType> LandedPrice;
    std::optional<MoneyType> ListingPrice;
    std::optional<MoneyType> Shipping;
};

struct BuyBoxPriceType {
    QString condition;
    QString fulfillmentChannel;  // never read
    QString offerType;           // never read
    std::optional<MoneyType> LandedPrice;
    std::optional<MoneyType> ListingPrice;
    std::optional<MoneyType> Shipping;
    QString sellerId;  // never read
};

struct OfferSummary {
    std::optional<MoneyType> ListPrice;
    qint64 TotalOfferCount = 0;
    std::optional<QList<OfferCountType>> NumberOfOffers;
    std::optional<QList<LowestPriceType>> LowestPrices;
    std::optional<QList<BuyBoxPriceType>> BuyBoxPrices;
};

struct OfferDetail {
    QString sellerId;
    bool MyOffer = false;  // never read
    QString offerType;     // never read
    QString SubCondition;
    std::optional<MoneyType> ListingPrice;
    std::optional<MoneyType> Shipping;
    bool IsFulfilledByAmazon = false;
    bool IsBuyBoxWinner = false;
    bool IsFeaturedMerchant = false;

    // The listing amount (0 without one) plus the shipping amount when there is one.
    float LandedPrice() const;
};

class GetOffersResult {
public:
    QString ASIN;  // left-padded with "0" to 10 characters
    QString SKU;
    QString ItemCondition;
    QString status;
    std::optional<OfferSummary> Summary;
    std::optional<QList<OfferDetail>> Offers;

    // The walk over the "payload" of `object` (a whole single reply or one
    // batch entry's "body"); without a payload every field stays empty.
    static GetOffersResult initFromDictionary(const QJsonObject& object);
    // A payload status that is the request's failure ("ClientError",
    // "ServiceError"); "Success" and "NoBuyableOffers" are answers.
    static bool failedStatus(const QString& status);

    void parseGeneral(const QJsonObject& payload);
    void ParseSummary(const QJsonObject& payload);
    static void parseListPrice_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary);
    static void parseTotalOfferCount_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary);
    static void parseLowestPrices_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary);
    static void parseBuyBoxPrices_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary);
    static void parseNumberOfOffers_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary);
    void parseOffers(const QJsonObject& payload);
};

// ---------------------------------------------------------------- replies

struct GetOffersResponse {
    std::optional<GetOffersResult> payload;
    QString error;  // empty on success

    QString errorText() const { return error; }
    // A 200 reply: the payload walk of the parsed body. Always a reply: a
    // body that does not parse gives a payload with every field empty; a
    // body that holds errors, or a payload whose status is a failure, gives
    // the error and no payload.
    static std::optional<GetOffersResponse> fromJson(const QByteArray& body);
};

// What a caller asks for: the offers of one item in one condition ("New", "Used").
struct ItemOfferRequest {
    QString asin;
    QString condition;
    bool operator==(const ItemOfferRequest&) const = default;
};

struct ItemOffersResponse {
    std::optional<GetOffersResponse> body;
};

// An entry of a batch reply that brought no offers: the marketplace answered
// its request with a failure of its own (a status outside 2xx, or errors in
// its body) inside a batch that went through, or with a body without a
// payload. Never read as an item without offers.
struct ItemOffersFailure {
    ItemOfferRequest request;  // as the entry's "request" names it; empty when it does not
    int status = 0;            // the entry's status code; 0 when it gives none
    QString error;             // its errors' messages, or its status in words

    bool throttled() const { return status == 429; }
};

class GetItemOffersBatchResponse {
public:
    // The entries that brought offers, in the order received.
    std::optional<QList<ItemOffersResponse>> responses;
    // The entries that failed, in the order received.
    QList<ItemOffersFailure> failures;
    QString error;  // of the whole call: empty on success

    QString errorText() const { return error; }
    // A 200 reply: the walk of the parsed body (a body that does not parse
    // gives no `responses`). Always a reply.
    static std::optional<GetItemOffersBatchResponse> fromJson(const QByteArray& body);

    // The walk over a parsed batch reply: each entry with its own status and
    // body, to `responses` or to `failures`.
    static GetItemOffersBatchResponse initFromDictionary(const QJsonObject& object);
    void process(const QJsonValue& responsesValue);

    // True when offers of the request's ASIN in its condition (letter case
    // ignored; any condition for a payload that names none) came.
    bool answers(const ItemOfferRequest& request) const;
    // The failed entry of the request (of its ASIN in any condition when
    // none names the condition); nullptr when none.
    const ItemOffersFailure* failureOf(const ItemOfferRequest& request) const;
    // The requests of the throttled entries, each once, in their order.
    QList<ItemOfferRequest> throttledRequests() const;
    // Takes the reply to `asked` (requests of this reply's throttled entries,
    // asked again) in their place: its offers and failures; when that call
    // failed as a whole (`again.error`), each of them fails with that text
    // and `againStatus`.
    void takeRetry(const QList<ItemOfferRequest>& asked, const GetItemOffersBatchResponse& again, int againStatus);
};

// ---------------------------------------------------------------- requests

// One entry of the batch request body.
struct ItemOffersRequest : JsonModel<ItemOffersRequest> {
    QString uri;
    QString method;
    QString MarketplaceId;
    QString ItemCondition;
    QString CustomerType;

    static auto fields() {
        return std::tuple{req("uri", &ItemOffersRequest::uri), req("method", &ItemOffersRequest::method),
                          req("MarketplaceId", &ItemOffersRequest::MarketplaceId),
                          req("ItemCondition", &ItemOffersRequest::ItemCondition),
                          req("CustomerType", &ItemOffersRequest::CustomerType)};
    }
    bool operator==(const ItemOffersRequest&) const = default;
};

struct GetItemOffersBatchRequest : JsonModel<GetItemOffersBatchRequest> {
    QList<ItemOffersRequest> requests;

    static auto fields() { return std::tuple{req("requests", &GetItemOffersBatchRequest::requests)}; }
    bool operator==(const GetItemOffersBatchRequest&) const = default;
};
