// catalog/2022-04-01:
//   searchCatalogItems
//     GET /catalog/2022-04-01/items?marketplaceIds=..&(keywords=..|identifiers=..&identifiersType=..)
//         [&includedData=..][&pageSize=1..20][&pageToken=..][&brandNames=..][&classificationIds=..]
//         [&sellerId=..  (required with identifiersType SKU)]
//   getCatalogItem
//     GET /catalog/2022-04-01/items/{asin}?marketplaceIds=..[&includedData=..]
// List values are split on literal commas and each item percent-decoded, so an
// encoded comma (%2C) stays inside its item. A search answers an
// ItemSearchResults (numberOfResults, pagination, refinements, items) with the
// matches in catalog order; get item answers the Item itself, 404 when the
// catalog has no such ASIN. A request the API would refuse answers 400 with
// its error body.
//
// Identifiers: ASIN matches the ASIN; ISBN matches the item's ISBN identifiers
// in either form (an ISBN-13 starting 978 also finds the ISBN-10 and the other
// way round); EAN, UPC, GTIN, JAN and MINSAN match identifiers of that type;
// SKU matches a fixture product's seller SKUs when sellerId is the seller of
// the access token. Keywords must each appear in the item name, brand,
// manufacturer or a contributor's name, or equal one of its codes: a list of
// several product codes finds only a product holding every one of them, and
// one code the catalog lacks makes the whole search find nothing. The
// identifiers search finds every product holding any one of its identifiers.
//
// Product pictures:
//   GET /images/I/{name}   the picture a catalog item's image link names: the
//       fixtures write their links on a placeholder host, answered as links
//       to this path, and a cover is drawn for the product (its ASIN is
//       the name up to the first '-'); 404 for a product the catalog lacks.
#include "SandboxState.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <variant>

using namespace SandboxText;

QString sandboxServedPictureLink(const QString& link, const QString& baseUrl) {
    static const QString fixtureHost = QStringLiteral("https://images.sandbox.invalid/");
    if (!link.startsWith(fixtureHost)) return link;
    return baseUrl + QStringLiteral("/images/") + link.mid(fixtureHost.size());
}

