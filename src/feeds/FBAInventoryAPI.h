#pragma once
// The FBA inventory client (fba/inventory/v1 getInventorySummaries): the
// seller's inventory in Amazon's fulfilment network for a set of seller
// SKUs in the active account's marketplace, one page per call, or every page
// of them at once (getInventorySummaries_allPages).
#include "spapi/PageWalker.h"
#include "spapi/Pagination.h"
#include "spapi/SPAPIClient.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>

#include <optional>

// One seller SKU's inventory summary; every key is required.
struct InventorySummary : JsonModel<InventorySummary> {
    QString asin;
    QString fnSku;
    QString sellerSku;
    QString condition;  // as the seller describes it ("NewItem", "UsedGood", ...)
    QString productName;
    qint64 totalQuantity = 0;

    static auto fields() {
        using S = InventorySummary;
        return std::tuple{req("asin", &S::asin),           req("fnSku", &S::fnSku),
                          req("sellerSku", &S::sellerSku), req("condition", &S::condition),
                          req("productName", &S::productName), req("totalQuantity", &S::totalQuantity)};
    }
};

struct GetInventorySummariesResult : JsonModel<GetInventorySummariesResult> {
    QList<InventorySummary> inventorySummaries;

    static auto fields() {
        return std::tuple{req("inventorySummaries", &GetInventorySummariesResult::inventorySummaries)};
    }
};

struct GetInventorySummariesResponse : SPAPIResponse, JsonModel<GetInventorySummariesResponse> {
    std::optional<Pagination> pagination;
    std::optional<GetInventorySummariesResult> payload;

    // pagination.nextToken, or "" when there is none.
    QString nextToken() const;

    static auto fields() {
        using R = GetInventorySummariesResponse;
        return std::tuple{opt("pagination", &R::pagination), opt("payload", &R::payload), opt("error", &R::error)};
    }
};

class FBAInventoryAPI : public SPAPIClient {
public:
    // A client for the active account.
    static FBAInventoryAPI InitUsingDefaultAccount();

    // One page of the inventory summaries of `sellerSkus` (seller SKUs joined
    // by ","). With a non-empty `nextToken` the page of that token is asked
    // for and the SKUs are not sent. Each SKU and the token are encoded once
    // (a SKU the caller already percent-encoded is not encoded again); the
    // commas between SKUs stay as they are. Retried as every client is;
    // nothing when a status-200 reply does not map.
    std::optional<GetInventorySummariesResponse> getInventorySummaries_nextToken(const QString& sellerSkus,
                                                                                 const QString& nextToken);
    // One attempt of it.
    std::optional<GetInventorySummariesResponse> getInventorySummaries_internal_nextToken(const QString& sellerSkus,
                                                                                          const QString& nextToken);

    // Every page of the summaries of `sellerSkus`, following each page's
    // next-page token, or the failure of the page that kept them from being
    // read whole (a page without its payload cannot be read); `beforePage`
    // runs before each further page.
    PagesRead<GetInventorySummariesResponse> getInventorySummaries_allPages(
        const QString& sellerSkus, const PageWalk::BeforePage& beforePage = {});

    // The request path (relative to the regional base address).
    QString summariesPath(const QString& sellerSkus, const QString& nextToken) const;

    // A 200 reply: nothing when it is not a JSON object, or its payload
    // lacks "inventorySummaries" or holds no list there. A summary that
    // lacks one of its six keys (the published model requires none of
    // them) is left out with a log line; the rest of the page is kept.
    static std::optional<GetInventorySummariesResponse> readSummariesReply(const QByteArray& body);
};
