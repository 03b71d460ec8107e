#pragma once
// The replenishment lookup: the seller's existing listings for a set of
// identifiers, every result page followed, and the relist candidates of a
// product. Runs on the caller's thread and blocks it for every page (and the
// half-second pauses between later pages).
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplishmentProduct.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ReplenishmentUtils {
public:
    ReplenishmentUtils() = delete;

    // Every listing of every page for `identifiers` (at most 20, of
    // `identifierType` "SKU", "FNSKU" or "ASIN"), in reply order; empty when
    // nothing was found. A first page that fails finds nothing. A later page
    // that fails is the search's failure: nothing is answered (the pages
    // before it are not the whole list) and `*failure` holds its error text;
    // `*failure` is empty otherwise. There is no pause before the second page
    // and 0.5 s before each later one; the paging stops when a page token
    // comes back a second time or after 1,000 pages.
    static QList<ListingItem> searchReplinishment_IdentifierType_isStock_api(const QStringList& identifiers,
                                                                             const QString& identifierType,
                                                                             bool isStock, ListingAPI& api,
                                                                             QString* failure);
    // Every listing of the seller's `skus`, as above without the stock
    // condition; nothing when a later page failed, its failure shown.
    static std::optional<QList<ListingItem>> listingsOfSKUs_showingFailure(const QStringList& skus, ListingAPI& api);
    // The relist candidates of `asins`: one record per listing found by ASIN
    // with stock, in the same order; failures as above.
    static QList<ReplishmentProduct> checkReplishment_api(const QStringList& asins, ListingAPI& api, QString* failure);
    // The record of one listing.
    static ReplishmentProduct Mapping(const ListingItem& item);

    static constexpr int kPauseBetweenPagesMs = 500;
};
