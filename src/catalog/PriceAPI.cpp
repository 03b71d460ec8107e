/*
 * Asks the marketplace for the offers of a list of ASIN and condition pairs and gives the answer
 * in one batch-shaped reply. getOffers hands two callbacks to collectOffers_single_batch, which
 * picks single GETs or a batch POST by the number of different ASINs; single replies are then
 * folded into the batch shape, so callers read one type either way. Both HTTP operations have two
 * layers: an outer method that retries, and an _internal one that describes a single attempt in an
 * SPAPIOperation and parses its body. The path, body and parsing helpers are static and need no
 * account; the attempts take the marketplace from credential.
 */
#include "catalog/PriceAPI.h"

#include "spapi/SPAPIUtils.h"

#include <QJsonDocument>
#include <QSet>

namespace {
// False for text that does not parse and also for valid JSON that is an array, since both replies
// are read as objects.
bool isJsonObject(const QByteArray& body) { return QJsonDocument::fromJson(body).isObject(); }
}  // namespace

// Used for the single GET and for the entries of a batch. The ASIN is encoded so that no character
// in it can change the path.
QString PriceAPI::itemOffersPath(const QString& asin) {
    return QStringLiteral("products/pricing/v0/items/") + SPAPIUtils::encodeValue(asin) +
           QStringLiteral("/offers");
}

QString PriceAPI::itemOffersQuery(const QString& marketplaceId, const QString& condition) {
    return QStringLiteral("MarketplaceId=") + SPAPIUtils::encodeValue(marketplaceId) + QStringLiteral("&ItemCondition=") +
           SPAPIUtils::encodeValue(condition) + QStringLiteral("&CustomerType=Consumer");
}

QString PriceAPI::itemOffersBatchPath() { return QStringLiteral("batches/products/pricing/v0/itemOffers"); }

GetItemOffersBatchRequest PriceAPI::buildItemOffersBatchRequest(const QList<ItemOfferRequest>& requests,
                                                                const QString& marketplaceId) {
    GetItemOffersBatchRequest body;
    body.requests.reserve(requests.size());
    for (const ItemOfferRequest& request : requests) {
        ItemOffersRequest entry;
        // The URI inside the batch body starts with a slash, while the path given to
        // SPAPIOperation does not; itemOffersPath returns the form without it.
        entry.uri = QLatin1Char('/') + itemOffersPath(request.asin);
        entry.method = QStringLiteral("GET");
        entry.MarketplaceId = marketplaceId;
        entry.ItemCondition = request.condition;
        entry.CustomerType = QStringLiteral("Consumer");
        body.requests.append(entry);
    }
    return body;
}

qsizetype PriceAPI::distinctAsinCount(const QList<ItemOfferRequest>& requests) {
    QSet<QString> asins;
    for (const ItemOfferRequest& request : requests) asins.insert(request.asin);
    return asins.size();
}

// Counts ASINs, not requests: two ASINs asked in two conditions each are four requests but a count
// of 2, so they go out as four single calls. A third ASIN switches the whole list to the batch.
bool PriceAPI::usesBatch(const QList<ItemOfferRequest>& requests) { return distinctAsinCount(requests) >= 3; }

GetOffersResponse PriceAPI::readItemOffersReply(const QByteArray& body) {
    // An unreadable body becomes an empty reply here, with nothing to tell it from a product
    // without offers. The HTTP attempts therefore test the body with isJsonObject before they call
    // this.
    return GetOffersResponse::fromJson(body).value_or(GetOffersResponse{});
}

GetItemOffersBatchResponse PriceAPI::readItemOffersBatchReply(const QByteArray& body) {
    return GetItemOffersBatchResponse::fromJson(body).value_or(GetItemOffersBatchResponse{});
}

GetItemOffersBatchResponse PriceAPI::collectSingleReplies(const QList<GetOffersResponse>& replies) {
    GetItemOffersBatchResponse out;
    QList<ItemOffersResponse> list;
    QString errors = QStringLiteral("");
    for (const GetOffersResponse& reply : replies) {
        if (!reply.error.isEmpty()) errors += reply.error;
        // A reply without a payload adds its error text but no entry, so the result can be shorter
        // than the request list: of three replies with the second failed, two entries remain.
        // Match entries by their ASIN and condition, not by position.
        if (!reply.payload) continue;
        // The payload is copied field by field, so a field added to GetOffersResult reaches the
        // batch shape only if it is copied here too.
        GetOffersResult payload;
        payload.ASIN = reply.payload->ASIN;
        payload.ItemCondition = reply.payload->ItemCondition;
        payload.SKU = reply.payload->SKU;
        payload.status = reply.payload->status;
        payload.Summary = reply.payload->Summary;
        payload.Offers = reply.payload->Offers;
        ItemOffersResponse entry;
        entry.body = GetOffersResponse{std::move(payload), QString()};
        list.append(std::move(entry));
    }
    out.responses = std::move(list);
    out.error = errors;
    return out;
}

