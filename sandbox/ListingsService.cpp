// listings/2021-08-01, searchListingsItems:
//   GET /listings/2021-08-01/items/{sellerId}?marketplaceIds=..[&includedData=..]
//       [&identifiers=..&identifiersType=..][&pageSize=1..20][&pageToken=..]
// Answers an ItemSearchResults (numberOfResults, pagination, items) over the
// seller's listings (sandbox/data/listings.json and Sandbox::addListing), in
// fixture order. List values are split on literal commas and each item
// percent-decoded, so an encoded comma (%2C) stays inside its item.
//
// Identifiers: SKU matches the listing's SKU exactly; ASIN and FNSKU match
// the listing's, letter case ignored; EAN, UPC, GTIN, ISBN, JAN and MINSAN
// match the catalog identifiers of that type of the listing's product.
// Without identifiers every listing is found.
//
// Each item carries the data sets asked for: summaries (marketplace, ASIN,
// product type, condition type, statuses, FNSKU when the listing has one,
// item name, dates and the catalog's main image), attributes (condition_note
// when the listing has a note, item_weight when it has a weight), issues (as
// the fixture gives them) and fulfillmentAvailability (one entry: AMAZON_<region>
// for a listing fulfilled by Amazon, DEFAULT otherwise, with its quantity).
// A sellerId other than the seller of the access token answers 403; a
// missing or malformed parameter 400, each with {"errors":[...]}.
#include "SandboxState.h"

#include <QFile>

#include <algorithm>

using namespace SandboxText;

namespace {

const QStringList kListingsIncludedData = {"summaries", "attributes",    "issues",        "offers",
                                   "fulfillmentAvailability", "procurement", "relationships", "productTypes"};
const QStringList kListingsIdentifierTypes = {"ASIN", "EAN", "FNSKU", "GTIN", "ISBN", "JAN", "MINSAN", "SKU", "UPC"};
constexpr int kMaxIdentifiers = 20;
constexpr int kListingsMaxPageSize = 20;
constexpr int kListingsDefaultPageSize = 10;

bool matches(const QJsonObject& listing, const std::optional<Sandbox::State::CatalogEntry>& product,
             const QString& type, const QStringList& identifiers) {
    auto anyEquals = [&](const QString& value, Qt::CaseSensitivity cs) {
        return !value.isEmpty() &&
               std::any_of(identifiers.cbegin(), identifiers.cend(),
                           [&](const QString& id) { return id.compare(value, cs) == 0; });
    };
    if (type == QLatin1String("SKU")) return anyEquals(text(listing, "sku"), Qt::CaseSensitive);
    if (type == QLatin1String("ASIN")) return anyEquals(text(listing, "asin"), Qt::CaseInsensitive);
    if (type == QLatin1String("FNSKU")) return anyEquals(text(listing, "fnSku"), Qt::CaseInsensitive);
    if (!product) return false;
    for (const QJsonValue& entry : product->item.value("identifiers").toArray()) {
        for (const QJsonValue& id : entry.toObject().value("identifiers").toArray()) {
            const QJsonObject o = id.toObject();
            if (text(o, "identifierType") == type && anyEquals(text(o, "identifier"), Qt::CaseInsensitive)) return true;
        }
    }
    return false;
}

// The fulfilment channel code of a listing in a marketplace.
QString channelCodeOf(const QJsonObject& listing, const QString& marketplaceId) {
    if (listing.contains("fulfillmentChannelCode")) return text(listing, "fulfillmentChannelCode");
    if (text(listing, "fulfilledBy").compare(QLatin1String("Amazon"), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("DEFAULT");
    }
    const QString site = sandboxSellerSiteOf(marketplaceId);
    if (QStringList{"us", "ca", "mx", "br"}.contains(site)) return QStringLiteral("AMAZON_NA");
    if (site == QLatin1String("jp")) return QStringLiteral("AMAZON_JP");
    if (site == QLatin1String("in")) return QStringLiteral("AMAZON_IN");
    if (QStringList{"au", "sg"}.contains(site)) return QStringLiteral("AMAZON_FE");
    return QStringLiteral("AMAZON_EU");
}

}  // namespace

QList<QJsonObject> Sandbox::State::listingFixtures() {
    QFile file(dataFolder() + QStringLiteral("listings.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the listings fixture %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("sandbox: the listings fixture is not JSON (%s at offset %d)", qPrintable(error.errorString()),
                 int(error.offset));
        return {};
    }
    QList<QJsonObject> listings;
    for (const QJsonValue& listing : doc.object().value(QLatin1String("listings")).toArray()) {
        listings.append(listing.toObject());
    }
    return listings;
}

QList<QJsonObject> Sandbox::State::listingsCopy() const {
    std::lock_guard lock(mutex);
    return listings;
}

// A listing with "appearsAfterSearches" above 0 is not shown yet; each
// search that would find it counts it down. The caller must not hold `mutex`.
bool Sandbox::State::listingAppearsNow(const QString& sku) {
    std::lock_guard lock(mutex);
    for (QJsonObject& listing : listings) {
        if (listing.value("sku").toString() != sku || !listing.contains("appearsAfterSearches")) continue;
        const int left = listing.value("appearsAfterSearches").toInt();
        if (left <= 0) return true;
        listing["appearsAfterSearches"] = left - 1;
        saveState();
        return false;
    }
    return true;
}

void Sandbox::State::installListingsService() {
    auto appearsNow = [this](const QJsonObject& listing) {
        return !listing.contains("appearsAfterSearches") || listing.value("appearsAfterSearches").toInt() <= 0 ||
               listingAppearsNow(text(listing, "sku"));
    };
    serve("GET", R"(/listings/2021-08-01/items/([^/]+))", [this, appearsNow](const httplib::Request& req,
                                                                            httplib::Response& res) {
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        auto list = [&](const char* key) -> std::optional<QStringList> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decodedList(*raw);
        };
        auto single = [&](const char* key) -> std::optional<QString> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decoded(*raw);
        };

        const QString seller = decoded(QByteArray::fromStdString(req.matches[1]));
        const QStringList marketplaceIds = list("marketplaceIds").value_or(QStringList());
        if (marketplaceIds.isEmpty() || marketplaceIds.first().isEmpty()) {
            return invalid("Missing required parameter: marketplaceIds");
        }
        for (const QString& id : marketplaceIds) {
            if (!sandboxKnowsMarketplace(id)) return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(id));
        }
        const QString marketplaceId = marketplaceIds.first();

