#include "printing/FulfillmentInboundAPI.h"

#include "platform/Http.h"

namespace {
const QString kShipmentRetryName = QStringLiteral("getShipmentItemsByShipmentId");
const QString kTokenRetryName = QStringLiteral("getShipmentItemsByNextToken");
const QString kShipmentUsageName = QStringLiteral("getShipmentItemsByShipmentId");
const QString kTokenUsageName = QStringLiteral("getShipmentItems");

QString shipmentItemsMarketplace(const CredentialRef& credential) { return credential ? credential->marketplaceid : QString(); }
}  // namespace

FulfillmentInboundAPI FulfillmentInboundAPI::InitUsingDefaultAccount() {
    return withActiveAccount<FulfillmentInboundAPI>();
}

QString FulfillmentInboundAPI::notAShipmentIdText(const QString& shipmentId) {
    return QStringLiteral("ERROR: \"%1\" is not a shipment id").arg(shipmentId);
}

QString FulfillmentInboundAPI::shipmentItemsPath(const QString& shipmentId, const QString& marketplaceId) {
    return QStringLiteral("fba/inbound/v0/shipments/%1/items?MarketplaceId=%2")
        .arg(SPAPIUtils::encodeValue(shipmentId), SPAPIUtils::encodeValue(marketplaceId));
}

QString FulfillmentInboundAPI::nextTokenPath(const QString& nextToken, const QString& marketplaceId) {
    return QStringLiteral("fba/inbound/v0/shipmentItems?MarketplaceId=%1&NextToken=%2&QueryType=NEXT_TOKEN")
        .arg(SPAPIUtils::encodeValue(marketplaceId), SPAPIUtils::encodeValue(nextToken));
}

GetShipmentItemsResponse FulfillmentInboundAPI::getShipmentItemsByShipmentId(const QString& shipmentId) {
    return withRetry(kShipmentRetryName, [&] { return getShipmentItemsByShipmentId_internal(shipmentId); });
}

GetShipmentItemsResponse FulfillmentInboundAPI::getShipmentItemsByNextToken(const QString& nextToken) {
    return withRetry(kTokenRetryName, [&] { return getShipmentItemsByNextToken_internal(nextToken); });
}

GetShipmentItemsResponse FulfillmentInboundAPI::getShipmentItemsByShipmentId_internal(const QString& shipmentId) {
    // The encoding keeps dots as they are and the address keeps no "%2E":
    // such an id would climb out of the shipments path.
    const QString segment = SPAPIUtils::encodeValue(shipmentId);
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
        GetShipmentItemsResponse refused;
        refused.error = notAShipmentIdText(shipmentId);
        return refused;
    }
    return attempt(kShipmentUsageName, shipmentItemsPath(shipmentId, shipmentItemsMarketplace(credential)));
}

GetShipmentItemsResponse FulfillmentInboundAPI::getShipmentItemsByNextToken_internal(const QString& nextToken) {
    return attempt(kTokenUsageName, nextTokenPath(nextToken, shipmentItemsMarketplace(credential)));
}

GetShipmentItemsResponse FulfillmentInboundAPI::withRetry(const QString& retryName,
                                                          const std::function<GetShipmentItemsResponse()>& once) {
    // The pipeline's policy: 3 rate-limit retries, 1 other, back-off from 2000 ms, 2 token retries.
    const std::optional<GetShipmentItemsResponse> last = runWithRetry<GetShipmentItemsResponse>(
        retryName, [&]() -> std::optional<GetShipmentItemsResponse> { return once(); });
    return last.value_or(GetShipmentItemsResponse());
}

GetShipmentItemsResponse FulfillmentInboundAPI::attempt(const QString& usageName, const QString& path) {
    SPAPIOperation op;
    op.logName = usageName;
    op.usageName = usageName;
    op.rateOperation = usageName;  // paced by its row in SPAPIUsagePlans.cpp
    op.path = path;
    op.stopStatuses = {400, 401, 403, 404};
    const SPAPIAttempt a = perform(op);

    GetShipmentItemsResponse response;
    if (a.success) {
        if (const QString inside = errorsInSuccess(a.body); !inside.isEmpty()) {
            // Errors inside a success: the call's failure, never a page of nothing.
            response.error = inside;
        } else if (!a.readable) {
            // Not the model's shape: no page at all, never a page of nothing.
            response.error = unreadableReplyText();
        } else if (std::optional<GetShipmentItemsResult> page = GetShipmentItemsResult::fromReplyText(a.body)) {
            response.payload = std::move(*page);
        } else {
            response.error = unreadableReplyText();
        }
    } else {
        response.error = a.error;
    }
    // A request that got no reply has no status to record: no usage row.
    const int status = a.status == Http::kTransportFailure ? 0 : a.status;
    if (a.gatePassed) SPAPIUtils::LogAPIUsage_apiname_code(credential, usageName, status);
    return response;
}