namespace {

const QStringList kCatalogIncludedData = {"attributes",   "classifications", "dimensions", "identifiers", "images",
                                   "productTypes", "relationships",   "salesRanks", "summaries",   "vendorDetails"};
const QStringList kCatalogIdentifierTypes = {"ASIN", "EAN", "GTIN", "ISBN", "JAN", "MINSAN", "SKU", "UPC"};
constexpr int kMaxListItems = 20;
constexpr int kCatalogMaxPageSize = 20;
constexpr int kCatalogDefaultPageSize = 10;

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

int isbn10CheckValue(const QString& nineDigits) {
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += (10 - i) * nineDigits[i].digitValue();
    return (11 - sum % 11) % 11;  // 10 is written X
}

int ean13CheckValue(const QString& twelveDigits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += twelveDigits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

// The ISBN-10 of a valid ISBN-13 starting 978 and the other way round; empty
// for anything else (a wrong check digit included).
QString otherIsbnForm(const QString& code) {
    static const QRegularExpression isbn13(QStringLiteral("^978[0-9]{10}$"));
    static const QRegularExpression isbn10(QStringLiteral("^[0-9]{9}[0-9Xx]$"));
    if (isbn13.match(code).hasMatch()) {
        if (ean13CheckValue(code.left(12)) != code[12].digitValue()) return {};
        const int check = isbn10CheckValue(code.mid(3, 9));
        return code.mid(3, 9) + (check == 10 ? QStringLiteral("X") : QString::number(check));
    }
    if (isbn10.match(code).hasMatch()) {
        const int sent = code[9].toUpper() == QLatin1Char('X') ? 10 : code[9].digitValue();
        if (isbn10CheckValue(code.left(9)) != sent) return {};
        const QString body = QStringLiteral("978") + code.left(9);
        return body + QString::number(ean13CheckValue(body));
    }
    return {};
}

bool matchesIdentifier(const Sandbox::State::CatalogEntry& entry, const QString& type, const QStringList& wanted,
                       bool skusVisible) {
    QStringList own;
    if (type == QLatin1String("ASIN")) {
        own = {entry.asin()};
    } else if (type == QLatin1String("SKU")) {
        if (!skusVisible) return false;
        for (const QJsonValue& sku : entry.product.value("sellerSkus").toArray()) own.append(sku.toString());
    } else {
        own = identifiersOf(entry.item, type);
    }
    for (const QString& w : wanted) {
        QStringList forms{w};
        if (type == QLatin1String("ISBN")) {
            if (const QString other = otherIsbnForm(w); !other.isEmpty()) forms.append(other);
        }
        for (const QString& form : forms) {
            if (own.contains(form, Qt::CaseInsensitive)) return true;
        }
    }
    return false;
}

// Every keyword must match, a product code as much as a word (an ISBN in
// either form): a list of several codes finds only a product holding them all.
bool matchesKeywords(const QJsonObject& item, const QStringList& keywords) {
    const QJsonObject summary = firstEntry(item, "summaries");
    QString text = summary.value("itemName").toString() + ' ' + summary.value("brand").toString() + ' ' +
                   summary.value("manufacturer").toString();
    for (const QJsonValue& contributor : summary.value("contributors").toArray()) {
        text += ' ' + contributor.toObject().value("value").toString();
    }
    text = text.toLower();
    QStringList codes = identifiersOf(item);
    codes.append(item.value("asin").toString());
    for (const QString& keyword : keywords) {
        const QString k = keyword.trimmed().toLower();
        if (k.isEmpty()) continue;
        if (text.contains(k)) continue;
        if (codes.contains(k, Qt::CaseInsensitive)) continue;
        // An ISBN finds its book in either form.
        if (const QString other = otherIsbnForm(k.toUpper()); !other.isEmpty() && codes.contains(other, Qt::CaseInsensitive)) {
            continue;
        }
        return false;
    }
    return true;
}

// Per-marketplace entries relabelled for the marketplaces asked for: one copy
// of each entry per marketplace, in the order asked.
QJsonValue relabelled(const QJsonValue& part, const QStringList& marketplaceIds, bool attributes) {
    if (attributes) {
        QJsonObject byName = part.toObject();
        for (auto it = byName.begin(); it != byName.end(); ++it) {
            QJsonArray values;
            for (qsizetype m = 0; m < marketplaceIds.size(); ++m) {
                for (const QJsonValue& value : it.value().toArray()) {
                    QJsonObject v = value.toObject();
                    if (v.contains("marketplace_id")) {
                        v["marketplace_id"] = marketplaceIds[m];
                    } else if (m > 0) {
                        continue;  // a value for every marketplace is given once
                    }
                    values.append(v);
                }
            }
            it.value() = values;
        }
        return byName;
    }
    QJsonArray entries;
    for (const QString& marketplaceId : marketplaceIds) {
        for (const QJsonValue& entry : part.toArray()) {
            QJsonObject e = entry.toObject();
            e["marketplaceId"] = marketplaceId;
            entries.append(e);
        }
    }
    return entries;
}

QJsonValue withPicturesServedFrom(const QJsonValue& images, const QString& baseUrl) {
    QJsonArray perMarketplace = images.toArray();
    for (auto entry = perMarketplace.begin(); entry != perMarketplace.end(); ++entry) {
        QJsonObject e = entry->toObject();
        QJsonArray pictures = e.value("images").toArray();
        for (auto picture = pictures.begin(); picture != pictures.end(); ++picture) {
            QJsonObject p = picture->toObject();
            p["link"] = sandboxServedPictureLink(p.value("link").toString(), baseUrl);
            *picture = p;
        }
        e["images"] = pictures;
        *entry = e;
    }
    return perMarketplace;
}

QJsonObject itemAnswer(const Sandbox::State::CatalogEntry& entry, const QStringList& marketplaceIds,
                       const QStringList& included, const QString& baseUrl) {
    QJsonObject out{{"asin", entry.asin()}};
    for (const QString& set : included) {
        if (!entry.item.contains(set)) continue;
        QJsonValue part = entry.item.value(set);
        if (set == QLatin1String("images")) part = withPicturesServedFrom(part, baseUrl);
        out[set] =
            entry.forEveryMarketplace ? relabelled(part, marketplaceIds, set == QLatin1String("attributes")) : part;
    }
    return out;
}

// A cover for the product: a colour of its own with a darker band, placed by
// the picture's variant (the name after the ASIN). Drawn without text, so the
// sandbox needs no fonts (it runs without a GUI). JPEG, as the links say.
QByteArray pictureOf(const QString& asin, const QString& variant) {
    QImage image(300, 450, QImage::Format_RGB32);
    const QColor colour = QColor::fromHsv(int(qHash(asin) % 360), 90, 200);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 60 + int(qHash(variant.toLower()) % 300), 300, 60), colour.darker(160));
    painter.setPen(QPen(colour.darker(200), 6));
    painter.drawRect(QRect(3, 3, 293, 443));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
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

// The query reader of one catalog request.
struct CatalogQuery {
    const httplib::Request& req;