        const QStringList included = list("includedData").value_or(QStringList{"summaries"});
        for (const QString& data : included) {
            if (!kListingsIncludedData.contains(data)) return invalid(QStringLiteral("Invalid includedData: %1").arg(data));
        }

        const auto identifiers = list("identifiers");
        const QString identifiersType = single("identifiersType").value_or(QString());
        if (identifiers) {
            if (identifiers->size() > kMaxIdentifiers) return invalid("identifiers accepts at most 20 identifiers");
            if (identifiersType.isEmpty()) return invalid("identifiersType is required with identifiers");
        }
        if (!identifiersType.isEmpty() && !kListingsIdentifierTypes.contains(identifiersType)) {
            return invalid(QStringLiteral("Invalid identifiersType: %1").arg(identifiersType));
        }

        int pageSize = kListingsDefaultPageSize;
        if (const auto size = single("pageSize")) {
            bool ok = false;
            pageSize = size->toInt(&ok);
            if (!ok || pageSize < 1 || pageSize > kListingsMaxPageSize) return invalid("pageSize must be from 1 to 20");
        }
        int offset = 0;
        if (const auto token = single("pageToken"); token && !token->isEmpty()) {
            const auto decodedOffset = pageOffset("listings:", *token);
            if (!decodedOffset) return invalid("Invalid pageToken");
            offset = *decodedOffset;
        }
        if (seller != sellerOf(req)) {
            return answerError(res, 403, "Unauthorized", "Access to requested resource is denied.");
        }

        // Feeds sent a while ago have made their listings by now.
        settleFeeds();
        QList<QJsonObject> found;
        for (const QJsonObject& listing : listingsCopy()) {
            if (identifiers && !matches(listing, findProduct(text(listing, "asin")), identifiersType, *identifiers)) {
                continue;
            }
            if (!appearsNow(listing)) continue;
            found.append(listing);
        }

