#include "catalog/PriceAPI.h"

#include "catalog/IdentifierEncoding.h"

#include <QJsonDocument>
#include <QSet>

QString PriceAPI::itemOffersPath(const QString& asin) {
    return QStringLiteral("products/pricing/v0/items/") + encodeIdentifier(asin) + QStringLiteral("/offers");
}

QString PriceAPI::itemOffersQuery(const QString& marketplaceId, const QString& condition) {
    return QStringLiteral("MarketplaceId=") + marketplaceId + QStringLiteral("&ItemCondition=") + condition +
           QStringLiteral("&CustomerType=Consumer");
}

QString PriceAPI::itemOffersBatchPath() { return QStringLiteral("batches/products/pricing/v0/itemOffers"); }

GetItemOffersBatchRequest PriceAPI::buildItemOffersBatchRequest(const QList<ItemOfferRequest>& requests,
                                                                const QString& marketplaceId) {
    GetItemOffersBatchRequest body;
    body.requests.reserve(requests.size());
    for (const ItemOfferRequest& request : requests) {
        ItemOffersRequest entry;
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

bool PriceAPI::usesBatch(const QList<ItemOfferRequest>& requests) { return distinctAsinCount(requests) >= 3; }

GetOffersResponse PriceAPI::readItemOffersReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    GetOffersResponse reply;
    reply.payload = GetOffersResult::initFromDictionary(document.isObject() ? document.object() : QJsonObject());
    return reply;
}

GetItemOffersBatchResponse PriceAPI::readItemOffersBatchReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return GetItemOffersBatchResponse::initFromDictionary(document.isObject() ? document.object() : QJsonObject());
}

GetItemOffersBatchResponse PriceAPI::collectSingleReplies(const QList<GetOffersResponse>& replies) {
    GetItemOffersBatchResponse out;
    QList<ItemOffersResponse> list;
    QString errors = QStringLiteral("");
    for (const GetOffersResponse& reply : replies) {
        if (!reply.error.isEmpty()) errors += reply.error;
        if (!reply.payload) continue;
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
    for (const ItemOfferRequest& request : requests) replies.append(single(request.asin, request.condition));
    return collectSingleReplies(replies);
}
