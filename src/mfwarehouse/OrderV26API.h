#pragma once
// The client of the marketplace's order search (orders/2026-01-01
// searchOrders): the seller's orders of the credential's marketplace that
// match a fulfilment channel, a set of fulfilment statuses and a creation
// time, one page per call, each order with its lines. Runs through the
// shared request pipeline (token gate, headers, retries, one usage row per
// attempt) and blocks its caller; on the GUI thread the windows stay drawn.
//
//   OrderV26API api = OrderV26API::InitUsingDefaultAccount();
//   auto page = api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken(
//       "MERCHANT", "UNSHIPPED,PARTIALLY_SHIPPED", "2026-02-03T12:00:00.000Z", "");
//   if (!page || page->hasError()) ...
#include "mfwarehouse/OrderV26Models.h"
#include "spapi/SPAPIClient.h"

#include <optional>

class OrderV26API : public SPAPIClient {
public:
    // A client for the active account (SPAPIUpgrade::getActiveAccount).
    static OrderV26API InitUsingDefaultAccount();

    // One page. Retried as every marketplace call is (3 throttled retries, 1
    // for other errors, back-off from 2000 ms, 2 token renewals); a 429 that
    // outlasts them gives "RETRY". A 200 reply that does not read (no
    // `orders`, an order without `orderItems`) gives the final error
    // "ERROR: The marketplace sent a reply that could not be read".
    std::optional<searchOrdersRespose> searchOrders_fulfillmentStatus_CreatedAfter_nextToken(
        const QString& fulfilledBy, const QString& fulfillmentStatuses, const QString& createdAfter,
        const QString& nextToken);
    // One attempt of it.
    std::optional<searchOrdersRespose> searchOrders_internal_fulfillmentStatus_CreatedAfter_nextToken(
        const QString& fulfilledBy, const QString& fulfillmentStatuses, const QString& createdAfter,
        const QString& nextToken);

    // The request path, relative to the regional base address. Each value
    // is encoded once (an already-encoded one is not encoded again); the
    // commas between the statuses stay literal; the created-after time is
    // sent as given; no paginationToken for an empty token.
    static QString searchPath(const QString& marketplaceId, const QString& fulfilledBy,
                              const QString& fulfillmentStatuses, const QString& createdAfter,
                              const QString& nextToken);
};
