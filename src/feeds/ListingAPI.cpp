/*
 * Searches a seller's listings by identifier, turning the arguments into one request path and
 * handing it to the shared client. The public search goes through the retry wrapper, which runs
 * the single-attempt method; that one describes the operation and leaves its path to be built late
 * from the client's credential. Each call yields one page, so a caller walks the pages by passing
 * in the next page token.
 */
#include "feeds/ListingAPI.h"

ListingAPI ListingAPI::InitUsingDefaultAccount() { return withActiveAccount<ListingAPI>(); }

ListingAPI ListingAPI::InitWithAccount(const CredentialRef& credential) {
    ListingAPI client;
    client.credential = credential;
    return client;
}

QString ListingAPI::searchPath(const QString& identifiers, const QString& pageToken, const QString& identifierType,
                               bool isStock) const {
    // Without a credential both ids are empty and the path is still built, so this method does not
    // check the account.
    const QString sellerId = credential ? credential->sellerid : QString();
    const QString marketplaceId = credential ? credential->marketplaceid : QString();
    // Split again below so that each part is encoded on its own. `identifiers` is treated
    // likewise, which means that a single identifier must not contain a comma.
    QString included = QStringLiteral("summaries,attributes,issues");
    if (isStock) included += QStringLiteral(",fulfillmentAvailability");
    // The identifiers keep their literal separators; each one is encoded.
    QString path = QStringLiteral("listings/2021-08-01/items/") + SPAPIUtils::encodeValue(sellerId) +
                   QStringLiteral("?marketplaceIds=") + SPAPIUtils::encodeValue(marketplaceId) +
                   QStringLiteral("&includedData=") + SPAPIUtils::encodeList(included.split(QLatin1Char(','))) +
                   QStringLiteral("&identifiers=") +
                   SPAPIUtils::encodeList(identifiers.split(QLatin1Char(','))) + QStringLiteral("&identifiersType=") +
                   SPAPIUtils::encodeValue(identifierType) + QStringLiteral("&pageSize=20");
    // Left out for the first page instead of being sent empty.
    if (!pageToken.isEmpty()) path += QStringLiteral("&pageToken=") + SPAPIUtils::encodeValue(pageToken);
    return path;
}

std::optional<SearchListingsItemsResults> ListingAPI::searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(
    const QString& identifiers, const QString& pageToken, const QString& identifierType, bool isStock) {
    // The lambda captures by reference, as it is used only while this call runs.
    return runWithRetry<SearchListingsItemsResults>(QStringLiteral("searchListingsItemByIdentifier"), [&] {
        return searchListingsItemByIdentifier_internal_nextToken_Idenditifer_isStock(identifiers, pageToken,
                                                                                     identifierType, isStock);
    });
}

std::optional<SearchListingsItemsResults>
ListingAPI::searchListingsItemByIdentifier_internal_nextToken_Idenditifer_isStock(const QString& identifiers,
                                                                                  const QString& pageToken,
                                                                                  const QString& identifierType,
                                                                                  bool isStock) {
    SPAPIOperation op;
    op.logName = QStringLiteral("searchListingsItemByIdentifier");
    op.usageName = QStringLiteral("searchListingsItems");
    // Made after the token gate, from the account it passed (its seller id included).
    op.makePath = [this, identifiers, pageToken, identifierType, isStock](const CredentialData&) {
        return searchPath(identifiers, pageToken, identifierType, isStock);
    };
    // The seller id is part of the path itself, so the request cannot be formed without it.
    op.needsSellerId = true;
    // The marketplace's own operation name, whereas the log name above is that of this client's
    // method.
    op.rateOperation = QStringLiteral("searchListingsItems");
    return runAttempt<SearchListingsItemsResults>(op);
}
