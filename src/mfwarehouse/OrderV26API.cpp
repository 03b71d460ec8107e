/*
 * Fetches one page of orders per call in three nested steps: the public search hands an attempt to
 * the retry runner, the attempt describes its request as an SPAPIOperation, and the path is built
 * once a credential is at hand. Paging is left to the caller, who passes the previous page's token
 * back in. No state is kept here between calls.
 */
#include "mfwarehouse/OrderV26API.h"

#include "spapi/SPAPIUtils.h"

namespace {
const QString kSearchOrders = QStringLiteral("searchOrders");
}

OrderV26API OrderV26API::InitUsingDefaultAccount() { return withActiveAccount<OrderV26API>(); }

QString OrderV26API::searchPath(const QString& marketplaceId, const QString& fulfilledBy,
                                const QString& fulfillmentStatuses, const QString& createdAfter,
                                const QString& nextToken) {
    // The four-text arg() fills all markers in one pass, so a percent escape inside an encoded
    // value, such as %2F, is not taken for a marker; chained arg() calls would risk that.
    QString path = QStringLiteral("orders/2026-01-01/orders?marketplaceIds=%1&fulfilledBy=%2&fulfillmentStatuses=%3&createdAfter=%4")
                       .arg(SPAPIUtils::encodeValue(marketplaceId), SPAPIUtils::encodeValue(fulfilledBy),
                            SPAPIUtils::encodeList(fulfillmentStatuses.split(QLatin1Char(','))), createdAfter);
    if (!nextToken.isEmpty()) path += QStringLiteral("&paginationToken=") + SPAPIUtils::encodeValue(nextToken);
    return path;
}

std::optional<searchOrdersRespose> OrderV26API::searchOrders_fulfillmentStatus_CreatedAfter_nextToken(
    const QString& fulfilledBy, const QString& fulfillmentStatuses, const QString& createdAfter,
    const QString& nextToken) {
    return runWithRetry<searchOrdersRespose>(kSearchOrders, [&] {
        return searchOrders_internal_fulfillmentStatus_CreatedAfter_nextToken(fulfilledBy, fulfillmentStatuses,
                                                                            createdAfter, nextToken);
    });
}

std::optional<searchOrdersRespose> OrderV26API::searchOrders_internal_fulfillmentStatus_CreatedAfter_nextToken(
    const QString& fulfilledBy, const QString& fulfillmentStatuses, const QString& createdAfter,
    const QString& nextToken) {
    SPAPIOperation op;
    op.logName = kSearchOrders;
    op.usageName = kSearchOrders;
    op.rateOperation = kSearchOrders;
    // The marketplace id is the one of the credential that passed the gate.
    op.makePath = [=](const CredentialData& credential) {
        return searchPath(credential.marketplaceid, fulfilledBy, fulfillmentStatuses, createdAfter, nextToken);
    };
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    std::optional<searchOrdersRespose> reply = runAttempt<searchOrdersRespose>(op);
    // An unset error becomes an empty text, so a reply without an "error" key still carries a set
    // value that means success.
    if (reply && !reply->error) reply->error = QString();
    return reply;
}
