#pragma once
// The listings search client (listings/2021-08-01 searchListingsItems): the
// seller's listings for up to 20 identifiers of one kind, one page per call.
//
//   ListingAPI api = ListingAPI::InitUsingDefaultAccount();
//   auto page = api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock("B0SBX00001", "", "ASIN", true);
//   // nothing: a status-200 reply that did not map; page->error: a failure
#include "feeds/ListingItem.h"
#include "spapi/SPAPIClient.h"

#include <QString>

#include <optional>

class ListingAPI : public SPAPIClient {
public:
    // A client for the active account.
    static ListingAPI InitUsingDefaultAccount();
    // A client for the given account.
    static ListingAPI InitWithAccount(const CredentialRef& credential);

    // One page of the listings whose identifiers of `identifierType` ("SKU",
    // "FNSKU" or "ASIN") are among `identifiers` (joined by ","); an empty
    // `pageToken` asks for the first page. With `isStock` the listings carry
    // their stock per fulfilment channel. Each identifier and the token are
    // encoded once (an identifier the caller already percent-encoded is not
    // encoded again). Retried as every client is; nothing when a status-200
    // reply does not map.
    std::optional<SearchListingsItemsResults> searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(
        const QString& identifiers, const QString& pageToken, const QString& identifierType, bool isStock);
    // One attempt of it.
    std::optional<SearchListingsItemsResults> searchListingsItemByIdentifier_internal_nextToken_Idenditifer_isStock(
        const QString& identifiers, const QString& pageToken, const QString& identifierType, bool isStock);

    // The request path of a search (relative to the regional base address).
    QString searchPath(const QString& identifiers, const QString& pageToken, const QString& identifierType,
                       bool isStock) const;
};