GetItemOffersBatchResponse PriceAPI::collectOffers_single_batch(const QList<ItemOfferRequest>& requests,
                                                                const SingleCall& single, const BatchCall& batch) {
    if (requests.isEmpty()) {
        GetItemOffersBatchResponse empty;
        empty.responses = QList<ItemOffersResponse>();
        empty.error = QStringLiteral("");
        return empty;
    }
    if (usesBatch(requests)) return batch(requests);
    QList<GetOffersResponse> replies;
    // One call after the other; a failed one does not stop the rest, and its error is gathered
    // with the others below.
    for (const ItemOfferRequest& request : requests) replies.append(single(request.asin, request.condition));
    return collectSingleReplies(replies);
}

// ---------------------------------------------------------------- HTTP operations

PriceAPI PriceAPI::InitUsingDefaultAccount() { return withActiveAccount<PriceAPI>(); }

GetItemOffersBatchResponse PriceAPI::getOffers(const QList<ItemOfferRequest>& requests) {
    // The lambdas capture this, which is sound because collectOffers_single_batch calls them
    // before it returns and does not keep them.
    return collectOffers_single_batch(
        requests,
        [this](const QString& asin, const QString& condition) { return getItemOffers_ItemCondition(asin, condition); },
        [this](const QList<ItemOfferRequest>& all) { return getItemOffersBatch(all); });
}

GetOffersResponse PriceAPI::getItemOffers_ItemCondition(const QString& asin, const QString& condition) {
    return runWithRetry<GetOffersResponse>(QStringLiteral("getItemOffers"), [&] {
               // The attempt's reply is always wrapped in a filled optional; the empty default
               // below applies only when runWithRetry itself returns nothing.
               return std::optional<GetOffersResponse>(getItemOffers_internal_ItemCondition(asin, condition));
           })
        .value_or(GetOffersResponse{});
}

GetOffersResponse PriceAPI::getItemOffers_internal_ItemCondition(const QString& asin, const QString& condition) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getItemOffers");
    op.usageName = QStringLiteral("getItemOffers");
    op.rateOperation = QStringLiteral("getItemOffers");
    // With no credential the marketplace id is a null string, so building the query does not read
    // through a null pointer.
    op.path = itemOffersPath(asin) + QLatin1Char('?') +
              itemOffersQuery(credential ? credential->marketplaceid : QString(), condition);
    // A success that is not JSON (a page of a proxy, a reply cut short) is
    // an error the seller sees, never offers of nothing.
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<GetOffersResponse>(op, [](const QByteArray& body) -> std::optional<GetOffersResponse> {
               // nullopt marks the body as unreadable, the case op.unreadable decides. Without
               // this test the reader would turn a bad body into an empty success.
               if (!isJsonObject(body)) return std::nullopt;
               return readItemOffersReply(body);
           })
        .value_or(GetOffersResponse{});
}

GetItemOffersBatchResponse PriceAPI::getItemOffersBatch(const QList<ItemOfferRequest>& requests) {
    const QString name = QStringLiteral("getItemOffersBatch");
    // Sends one list with the retries of a whole call. It serves the first batch and each later
    // batch of throttled entries, and every use starts its own runWithRetry.
    auto send = [&](const QList<ItemOfferRequest>& asked) {
        return runWithRetry<GetItemOffersBatchResponse>(name, [&] {
                   return std::optional<GetItemOffersBatchResponse>(getItemOffersBatch_internal(asked));
               })
            .value_or(GetItemOffersBatchResponse{});
    };
    GetItemOffersBatchResponse reply = send(requests);
    // Requests the marketplace throttled inside a batch that went through are
    // asked again, they alone, with the budget and back-off of a throttled
    // call; each batch waits its turn of the operation's published rate.
    RetryCounters entries;
    // Ends when the reply carries an error, when no entry is throttled any more, or when the retry
    // policy refuses another round. The counters in entries live across the rounds, apart from the
    // retries inside send, and so bound the loop.
    while (reply.error.isEmpty()) {
        const QList<ItemOfferRequest> throttled = reply.throttledRequests();
        // The empty test comes first so that a reply with nothing throttled never reaches the
        // retry policy.
        if (throttled.isEmpty() ||
            !SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
                QStringLiteral("RETRY"), credential, entries.rateRetry, entries.retryOtherError, entries.backoffMs,
                entries.tokenRetry, name)) {
            break;
        }
        // Only the throttled requests go out again; the same list is passed to takeRetry with the
        // new answer, so that the two can be matched.
        const GetItemOffersBatchResponse again = send(throttled);
        reply.takeRetry(throttled, again, lastStatus());
    }
    return reply;
}

GetItemOffersBatchResponse PriceAPI::getItemOffersBatch_internal(const QList<ItemOfferRequest>& requests) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getItemOffersBatch");
    op.usageName = QStringLiteral("getItemOffersBatch");
    op.method = "POST";
    op.path = itemOffersBatchPath();
    op.body = buildItemOffersBatchRequest(requests, credential ? credential->marketplaceid : QString()).toJsonText();
    op.rateOperation = QStringLiteral("getItemOffersBatch");
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<GetItemOffersBatchResponse>(
               op,
               [](const QByteArray& body) -> std::optional<GetItemOffersBatchResponse> {
                   // As for the single request, the body must be an object before the lenient
                   // reader sees it.
                   if (!isJsonObject(body)) return std::nullopt;
                   return readItemOffersBatchReply(body);
               })
        .value_or(GetItemOffersBatchResponse{});
}