    std::optional<QStringList> list(const char* key) const {
        const auto raw = rawQueryValue(req.target, QLatin1String(key));
        if (!raw) return std::nullopt;
        return decodedList(*raw);
    }
    std::optional<QString> single(const char* key) const {
        const auto raw = rawQueryValue(req.target, QLatin1String(key));
        if (!raw) return std::nullopt;
        return decoded(*raw);
    }
    // The marketplaces asked for, or the message of a 400.
    std::variant<QStringList, QString> marketplaces(int most) const {
        const QStringList ids = list("marketplaceIds").value_or(QStringList());
        if (ids.isEmpty() || ids.first().isEmpty()) return QStringLiteral("Missing required parameter: marketplaceIds");
        if (ids.size() > most) return QStringLiteral("marketplaceIds accepts one marketplace identifier");
        for (const QString& id : ids) {
            if (!sandboxKnowsMarketplace(id)) return QStringLiteral("Invalid marketplace identifier: %1").arg(id);
        }
        return ids;
    }
    // The data sets asked for (summaries when none), or the message of a 400.
    std::variant<QStringList, QString> includedData() const {
        const QStringList sets = list("includedData").value_or(QStringList{"summaries"});
        for (const QString& set : sets) {
            if (!kCatalogIncludedData.contains(set)) return QStringLiteral("Invalid includedData: %1").arg(set);
        }
        return sets;
    }
};

}  // namespace

