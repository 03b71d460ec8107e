// fba/inventory/v1, getInventorySummaries:
//   GET /fba/inventory/v1/summaries?granularityType=Marketplace&granularityId=..&marketplaceIds=..
//       [&sellerSkus=..|&sellerSku=..][&details=true][&startDateTime=..][&nextToken=..]
// Answers {"payload": {"granularity", "inventorySummaries"}, "pagination"}
// over the seller's listings fulfilled by Amazon (sandbox/data/listings.json
// and Sandbox::addListing), in fixture order, 50 to a page. A summary's
// totalQuantity is the listing's quantity plus its inboundQuantity; its
// condition is the seller's condition text of the listing's condition type
// ("NewItem", "UsedGood", ...); with details=true it carries inventoryDetails.
// sellerSkus (at most 50, split on literal commas, each percent-decoded) or
// sellerSku narrow the summaries to those SKUs; an empty sellerSkus narrows
// nothing. A nextToken carries the query it continues, so the page of a token
// needs no SKUs. A missing or malformed parameter answers 400 with
// {"errors":[...]}.
#include "SandboxState.h"

using namespace SandboxText;

namespace {

constexpr int kPageSize = 50;
constexpr int kMaxSkus = 50;


QString tokenOf(int offset, const QStringList& skus) {
    const QJsonObject state{{"offset", offset}, {"skus", QJsonArray::fromStringList(skus)}};
    return QString::fromLatin1(QJsonDocument(state).toJson(QJsonDocument::Compact).toBase64());
}

// The offset and SKUs a token continues; nothing for a token the sandbox did not hand out.
std::optional<std::pair<int, QStringList>> stateOf(const QString& token) {
    const QByteArray plain = QByteArray::fromBase64(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QJsonDocument doc = QJsonDocument::fromJson(plain);
    if (!doc.isObject() || !doc.object().value("offset").isDouble() || !doc.object().value("skus").isArray()) {
        return std::nullopt;
    }
    QStringList skus;
    for (const QJsonValue& sku : doc.object().value("skus").toArray()) skus.append(sku.toString());
    const int offset = doc.object().value("offset").toInt(-1);
    if (offset < 0) return std::nullopt;
    return std::pair{offset, skus};
}

QString sellerCondition(const QString& conditionType) {
    static const std::map<QString, QString> names{
        {"new_new", "NewItem"},
        {"new_open_box", "NewOpenBox"},
        {"new_oem", "NewOEM"},
        {"refurbished_refurbished", "Refurbished"},
        {"used_like_new", "UsedLikeNew"},
        {"used_very_good", "UsedVeryGood"},
        {"used_good", "UsedGood"},
        {"used_acceptable", "UsedAcceptable"},
        {"collectible_like_new", "CollectibleLikeNew"},
        {"collectible_very_good", "CollectibleVeryGood"},
        {"collectible_good", "CollectibleGood"},
        {"collectible_acceptable", "CollectibleAcceptable"},
        {"club_club", "Club"},
    };
    const auto found = names.find(conditionType);
    return found == names.end() ? QStringLiteral("NewItem") : found->second;
}

}  // namespace

void Sandbox::State::installInventoryService() {
    serve("GET", "/fba/inventory/v1/summaries", [this](const httplib::Request& req, httplib::Response& res) {
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        auto single = [&](const char* key) -> std::optional<QString> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decoded(*raw);
        };

        const QString granularityType = single("granularityType").value_or(QString());
        if (granularityType.isEmpty()) return invalid("Missing required parameter: granularityType");
        if (granularityType != QLatin1String("Marketplace")) {
            return invalid(QStringLiteral("Invalid granularityType: %1").arg(granularityType));
        }
        const QString granularityId = single("granularityId").value_or(QString());
        if (granularityId.isEmpty()) return invalid("Missing required parameter: granularityId");
        if (!sandboxKnowsMarketplace(granularityId)) {
            return invalid(QStringLiteral("Invalid granularityId: %1").arg(granularityId));
        }
        const auto rawMarketplaces = rawQueryValue(req.target, QStringLiteral("marketplaceIds"));
        const QStringList marketplaceIds = rawMarketplaces ? decodedList(*rawMarketplaces) : QStringList();
        if (marketplaceIds.isEmpty() || marketplaceIds.first().isEmpty()) {
            return invalid("Missing required parameter: marketplaceIds");
        }
        if (marketplaceIds.size() > 1) return invalid("marketplaceIds accepts one marketplace");
        if (!sandboxKnowsMarketplace(marketplaceIds.first())) {
            return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(marketplaceIds.first()));
        }
        const auto details = single("details");
        if (details && *details != QLatin1String("true") && *details != QLatin1String("false")) {
            return invalid("details must be true or false");
        }

        int offset = 0;
        QStringList skus;
        if (const auto token = single("nextToken"); token && !token->isEmpty()) {
            const auto state = stateOf(*token);
            if (!state) return invalid("Invalid nextToken");
            offset = state->first;
            skus = state->second;
        } else {
            const auto rawSkus = rawQueryValue(req.target, QStringLiteral("sellerSkus"));
            if (rawSkus && !rawSkus->isEmpty()) skus = decodedList(*rawSkus);
            if (const auto sku = single("sellerSku"); sku && !sku->isEmpty()) skus.append(*sku);
            if (skus.size() > kMaxSkus) return invalid("sellerSkus accepts at most 50 SKUs");
        }

        QList<QJsonObject> found;
        for (const QJsonObject& listing : listingsCopy()) {
            if (text(listing, "fulfilledBy").compare(QLatin1String("Amazon"), Qt::CaseInsensitive) != 0) continue;
            if (!skus.isEmpty() && !skus.contains(text(listing, "sku"))) continue;
            found.append(listing);
        }

        QJsonArray summaries;
        for (int i = offset; i < found.size() && i < offset + kPageSize; ++i) {
            const QJsonObject& listing = found[i];
            const auto product = findProduct(text(listing, "asin"));
            const int fulfillable = listing.value("quantity").toInt();
            const int inbound = listing.value("inboundQuantity").toInt();
            QJsonObject summary{
                {"asin", text(listing, "asin")},
                {"fnSku", text(listing, "fnSku")},
                {"sellerSku", text(listing, "sku")},
                {"condition", sellerCondition(text(listing, "conditionType"))},
                {"lastUpdatedTime", listing.contains("lastUpdatedDate") ? text(listing, "lastUpdatedDate")
                                                                        : text(listing, "createdDate")},
                {"productName",
                 product ? product->item.value("summaries").toArray().first().toObject().value("itemName").toString()
                         : QString()},
                {"totalQuantity", fulfillable + inbound},
                {"stores", QJsonArray{}},
            };
            if (details == QStringLiteral("true")) {
                summary["inventoryDetails"] = QJsonObject{
                    {"fulfillableQuantity", fulfillable},
                    {"inboundWorkingQuantity", inbound},
                    {"inboundShippedQuantity", 0},
                    {"inboundReceivingQuantity", 0},
                    {"reservedQuantity",
                     QJsonObject{{"totalReservedQuantity", 0}, {"pendingCustomerOrderQuantity", 0},
                                 {"pendingTransshipmentQuantity", 0}, {"fcProcessingQuantity", 0}}},
                    {"unfulfillableQuantity", QJsonObject{{"totalUnfulfillableQuantity", 0}}},
                };
            }
            summaries.append(summary);
        }

        QJsonObject reply{
            {"payload",
             QJsonObject{{"granularity",
                          QJsonObject{{"granularityType", granularityType}, {"granularityId", granularityId}}},
                         {"inventorySummaries", summaries}}}};
        if (offset + kPageSize < found.size()) {
            reply["pagination"] = QJsonObject{{"nextToken", tokenOf(offset + kPageSize, skus)}};
        }
        answerJson(res, 200, reply);
    });
}
