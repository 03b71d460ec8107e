#include "catalog/ProductFeesAPI.h"

#include "catalog/IdentifierEncoding.h"

QString ProductFeesAPI::feesEstimatePath(const QString& asin) {
    return QStringLiteral("products/fees/v0/items/") + encodeIdentifier(asin) + QStringLiteral("/feesEstimate");
}

QByteArray ProductFeesAPI::feesEstimateBody(const FeesEstimateRequest& request) {
    GetMyFeesEstimateRequest body;
    body.FeesEstimateRequest = request;
    return body.toJsonText();
}

std::optional<GetMyFeesEstimateResponse> ProductFeesAPI::readFeesEstimateReply(const QByteArray& body) {
    return GetMyFeesEstimateResponse::fromJson(body);
}