void Sandbox::State::installCatalogService() {
    serve("GET", "/catalog/2022-04-01/items", [this](const httplib::Request& req, httplib::Response& res) {
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        const CatalogQuery query{req};

        const auto marketplaces = query.marketplaces(1);
        if (const QString* message = std::get_if<QString>(&marketplaces)) return invalid(*message);
        const QStringList marketplaceIds = std::get<QStringList>(marketplaces);

        const auto identifiers = query.list("identifiers");
        const auto keywords = query.list("keywords");
        if (identifiers && keywords) return invalid("identifiers and keywords cannot be used in the same request");
        if ((!identifiers || identifiers->isEmpty()) && (!keywords || keywords->isEmpty())) {
            return invalid("Either identifiers or keywords is required");
        }
        const auto brandNames = query.list("brandNames");
        const auto classificationIds = query.list("classificationIds");
        QString identifiersType;
        bool skusVisible = false;
        if (identifiers) {
            if (identifiers->size() > kMaxListItems) return invalid("identifiers accepts at most 20 identifiers");
            if (brandNames || classificationIds || query.single("keywordsLocale")) {
                return invalid("brandNames, classificationIds and keywordsLocale cannot be used with identifiers");
            }
            identifiersType = query.single("identifiersType").value_or(QString());
            if (identifiersType.isEmpty()) return invalid("identifiersType is required with identifiers");
            if (!kCatalogIdentifierTypes.contains(identifiersType)) {
                return invalid(QStringLiteral("Invalid identifiersType: %1").arg(identifiersType));
            }
            if (identifiersType == QLatin1String("SKU")) {
                const QString seller = query.single("sellerId").value_or(QString());
                if (seller.isEmpty()) return invalid("sellerId is required when identifiersType is SKU");
                skusVisible = seller == sellerOf(req);
            }
        } else if (keywords->size() > kMaxListItems) {
            return invalid("keywords accepts at most 20 keywords");
        }

        const auto included = query.includedData();
        if (const QString* message = std::get_if<QString>(&included)) return invalid(*message);

        int pageSize = kCatalogDefaultPageSize;
        if (const auto size = query.single("pageSize")) {
            bool ok = false;
            pageSize = size->toInt(&ok);
            if (!ok || pageSize < 1 || pageSize > kCatalogMaxPageSize) return invalid("pageSize must be from 1 to 20");
        }
        int offset = 0;
        if (const auto token = query.single("pageToken"); token && !token->isEmpty()) {
            const auto decodedOffset = pageOffset("page:", *token);
            if (!decodedOffset) return invalid("Invalid pageToken");
            offset = *decodedOffset;
        }

        // Feeds sent a while ago have ended by now (a dimension feed gives its product sizes).
        settleFeeds();
        QList<State::CatalogEntry> matches;
        QList<QJsonObject> matchedItems;
        for (const State::CatalogEntry& entry : catalogCopy()) {
            const bool hit = identifiers ? matchesIdentifier(entry, identifiersType, *identifiers, skusVisible)
                                         : matchesKeywords(entry.item, *keywords);
            if (!hit) continue;
            const QJsonObject summary = firstEntry(entry.item, "summaries");
            if (brandNames && !brandNames->contains(summary.value("brand").toString(), Qt::CaseInsensitive)) continue;
            if (classificationIds &&
                !classificationIds->contains(summary.value("browseClassification")["classificationId"].toString())) {
                continue;
            }
            matches.append(entry);
            matchedItems.append(entry.item);
        }

        QJsonArray items;
        for (int i = offset; i < matches.size() && i < offset + pageSize; ++i) {
            items.append(itemAnswer(matches[i], marketplaceIds, std::get<QStringList>(included), baseUrl()));
        }
        QJsonObject reply{
            {"numberOfResults", int(matches.size())}, {"refinements", refinementsOf(matchedItems)}, {"items", items}};
        QJsonObject pagination;
        if (offset + pageSize < matches.size()) pagination["nextToken"] = pageToken("page:", offset + pageSize);
        if (offset > 0) pagination["previousToken"] = pageToken("page:", std::max(0, offset - pageSize));
        if (!pagination.isEmpty()) reply["pagination"] = pagination;
        answerJson(res, 200, reply);
    });

    serve("GET", R"(/catalog/2022-04-01/items/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        const CatalogQuery query{req};
        const QString asin = fromStd(req.matches[1]);

        const auto marketplaces = query.marketplaces(kMaxListItems);
        if (const QString* message = std::get_if<QString>(&marketplaces)) return invalid(*message);
        const QStringList marketplaceIds = std::get<QStringList>(marketplaces);
        const auto included = query.includedData();
        if (const QString* message = std::get_if<QString>(&included)) return invalid(*message);

        settleFeeds();
        const auto entry = findProduct(asin);
        if (!entry) {
            return answerError(res, 404, "NOT_FOUND",
                               QStringLiteral("Requested item '%1' not found in marketplace '%2'.")
                                   .arg(asin, marketplaceIds.join(QLatin1Char(','))));
        }
        answerJson(res, 200, itemAnswer(*entry, marketplaceIds, std::get<QStringList>(included), baseUrl()));
    });

    serve("GET", R"(/images/I/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        QString name = fromStd(req.matches[1]);
        name = name.left(name.lastIndexOf(QLatin1Char('.')));
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        const auto entry = findProduct(dash < 0 ? name : name.left(dash));
        if (!entry) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        const QByteArray jpeg = pictureOf(entry->asin(), dash < 0 ? QString() : name.mid(dash + 1));
        res.status = 200;
        res.set_content(jpeg.toStdString(), "image/jpeg");
    });
}
