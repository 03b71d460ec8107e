#include "feeds/FBAInventoryAPI.h"

QString GetInventorySummariesResponse::nextToken() const {
    return pagination && pagination->nextToken ? *pagination->nextToken : QString();
}

FBAInventoryAPI FBAInventoryAPI::InitUsingDefaultAccount() { return withActiveAccount<FBAInventoryAPI>(); }

QString FBAInventoryAPI::summariesPath(const QString& sellerSkus, const QString& nextToken) const {
    const QString marketplaceId = SPAPIUtils::encodeValue(credential ? credential->marketplaceid : QString());
    QString query = QStringLiteral("granularityType=Marketplace&granularityId=%1&marketplaceIds=%1").arg(marketplaceId);
    if (!nextToken.isEmpty()) {
        query += QStringLiteral("&nextToken=") + SPAPIUtils::encodeValue(nextToken);
    } else {
        query += QStringLiteral("&sellerSkus=") + SPAPIUtils::encodeList(sellerSkus.split(QLatin1Char(',')));
    }
    return QStringLiteral("fba/inventory/v1/summaries?") + query;
}

std::optional<GetInventorySummariesResponse> FBAInventoryAPI::getInventorySummaries_nextToken(
    const QString& sellerSkus, const QString& nextToken) {
    return runWithRetry<GetInventorySummariesResponse>(QStringLiteral("getInventorySummaries"), [&] {
        return getInventorySummaries_internal_nextToken(sellerSkus, nextToken);
    });
}

std::optional<GetInventorySummariesResponse> FBAInventoryAPI::getInventorySummaries_internal_nextToken(
    const QString& sellerSkus, const QString& nextToken) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getInventorySummaries");
    op.usageName = QStringLiteral("getInventorySummaries");
    op.path = summariesPath(sellerSkus, nextToken);
    return runAttempt<GetInventorySummariesResponse>(op);
}
