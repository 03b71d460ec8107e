// catalog/2022-04-01 searchCatalogItems:
//   GET /catalog/2022-04-01/items?marketplaceIds=..&(keywords=..|identifiers=..&identifiersType=..)
//       [&includedData=..][&pageSize=1..20][&pageToken=..][&brandNames=..][&classificationIds=..]
// List values are split on literal commas and each item percent-decoded, so an
// encoded comma (%2C) stays inside its item. 200 answers an ItemSearchResults
// (numberOfResults, pagination, refinements, items); a request the API would
// refuse answers 400 with its error body.
#include "SandboxState.h"

using namespace SandboxText;

namespace {

const QStringList kIncludedData = {"attributes",   "classifications", "dimensions", "identifiers", "images",
                                   "productTypes", "relationships",   "salesRanks", "summaries",   "vendorDetails"};
const QStringList kIdentifierTypes = {"ASIN", "EAN", "GTIN", "ISBN", "JAN", "MINSAN", "SKU", "UPC"};
constexpr int kMaxListItems = 20;
constexpr int kMaxPageSize = 20;
constexpr int kDefaultPageSize = 10;

QString pageToken(int offset) {
    return QString::fromLatin1(QByteArray("page:" + QByteArray::number(offset)).toBase64());
}

std::optional<int> offsetOf(const QString& token) {
    const QByteArray plain = QByteArray::fromBase64(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!plain.startsWith("page:")) return std::nullopt;
    bool ok = false;
    const int offset = plain.mid(5).toInt(&ok);
    if (!ok || offset < 0) return std::nullopt;
    return offset;
}

QJsonObject firstEntry(const QJsonObject& item, const char* part) {
    return item.value(QLatin1String(part)).toArray().first().toObject();
}

QStringList identifiersOf(const QJsonObject& item, const QString& type = {}) {
    QStringList found;
    for (const QJsonValue& entry : item.value("identifiers").toArray()) {
        for (const QJsonValue& id : entry.toObject().value("identifiers").toArray()) {
            const QJsonObject o = id.toObject();
            if (type.isEmpty() || o.value("identifierType").toString() == type)
                found.append(o.value("identifier").toString());
        }
    }
    return found;
}

bool matchesIdentifier(const QJsonObject& item, const QString& type, const QStringList& wanted) {
    const QStringList own =
        type == QLatin1String("ASIN") ? QStringList{item.value("asin").toString()} : identifiersOf(item, type);
    for (const QString& w : wanted) {
        for (const QString& o : own) {
            if (w.compare(o, Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

bool matchesKeywords(const QJsonObject& item, const QStringList& keywords) {
    const QJsonObject summary = firstEntry(item, "summaries");
    const QString text = (summary.value("itemName").toString() + ' ' + summary.value("brand").toString() + ' ' +
                          summary.value("manufacturer").toString())
                             .toLower();
    QStringList codes = identifiersOf(item);
    codes.append(item.value("asin").toString());
    for (const QString& keyword : keywords) {
        const QString k = keyword.trimmed().toLower();
        if (k.isEmpty()) continue;
        if (text.contains(k)) continue;
        if (codes.contains(k, Qt::CaseInsensitive)) continue;
        return false;
    }
    return true;
}

// Per-marketplace entries relabelled for the marketplace asked for.
QJsonValue relabelled(const QJsonValue& part, const QString& marketplaceId, bool attributes) {
    if (attributes) {
        QJsonObject byName = part.toObject();
        for (auto it = byName.begin(); it != byName.end(); ++it) {
            QJsonArray values = it.value().toArray();
            for (qsizetype i = 0; i < values.size(); ++i) {
                QJsonObject v = values[i].toObject();
                if (v.contains("marketplace_id")) v["marketplace_id"] = marketplaceId;
                values[i] = v;
            }
            it.value() = values;
        }
        return byName;
    }
    QJsonArray entries = part.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject e = entries[i].toObject();
        e["marketplaceId"] = marketplaceId;
        entries[i] = e;
    }
    return entries;
}

QJsonObject refinementsOf(const QList<QJsonObject>& items) {
    QList<QPair<QString, int>> brands;
    QList<QPair<QJsonObject, int>> classes;
    for (const QJsonObject& item : items) {
        const QJsonObject summary = firstEntry(item, "summaries");
        if (const QString brand = summary.value("brand").toString(); !brand.isEmpty()) {
            auto it = std::find_if(brands.begin(), brands.end(), [&](const auto& b) { return b.first == brand; });
            if (it == brands.end()) {
                brands.append({brand, 1});
            } else {
                ++it->second;
            }
        }
        if (const QJsonObject c = summary.value("browseClassification").toObject(); !c.isEmpty()) {
            auto it = std::find_if(classes.begin(), classes.end(), [&](const auto& k) {
                return k.first.value("classificationId") == c.value("classificationId");
            });
            if (it == classes.end()) {
                classes.append({c, 1});
            } else {
                ++it->second;
            }
        }
    }
    QJsonArray brandList, classList;
    for (const auto& [name, count] : brands)
        brandList.append(QJsonObject{{"numberOfResults", count}, {"brandName", name}});
    for (const auto& [c, count] : classes) {
        classList.append(QJsonObject{{"numberOfResults", count},
                                     {"displayName", c.value("displayName")},
                                     {"classificationId", c.value("classificationId")}});
    }
    return {{"brands", brandList}, {"classifications", classList}};
}

}  // namespace

void Sandbox::State::installCatalogService() {
    serve("GET", "/catalog/2022-04-01/items", [this](const httplib::Request& req, httplib::Response& res) {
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

        const QStringList marketplaces = list("marketplaceIds").value_or(QStringList());
        if (marketplaces.isEmpty() || marketplaces.first().isEmpty()) {
            return invalid("Missing required parameter: marketplaceIds");
        }
        if (marketplaces.size() > 1) return invalid("marketplaceIds accepts one marketplace identifier");
        const QString marketplaceId = marketplaces.first();
        if (!sandboxKnowsMarketplace(marketplaceId)) {
            return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(marketplaceId));
        }

        const auto identifiers = list("identifiers");
        const auto keywords = list("keywords");
        if (identifiers && keywords) return invalid("identifiers and keywords cannot be used in the same request");
        if ((!identifiers || identifiers->isEmpty()) && (!keywords || keywords->isEmpty())) {
            return invalid("Either identifiers or keywords is required");
        }
        const auto brandNames = list("brandNames");
        const auto classificationIds = list("classificationIds");
        QString identifiersType;
        if (identifiers) {
            if (identifiers->size() > kMaxListItems) return invalid("identifiers accepts at most 20 identifiers");
            if (brandNames || classificationIds || single("keywordsLocale")) {
                return invalid("brandNames, classificationIds and keywordsLocale cannot be used with identifiers");
            }
            identifiersType = single("identifiersType").value_or(QString());
            if (identifiersType.isEmpty()) return invalid("identifiersType is required with identifiers");
            if (!kIdentifierTypes.contains(identifiersType)) {
                return invalid(QStringLiteral("Invalid identifiersType: %1").arg(identifiersType));
            }
            if (identifiersType == QLatin1String("SKU") && single("sellerId").value_or(QString()).isEmpty()) {
                return invalid("sellerId is required when identifiersType is SKU");
            }
        } else if (keywords->size() > kMaxListItems) {
            return invalid("keywords accepts at most 20 keywords");
        }

        QStringList included = list("includedData").value_or(QStringList{"summaries"});
        for (const QString& set : included) {
            if (!kIncludedData.contains(set)) return invalid(QStringLiteral("Invalid includedData: %1").arg(set));
        }

        int pageSize = kDefaultPageSize;
        if (const auto size = single("pageSize")) {
            bool ok = false;
            pageSize = size->toInt(&ok);
            if (!ok || pageSize < 1 || pageSize > kMaxPageSize) return invalid("pageSize must be from 1 to 20");
        }
        int offset = 0;
        if (const auto token = single("pageToken"); token && !token->isEmpty()) {
            const auto decodedOffset = offsetOf(*token);
            if (!decodedOffset) return invalid("Invalid pageToken");
            offset = *decodedOffset;
        }

        QList<State::CatalogEntry> catalogCopy;
        {
            std::lock_guard lock(mutex);
            catalogCopy = catalog;
        }
        QList<QJsonObject> matches;
        QList<bool> relabel;
        for (const State::CatalogEntry& entry : catalogCopy) {
            const QJsonObject& item = entry.item;
            const bool hit =
                identifiers ? matchesIdentifier(item, identifiersType, *identifiers) : matchesKeywords(item, *keywords);
            if (!hit) continue;
            const QJsonObject summary = firstEntry(item, "summaries");
            if (brandNames && !brandNames->contains(summary.value("brand").toString(), Qt::CaseInsensitive)) continue;
            if (classificationIds &&
                !classificationIds->contains(summary.value("browseClassification")["classificationId"].toString())) {
                continue;
            }
            matches.append(item);
            relabel.append(entry.forEveryMarketplace);
        }

        QJsonArray items;
        for (int i = offset; i < matches.size() && i < offset + pageSize; ++i) {
            QJsonObject out{{"asin", matches[i].value("asin")}};
            for (const QString& set : included) {
                if (!matches[i].contains(set)) continue;
                const QJsonValue part = matches[i].value(set);
                out[set] = relabel[i] ? relabelled(part, marketplaceId, set == QLatin1String("attributes")) : part;
            }
            items.append(out);
        }
        QJsonObject reply{
            {"numberOfResults", int(matches.size())}, {"refinements", refinementsOf(matches)}, {"items", items}};
        QJsonObject pagination;
        if (offset + pageSize < matches.size()) pagination["nextToken"] = pageToken(offset + pageSize);
        if (offset > 0) pagination["previousToken"] = pageToken(std::max(0, offset - pageSize));
        if (!pagination.isEmpty()) reply["pagination"] = pagination;
        answerJson(res, 200, reply);
    });
}