        QJsonArray items;
        for (int i = offset; i < found.size() && i < offset + pageSize; ++i) {
            const QJsonObject& listing = found[i];
            const auto product = findProduct(text(listing, "asin"));
            QJsonObject item{{"sku", text(listing, "sku")}};
            if (included.contains("summaries")) {
                QJsonObject summary{{"marketplaceId", marketplaceId},
                                    {"asin", text(listing, "asin")},
                                    {"conditionType", text(listing, "conditionType")},
                                    {"status", listing.contains("status") ? listing.value("status")
                                                                          : QJsonValue(QJsonArray{"BUYABLE", "DISCOVERABLE"})},
                                    {"createdDate", text(listing, "createdDate")},
                                    {"lastUpdatedDate", listing.contains("lastUpdatedDate")
                                                            ? text(listing, "lastUpdatedDate")
                                                            : text(listing, "createdDate")}};
                if (!text(listing, "fnSku").isEmpty()) summary["fnSku"] = text(listing, "fnSku");
                const QString productType = listing.contains("productType")
                                                ? text(listing, "productType")
                                                : (product ? text(firstEntry(product->item, "productTypes"), "productType")
                                                           : QString());
                if (!productType.isEmpty()) summary["productType"] = productType;
                if (product) {
                    summary["itemName"] = text(firstEntry(product->item, "summaries"), "itemName");
                    for (const QJsonValue& image : firstEntry(product->item, "images").value("images").toArray()) {
                        const QJsonObject o = image.toObject();
                        if (text(o, "variant") != QLatin1String("MAIN")) continue;
                        summary["mainImage"] = QJsonObject{
                            {"link", sandboxServedPictureLink(text(o, "link"), baseUrl())}, {"height", o.value("height")}, {"width", o.value("width")}};
                        break;
                    }
                }
                item["summaries"] = QJsonArray{summary};
            }
            if (included.contains("attributes")) {
                QJsonObject attributes;
                if (listing.contains("conditionNote")) {
                    attributes["condition_note"] = QJsonArray{QJsonObject{
                        {"value", text(listing, "conditionNote")}, {"marketplace_id", marketplaceId}}};
                }
                if (listing.contains("itemWeight")) {
                    const QJsonObject weight = listing.value("itemWeight").toObject();
                    attributes["item_weight"] = QJsonArray{QJsonObject{{"value", weight.value("value")},
                                                                       {"unit", weight.value("unit")},
                                                                       {"marketplace_id", marketplaceId}}};
                }
                attributes["condition_type"] = QJsonArray{
                    QJsonObject{{"value", text(listing, "conditionType")}, {"marketplace_id", marketplaceId}}};
                item["attributes"] = attributes;
            }
            if (included.contains("issues")) {
                QJsonArray issues;
                for (const QJsonValue& value : listing.value("issues").toArray()) {
                    QJsonObject issue = value.toObject();
                    issue["marketplaceIds"] = QJsonArray{marketplaceId};
                    issues.append(issue);
                }
                item["issues"] = issues;
            }
            if (included.contains("fulfillmentAvailability")) {
                item["fulfillmentAvailability"] =
                    QJsonArray{QJsonObject{{"fulfillmentChannelCode", channelCodeOf(listing, marketplaceId)},
                                           {"quantity", listing.value("quantity").toInt()}}};
            }
            if (included.contains("productTypes") && product) {
                item["productTypes"] = QJsonArray{QJsonObject{
                    {"marketplaceId", marketplaceId},
                    {"productType", text(firstEntry(product->item, "productTypes"), "productType")}}};
            }
            items.append(item);
        }

        QJsonObject reply{{"numberOfResults", int(found.size())}, {"items", items}};
        QJsonObject pagination;
        if (offset + pageSize < found.size()) pagination["nextToken"] = pageToken("listings:", offset + pageSize);
        if (offset > 0) pagination["previousToken"] = pageToken("listings:", std::max(0, offset - pageSize));
        if (!pagination.isEmpty()) reply["pagination"] = pagination;
        answerJson(res, 200, reply);
    });
}
