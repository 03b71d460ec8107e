/*
 * Runs catalog searches and item lookups as blocking requests and returns parsed results. A
 * retried operation wraps its _internal twin in runWithRetry; the twin builds the path, describes
 * the request in an SPAPIOperation and hands it to runAttempt with the function that reads the
 * body. The _allPages calls sit on top and repeat the one-page call with each next token, so every
 * page goes through the retry policy on its own. The connection test bypasses this chain and calls
 * perform directly.
 */
#include "catalog/CatalogAPI.h"

#include "platform/Log.h"
#include "spapi/HttpReasonPhrase.h"

#include <QJsonDocument>

namespace {

// Statuses that sending the same request again would not normally cure: bad request, no valid
// login, no permission, not found.
const QList<int> kStopStatuses{400, 401, 403, 404};

// The fixed item the connection test asks for.
const char* kConnectionTestAsin = "006017336X";

// Encodes nothing itself, so callers must encode values that come from outside. Example: the pairs
// a, 1 and b, 2 give "a=1&b=2"; the order of the pairs is kept.
QString query(const QList<std::pair<const char*, QString>>& keys) {
    QString out;
    for (const auto& [key, value] : keys) {
        if (!out.isEmpty()) out += QLatin1Char('&');
        out += QString::fromLatin1(key) + QLatin1Char('=') + value;
    }
    return out;
}

QString withPageToken(QString path, const QString& pageToken) {
    // Joined with "&", so the path must already have its "?" and at least one key. The token is
    // encoded because it can hold characters that mean something else in a query.
    if (!pageToken.isEmpty()) path += QStringLiteral("&pageToken=") + SPAPIUtils::encodeValue(pageToken);
    return path;
}

void logRawReply(const QByteArray& body, bool withParsed) {
    Log::write(QStringLiteral("RAW JSON:\n") + QString::fromUtf8(body));
    if (!withParsed) return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not JSON gives a null document and is logged in its raw form only.
    if (!document.isNull()) Log::write(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

}  // namespace

QString searchCatalogItemsResults::nextPageToken() const {
    // Missing pagination and a missing token both become the empty text, so the page walk has a
    // single sign for the last page.
    return pagination ? pagination->nextToken.value_or(QString()) : QString();
}

CatalogAPI CatalogAPI::InitUsingDefaultAccount() { return withActiveAccount<CatalogAPI>(); }

// Without a credential the paths carry an empty marketplace id instead of a null pointer being
// followed.
QString CatalogAPI::marketplaceId() const { return credential ? credential->marketplaceid : QString(); }

SPAPIOperation CatalogAPI::operation(const char* logName, const QString& path) const {
    SPAPIOperation op;
    op.logName = QString::fromLatin1(logName);
    op.usageName = QString::fromLatin1(kUsageName);
    op.path = path;
    op.stopStatuses = kStopStatuses;
    // Both searches share one rate name, whatever their log name. The view compares the
    // characters; comparing the bare pointers would compare addresses.
    op.rateOperation = QString::fromLatin1(QByteArrayView(logName) == "getCatalogItem" ? "getCatalogItem"
                                                                                      : "searchCatalogItems");
    // A success that cannot be read is an error the caller sees, never an
    // empty page that would pass for "nothing found".
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return op;
}

// ---------------------------------------------------------------- paths

QString CatalogAPI::keywordSearchPath(const QString& marketplaceId, const QStringList& keywords,
                                      const QString& pageToken) {
    // A later page repeats the whole query and adds its token at the end, so a token has to be
    // passed with the keywords of the search it came from.
    const QString path = QString::fromLatin1(kPathPrefix) + QStringLiteral("/items?") +
                         query({{"marketplaceIds", SPAPIUtils::encodeValue(marketplaceId)},
                                {"keywords", SPAPIUtils::encodeList(keywords)},
                                {"includedData", QString::fromLatin1(kIncludedData)},
                                {"pageSize", QString::number(kPageSize)}});
    return withPageToken(path, pageToken);
}

QString CatalogAPI::identifierSearchPath(const QString& marketplaceId, const QStringList& identifiers,
                                         const QString& identifiersType, const QString& pageToken) {
    // One identifiersType covers the whole list, so identifiers of different types need separate
    // calls.
    const QString path = QString::fromLatin1(kPathPrefix) + QStringLiteral("/items?") +
                         query({{"marketplaceIds", SPAPIUtils::encodeValue(marketplaceId)},
                                {"identifiers", SPAPIUtils::encodeList(identifiers)},
                                {"includedData", QString::fromLatin1(kIncludedData)},
                                {"identifiersType", SPAPIUtils::encodeValue(identifiersType)},
                                {"pageSize", QString::number(kPageSize)}});
    return withPageToken(path, pageToken);
}

QString CatalogAPI::itemPath(const QString& marketplaceId, const QString& asin) {
    // The ASIN is part of the path here, not a query value, and a single item needs neither page
    // size nor token.
    return QString::fromLatin1(kPathPrefix) + QStringLiteral("/items/") + SPAPIUtils::encodeValue(asin) +
           QLatin1Char('?') +
           query({{"marketplaceIds", SPAPIUtils::encodeValue(marketplaceId)}, {"includedData", QString::fromLatin1(kIncludedData)}});
}

// ---------------------------------------------------------------- replies

std::optional<searchCatalogItemsResults> CatalogAPI::readSearchReply(const QByteArray& body) {
    std::optional<searchCatalogItemsResults> result = searchCatalogItemsResults::fromJson(body);
    // "items" is the one key a search reply must have.
    if (result && !result->items) return std::nullopt;
    // An empty item list passes: it means that nothing was found, while a missing list means that
    // the reply could not be read.
    return result;
}

std::optional<searchCatalogItemsResults> CatalogAPI::readItemReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    searchCatalogItemsResults result;
    // The body is the item itself, so it is wrapped in a list of one and callers can handle it
    // like a search page. No key is checked: any JSON object is accepted, while an array or broken
    // JSON was turned away above.
    result.items = QList<QJsonObject>{document.object()};
    return result;
}

// ---------------------------------------------------------------- operations

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsUsingKeyword_pageToken(
    const QStringList& keywords, const QString& pageToken) {
    // Capturing by reference works because the call blocks: the arguments outlive the last
    // attempt.
    return runWithRetry<searchCatalogItemsResults>(QStringLiteral("searchCatalogItemsUsingKeyword"), [&] {
        return searchCatalogItemsUsingKeyword_internal_pageToken(keywords, pageToken);
    });
}

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsUsingKeyword_internal_pageToken(
    const QStringList& keywords, const QString& pageToken) {
    const SPAPIOperation op =
        operation("searchCatalogItemsUsingKeyword", keywordSearchPath(marketplaceId(), keywords, pageToken));
    return runAttempt<searchCatalogItemsResults>(op, &CatalogAPI::readSearchReply);
}

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsByItemType_identifiersType_pageToken(
    const QStringList& identifiers, const QString& identifiersType, const QString& pageToken) {
    return runWithRetry<searchCatalogItemsResults>(QStringLiteral("searchCatalogItemsByItemType"), [&] {
        return searchCatalogItemsByItemType_internal_identifiersType_pageToken(identifiers, identifiersType,
                                                                               pageToken);
    });
}

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsByItemType_internal_identifiersType_pageToken(
    const QStringList& identifiers, const QString& identifiersType, const QString& pageToken) {
    SPAPIOperation op = operation("searchCatalogItemsByItemType",
                                  identifierSearchPath(marketplaceId(), identifiers, identifiersType, pageToken));
    // Every reply is logged raw; the indented copy is added for a 200 only.
    op.onReply = [](int status, const QByteArray& body) { logRawReply(body, status == 200); };
    return runAttempt<searchCatalogItemsResults>(op, &CatalogAPI::readSearchReply);
}

std::optional<searchCatalogItemsResults> CatalogAPI::getCatalogItem(const QString& asin) {
    return runWithRetry<searchCatalogItemsResults>(QStringLiteral("getCatalogItem"),
                                                   [&] { return getCatalogItem_internal(asin); });
}

std::optional<searchCatalogItemsResults> CatalogAPI::getCatalogItem_internal(const QString& asin) {
    SPAPIOperation op = operation("getCatalogItem", itemPath(marketplaceId(), asin));
    // Unlike the identifier search, this asks for the indented copy at any status, so error
    // replies in JSON are logged in readable form too.
    op.onReply = [](int, const QByteArray& body) { logRawReply(body, true); };
    // Supplies the reason phrase of the status and ignores the error text passed in.
    op.substituteError = [](int status, const QString&) { return HttpReasonPhrase::forStatus(status); };
    return runAttempt<searchCatalogItemsResults>(op, &CatalogAPI::readItemReply);
}

std::optional<Item> CatalogAPI::testConnection() {
    // Filled by hand instead of through operation(), which would set a usage name and the stop
    // statuses. The path leaves out includedData because only the status of the reply matters.
    SPAPIOperation op;
    op.logName = QStringLiteral("testConnection");
    op.rateOperation = QStringLiteral("getCatalogItem");
    op.path = QString::fromLatin1(kPathPrefix) + QStringLiteral("/items/") +
              QString::fromLatin1(kConnectionTestAsin) + QStringLiteral("?marketplaceIds=") +
              SPAPIUtils::encodeValue(marketplaceId());
    const SPAPIAttempt a = perform(op);
    // Nothing means success here, the reverse of the other operations, where a result has to be
    // present.
    if (a.success && a.status == 200) return std::nullopt;
    Item failed;
    // A request held back by the gate, or one with status 600, has no HTTP reason phrase to show,
    // so the attempt's own text is used.
    if (!a.gatePassed || a.status == 600) {
        failed.error = a.error;  // the gate's text, or the system's text of the failure
    } else {
        failed.error = HttpReasonPhrase::forStatus(a.status);
    }
    return failed;
}

// ---------------------------------------------------------------- paging

std::optional<searchCatalogItemsResults> CatalogAPI::readAllPages(const PageCall& page) {
    const PagesRead<searchCatalogItemsResults> read = readEveryPage<searchCatalogItemsResults>({
        .read = page,
        .failure = [](const searchCatalogItemsResults& result) {
            // An empty text marks the page as good. A page without an item list gets a failure
            // text, which is why the loop below may dereference items on every page of a whole
            // walk.
            if (result.hasError()) return result.errorText();
            return result.items ? QString() : PageWalk::unreadableText();
        },
        .nextToken = [](const searchCatalogItemsResults& result) { return result.nextPageToken(); },
        .what = QStringLiteral("Catalog search"),
    });
    searchCatalogItemsResults all;
    if (!read.whole()) {
        all.error = read.error;
        return all;
    }
    // Set before the loop so that a search without matches ends with an empty list; a missing list
    // would look like a failure. Example: pages of 20, 20 and 7 items give one list of 47.
    all.items = QList<QJsonObject>();
    for (const searchCatalogItemsResults& result : read.pages) all.items->append(*result.items);
    return all;
}

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsUsingKeyword_allPages(
    const QStringList& keywords) {
    // The keywords stay the same for the whole walk; only the token changes from page to page.
    return readAllPages(
        [&](const QString& token) { return searchCatalogItemsUsingKeyword_pageToken(keywords, token); });
}

std::optional<searchCatalogItemsResults> CatalogAPI::searchCatalogItemsByItemType_identifiersType_allPages(
    const QStringList& identifiers, const QString& identifiersType) {
    return readAllPages([&](const QString& token) {
        return searchCatalogItemsByItemType_identifiersType_pageToken(identifiers, identifiersType, token);
    });
}
