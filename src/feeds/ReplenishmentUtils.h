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

class ReplenishmentUtils {
public:
    ReplenishmentUtils() = delete;

    // Every listing of every page for `identifiers` (at most 20, of
    // `identifierType` "SKU", "FNSKU" or "ASIN"), in reply order. A failed
    // page ends the search with what was found before it; empty when nothing
    // was found. There is no pause before the second page and 0.5 s before
    // each later one; the paging stops when a page token comes back a second
    // time or after 1,000 pages.
    static QList<ListingItem> searchReplinishment_IdentifierType_isStock_api(const QStringList& identifiers,
                                                                             const QString& identifierType,
                                                                             bool isStock, ListingAPI& api);
    // The relist candidates of `asins`: one record per listing found by ASIN
    // with stock, in the same order.
    static QList<ReplishmentProduct> checkReplishment_api(const QStringList& asins, ListingAPI& api);
    // The record of one listing.
    static ReplishmentProduct Mapping(const ListingItem& item);

    static constexpr int kPauseBetweenPagesMs = 500;
};
