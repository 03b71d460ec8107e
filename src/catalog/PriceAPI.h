#pragma once
// The offers client. Its requests and replies are pure functions here; the
// HTTP operations at the end are defined with the request pipeline (each
// attempt through the token gate, retries by the shared policy, one usage
// row per attempt) and build on them.
#include "catalog/GetOffersResult.h"
#include "spapi/SPAPIClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class PriceAPI : public SPAPIClient {
public:
    // Path of one item's offers, after the regional base address.
    static QString itemOffersPath(const QString& asin);
    // "MarketplaceId=...&ItemCondition=...&CustomerType=Consumer".
    static QString itemOffersQuery(const QString& marketplaceId, const QString& condition);
    // Path of the batch request.
    static QString itemOffersBatchPath();
    // The batch body: one entry per request, in the caller's order.
    static GetItemOffersBatchRequest buildItemOffersBatchRequest(const QList<ItemOfferRequest>& requests,
                                                                 const QString& marketplaceId);

    // Three or more different ASINs go in one batch request; fewer are asked
    // one request at a time.
    static qsizetype distinctAsinCount(const QList<ItemOfferRequest>& requests);
    static bool usesBatch(const QList<ItemOfferRequest>& requests);

    // A 200 reply of the single request: the payload walk of the parsed
    // body; a body that does not parse gives an empty payload and no error.
    static GetOffersResponse readItemOffersReply(const QByteArray& body);
    // A 200 reply of the batch request.
    static GetItemOffersBatchResponse readItemOffersBatchReply(const QByteArray& body);

    // The replies of single requests gathered into one batch reply: their
    // error texts joined without a separator, and one entry per reply that
    // carries a payload.
    static GetItemOffersBatchResponse collectSingleReplies(const QList<GetOffersResponse>& replies);

    // The offers of all requests, asked through `single` one at a time (in
    // list order) or through `batch` in one call, as usesBatch() decides. An
    // empty list asks nothing.
    using SingleCall = std::function<GetOffersResponse(const QString& asin, const QString& condition)>;
    using BatchCall = std::function<GetItemOffersBatchResponse(const QList<ItemOfferRequest>& requests)>;
    static GetItemOffersBatchResponse collectOffers_single_batch(const QList<ItemOfferRequest>& requests,
                                                                 const SingleCall& single, const BatchCall& batch);

    // ---- HTTP operations, defined with the request pipeline
    // A client for the account of the selected marketplace.
    static PriceAPI InitUsingDefaultAccount();
    // collectOffers_single_batch through the two operations below.
    GetItemOffersBatchResponse getOffers(const QList<ItemOfferRequest>& requests);
    // GET of one item's offers in one condition, with the shared retries
    // ("getItemOffers"), and one attempt of it.
    GetOffersResponse getItemOffers_ItemCondition(const QString& asin, const QString& condition);
    GetOffersResponse getItemOffers_internal_ItemCondition(const QString& asin, const QString& condition);
    // POST of the batch, with the shared retries ("getItemOffersBatch"), and one attempt of it.
    // Entries throttled inside a batch that went through are asked again in
    // a batch of their own, as a throttled call is (three times at most,
    // after the back-off, at the operation's pace); any that stay throttled
    // are failures.
    GetItemOffersBatchResponse getItemOffersBatch(const QList<ItemOfferRequest>& requests);
    GetItemOffersBatchResponse getItemOffersBatch_internal(const QList<ItemOfferRequest>& requests);
};
