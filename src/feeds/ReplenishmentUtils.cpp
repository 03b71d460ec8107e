/*
 * Looks up the seller's existing listings by SKU or ASIN and hands them back as they came or as
 * relist candidates. The SKU and ASIN lookups both go through one paged search, which gathers
 * pages on the calling thread until the token guard ends the paging. Failure travels in a string
 * beside the list: once a page after the first is lost, the string holds a reason and the list is
 * empty. Nothing is kept between calls.
 */
#include "feeds/ReplenishmentUtils.h"

#include "app/Utilities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

namespace {

// The pause between two later pages: on the GUI thread the windows stay drawn
// meanwhile (input swallowed); the clock may be a test's.
void pauseBetweenPages() {
    Dispatch::runWaiting([] {
        Clock::instance().sleepFor(std::chrono::milliseconds(ReplenishmentUtils::kPauseBetweenPagesMs));
    });
}

}  // namespace

QList<ListingItem> ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(const QStringList& identifiers,
                                                                                      const QString& identifierType,
                                                                                      bool isStock, ListingAPI& api,
                                                                                      QString* failure) {
    // Cleared first, so a string reused from an earlier search cannot pass its old error off as
    // this one's.
    if (failure) failure->clear();
    const QString joined = identifiers.join(QLatin1Char(','));
    QList<ListingItem> found;
    std::optional<SearchListingsItemsResults> page =
        api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(joined, QString(), identifierType, isStock);
    // A first page that fails finds nothing.
    if (!page || page->hasError()) return found;
    found.append(page->items);
    PageTokenGuard guard;
    // True only until the second page is asked for. A search of four pages pauses before the third
    // and the fourth, 1 s in all.
    bool first = true;
    while (guard.follow(page->nextToken())) {
        if (!first) pauseBetweenPages();
        first = false;
        page = api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(joined, guard.current(), identifierType,
                                                                                isStock);
        // A later page that fails is the search's failure: the pages before
        // it are not the whole list, so none of them is answered.
        if (!page || page->hasError()) {
            const QString text = page ? page->errorText() : QString();
            Log::write(QStringLiteral("searchListingsItems: a later page failed: %1").arg(text));
            // The text must not be empty: listingsOfSKUs_showingFailure tells a lost page from a
            // search without listings by this string alone.
            if (failure) *failure = text.isEmpty() ? QStringLiteral("The marketplace did not answer a page of listings") : text;
            return {};
        }
        found.append(page->items);
    }
    // The page is still valid here, since a missing or failed one has already returned. The
    // listings gathered before the repeat are kept and answered.
    if (guard.stoppedOnRepeat()) {
        Log::write(QStringLiteral("searchListingsItems: the page token %1 came back again; paging stopped")
                       .arg(page->nextToken()));
    }
    return found;
}

std::optional<QList<ListingItem>> ReplenishmentUtils::listingsOfSKUs_showingFailure(const QStringList& skus,
                                                                                 ListingAPI& api) {
    QString failure;
    // A failed first page leaves the failure text empty, so the caller then gets an empty list,
    // not nullopt.
    QList<ListingItem> found =
        searchReplinishment_IdentifierType_isStock_api(skus, QStringLiteral("SKU"), false, api, &failure);
    if (!failure.isEmpty()) {
        Utilities::LogErrorText_showMsg(failure, true);
        return std::nullopt;
    }
    return found;
}

QList<ReplishmentProduct> ReplenishmentUtils::checkReplishment_api(const QStringList& asins, ListingAPI& api,
                                                                  QString* failure) {
    QList<ReplishmentProduct> products;
    // After a failure the search answers an empty list, so the loop adds nothing and the caller
    // has to look at the failure text.
    for (const ListingItem& item :
         searchReplinishment_IdentifierType_isStock_api(asins, QStringLiteral("ASIN"), true, api, failure)) {
        products.append(Mapping(item));
    }
    return products;
}

ReplishmentProduct ReplenishmentUtils::Mapping(const ListingItem& item) {
    ReplishmentProduct p;
    p.sku = item.sku.value_or(QString());
    p.asin = item.asin();
    p.price = 0.0;
    p.qty = item.quantity();
    p.fnsku = item.fnsku();
    // A listing may come without a summary, or with one that has no name; the title is then a null
    // string.
    const auto summary = item.firstSummary();
    p.title = summary && summary->itemName ? *summary->itemName : QString();
    p.condition = item.conditionType();
    p.isfba = item.isFBA();
    p.fulfillmentby = p.isfba ? QStringLiteral("Amazon") : QStringLiteral("Merchant");
    p.note = item.conditionNote();
    p.replishQty = 0;
    p.isreplish = false;
    return p;
}
