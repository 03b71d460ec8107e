#pragma once
// The catalog client (catalog/2022-04-01): keyword and identifier searches of
// the selected marketplace and get item by ASIN. Every operation blocks until
// the reply is handled, runs under the shared retry policy and answers one
// page of parsed item objects; callers turn each into an Item
// (Item::initFromDictionary).
//
//   CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
//   auto page = api.searchCatalogItemsByItemType_identifiersType_pageToken({code}, "ISBN", QString());
//   if (page && !page->hasError() && page->items)
//       for (const QJsonObject& object : *page->items) Item item = Item::initFromDictionary(object);
//
// Statuses 400, 401, 403 and 404 end a call at once with the error "STOP"; a
// 200 reply that cannot be read as a search result (no "items") ends it with
// the final error SPAPIClient::unreadableReplyText(). Every request writes one
// usage row named "searchCatalogItems".
#include "catalog/Item.h"
#include "spapi/PageWalker.h"
#include "spapi/Pagination.h"
#include "spapi/SPAPIClient.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One page of a search, or the one item of get item. A result with an error
// has no item list.
struct searchCatalogItemsResults : SPAPIResponse, JsonModel<searchCatalogItemsResults> {
    std::optional<::Pagination> pagination;       // nextToken of the next page; absent on the last page
    std::optional<QList<QJsonObject>> items;      // in reply order

    static auto fields() {
        return std::tuple{opt("pagination", &searchCatalogItemsResults::pagination),
                          opt("items", &searchCatalogItemsResults::items)};
    }

    // The token of the next page; empty on the last page.
    QString nextPageToken() const;
};

class CatalogAPI : public SPAPIClient {
public:
    static constexpr const char* kPathPrefix = "catalog/2022-04-01";
    static constexpr const char* kIncludedData =
        "attributes,dimensions,identifiers,images,salesRanks,summaries,productTypes,relationships";
    static constexpr int kPageSize = 20;
    static constexpr const char* kUsageName = "searchCatalogItems";
    // A paging walk stops after this many pages even when tokens keep coming.
    static constexpr int kMaxPages = 1000;

    // A client for the account of the selected marketplace.
    static CatalogAPI InitUsingDefaultAccount();

    // One page of the search for items matching every keyword; an empty
    // token asks for the first page.
    std::optional<searchCatalogItemsResults> searchCatalogItemsUsingKeyword_pageToken(const QStringList& keywords,
                                                                                   const QString& pageToken);
    std::optional<searchCatalogItemsResults> searchCatalogItemsUsingKeyword_internal_pageToken(
        const QStringList& keywords, const QString& pageToken);

    // One page of the items carrying any of the identifiers, of one type
    // ("ASIN", "ISBN", "EAN", "UPC", ...; passed on unchecked).
    std::optional<searchCatalogItemsResults> searchCatalogItemsByItemType_identifiersType_pageToken(
        const QStringList& identifiers, const QString& identifiersType, const QString& pageToken);
    std::optional<searchCatalogItemsResults> searchCatalogItemsByItemType_internal_identifiersType_pageToken(
        const QStringList& identifiers, const QString& identifiersType, const QString& pageToken);

    // The one item with this ASIN, as the only element of `items` (no pagination).
    std::optional<searchCatalogItemsResults> getCatalogItem(const QString& asin);
    std::optional<searchCatalogItemsResults> getCatalogItem_internal(const QString& asin);

    // One GET of a fixed item under the token gate, without retries or usage
    // row: nothing when it answers 200, else an Item whose error tells why.
    std::optional<Item> testConnection();

    // ---- every page of a search
    // Asks `page` with an empty token, then with each page's nextToken, until
    // a page has none, a token comes back a second time or kMaxPages pages
    // were read (PageWalker.h). The items of every page read, in order; a
    // page that fails, answers nothing or carries no item list ends the walk
    // and its error becomes the result's, with no item list: the items of
    // the pages before it are never passed on as the whole search. Always a
    // result.
    using PageCall = std::function<std::optional<searchCatalogItemsResults>(const QString& pageToken)>;
    static std::optional<searchCatalogItemsResults> readAllPages(const PageCall& page);
    std::optional<searchCatalogItemsResults> searchCatalogItemsUsingKeyword_allPages(const QStringList& keywords);
    std::optional<searchCatalogItemsResults> searchCatalogItemsByItemType_identifiersType_allPages(
        const QStringList& identifiers, const QString& identifiersType);

    // ---- request paths, after the regional base address
    static QString keywordSearchPath(const QString& marketplaceId, const QStringList& keywords,
                                     const QString& pageToken);
    static QString identifierSearchPath(const QString& marketplaceId, const QStringList& identifiers,
                                        const QString& identifiersType, const QString& pageToken);
    static QString itemPath(const QString& marketplaceId, const QString& asin);

    // ---- 200 replies; nothing when the body cannot be read
    static std::optional<searchCatalogItemsResults> readSearchReply(const QByteArray& body);
    static std::optional<searchCatalogItemsResults> readItemReply(const QByteArray& body);

private:
    QString marketplaceId() const;
    SPAPIOperation operation(const char* logName, const QString& path) const;
};
