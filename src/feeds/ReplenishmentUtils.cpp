#include "feeds/ReplenishmentUtils.h"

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

// The listings of a page and its next-page token; "" when the page failed.
QString takePage(const std::optional<SearchListingsItemsResults>& page, QList<ListingItem>& found) {
    if (!page || page->hasError()) return QString();
    found.append(page->items);
    return page->nextToken();
}

}  // namespace

QList<ListingItem> ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(const QStringList& identifiers,
                                                                                      const QString& identifierType,
                                                                                      bool isStock, ListingAPI& api) {
    const QString joined = identifiers.join(QLatin1Char(','));
    QList<ListingItem> found;
    PageTokenGuard guard;
    QString token = takePage(
        api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(joined, QString(), identifierType, isStock),
        found);
    bool first = true;
    while (guard.follow(token)) {
        if (!first) pauseBetweenPages();
        first = false;
        token = takePage(api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(joined, guard.current(),
                                                                                         identifierType, isStock),
                         found);
    }
    if (guard.stoppedOnRepeat()) {
        Log::write(QStringLiteral("searchListingsItems: the page token %1 came back again; paging stopped")
                       .arg(token));
    }
    return found;
}

QList<ReplishmentProduct> ReplenishmentUtils::checkReplishment_api(const QStringList& asins, ListingAPI& api) {
    QList<ReplishmentProduct> products;
    for (const ListingItem& item :
         searchReplinishment_IdentifierType_isStock_api(asins, QStringLiteral("ASIN"), true, api)) {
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
