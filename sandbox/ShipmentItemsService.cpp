// fba/inbound/v0 shipment items, over the seller's inbound shipments
// (sandbox/data/shipments.json and Sandbox::addShipment):
//   GET /fba/inbound/v0/shipments/{shipmentId}/items[?MarketplaceId=..]        getShipmentItemsByShipmentId
//   GET /fba/inbound/v0/shipmentItems?MarketplaceId=..&QueryType=NEXT_TOKEN&NextToken=..   getShipmentItems
// Answers {"payload": {"ItemData": [InboundShipmentItem...], "NextToken": ..}}
// a page of the shipment's lines at a time (its "pageSize", 50 by default),
// NextToken on every page but the last. A shipment marked "itemDataAsObject"
// answers a page of one line with ItemData as that line object. A line's
// FulfillmentNetworkSKU is its "fnSku", else the FNSKU of the seller's
// listing of its SKU.
//
// The shipment id is one path segment, read from the request as sent and
// percent-decoded once. A query value is decoded as a form value: a "+" the
// client left unencoded arrives as a blank, so a token sent unencoded does
// not read. Requests are checked against the published model first
// (ModelSchema.h). An unknown shipment, a token the sandbox did not hand out
// and a DATE_RANGE query answer 400 with {"errors": [...]}.
#include "ModelSchema.h"
#include "SandboxState.h"

#include <QFile>
#include <QRegularExpression>

using namespace SandboxText;

namespace {

constexpr int kDefaultShipmentPageSize = 50;

// Tokens carry the shipment and the offset of the page, behind three bytes
// whose Base64 is "+/+/": every token holds characters a client must encode.
QString shipmentItemsToken(const QString& shipmentId, int offset) {
    const QByteArray plain = QByteArray("\xfb\xff\xbf") + "shipmentItems:" + QByteArray::number(offset) + ":" +
                             shipmentId.toUtf8();
    return QString::fromLatin1(plain.toBase64());
}

std::optional<std::pair<QString, int>> shipmentItemsTokenState(const QString& token) {
    const QByteArray plain = QByteArray::fromBase64(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray head = QByteArray("\xfb\xff\xbf") + "shipmentItems:";
    if (!plain.startsWith(head)) return std::nullopt;
    const QByteArray rest = plain.mid(head.size());
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0) return std::nullopt;
    bool ok = false;
    const int offset = rest.left(colon).toInt(&ok);
    if (!ok || offset < 0) return std::nullopt;
    return std::pair{QString::fromUtf8(rest.mid(colon + 1)), offset};
}

// A query value as a form field reads it: "+" is a blank, then percent-decoded.
QString shipmentItemsFormValue(const QByteArray& raw) {
    QByteArray plus = raw;
    plus.replace('+', ' ');
    return QUrl::fromPercentEncoding(plus);
}

}  // namespace

QList<QJsonObject> Sandbox::State::shipmentFixtures() {
    QFile file(dataFolder() + QStringLiteral("shipments.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the shipments fixture %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("sandbox: the shipments fixture is not JSON (%s at offset %d)", qPrintable(error.errorString()),
                 int(error.offset));
        return {};
    }
    QList<QJsonObject> shipments;
    for (const QJsonValue& shipment : doc.object().value(QLatin1String("shipments")).toArray()) {
        shipments.append(shipment.toObject());
    }
    return shipments;
}

void Sandbox::State::installShipmentItemsService() {
    // The page of `shipmentId` that starts at `offset`.
    auto answerPage = [this](httplib::Response& res, const QString& shipmentId, int offset) {
        QJsonObject shipment;
        QList<QJsonObject> listingsNow;
        {
            std::lock_guard lock(mutex);
            for (const QJsonObject& s : shipments) {
                if (text(s, "shipmentId") == shipmentId) shipment = s;
            }
            listingsNow = listings;
        }
        if (shipment.isEmpty()) {
            answerError(res, 400, "InvalidInput", QStringLiteral("Shipment %1 was not found").arg(shipmentId));
            return;
        }
        const QJsonArray items = shipment.value("items").toArray();
        const int pageSize = std::max(1, shipment.value("pageSize").toInt(kDefaultShipmentPageSize));
        QJsonArray page;
        for (int i = offset; i < items.size() && i < offset + pageSize; ++i) {
            const QJsonObject item = items.at(i).toObject();
            QString fnSku = text(item, "fnSku");
            if (fnSku.isEmpty()) {
                for (const QJsonObject& listing : listingsNow) {
                    if (text(listing, "sku") == text(item, "sku")) fnSku = text(listing, "fnSku");
                }
            }
            page.append(QJsonObject{{"ShipmentId", shipmentId},
                                    {"SellerSKU", text(item, "sku")},
                                    {"FulfillmentNetworkSKU", fnSku},
                                    {"QuantityShipped", item.value("quantityShipped").toInt()},
                                    {"QuantityReceived", item.value("quantityReceived").toInt()},
                                    {"QuantityInCase", item.value("quantityInCase").toInt()}});
        }
        QJsonObject payload;
        if (page.size() == 1 && shipment.value("itemDataAsObject").toBool()) {
            payload["ItemData"] = page.first();
        } else {
            payload["ItemData"] = page;
        }
        if (offset + pageSize < items.size()) payload["NextToken"] = shipmentItemsToken(shipmentId, offset + pageSize);
        answerJson(res, 200, QJsonObject{{"payload", payload}});
    };
    auto checkModel = [](httplib::Response& res, const QString& operation, const QMap<QString, QString>& path,
                         const QList<QPair<QString, QString>>& query) {
        const QStringList faults = ModelSchema::shared().checkRequest(operation, path, query, std::nullopt);
        if (faults.isEmpty()) return true;
        QJsonArray errors;
        for (const QString& fault : faults) {
            errors.append(QJsonObject{{"code", "InvalidInput"}, {"message", fault}, {"details", ""}});
        }
        answerJson(res, 400, QJsonObject{{"errors", errors}});
        return false;
    };
    auto queryOf = [](const httplib::Request& req) {
        QList<QPair<QString, QString>> query;
        for (const auto& [key, raw] : rawQueryItems(req.target)) query.append({key, shipmentItemsFormValue(raw)});
        return query;
    };
    auto valueOf = [](const QList<QPair<QString, QString>>& query, const char* key) -> std::optional<QString> {
        for (const auto& item : query) {
            if (item.first == QLatin1String(key)) return item.second;
        }
        return std::nullopt;
    };

    serve("GET", "/fba/inbound/v0/shipments/(.+)/items",
          [answerPage, checkModel, queryOf, valueOf](const httplib::Request& req, httplib::Response& res) {
              // The id as one segment of the path as sent.
              static const QRegularExpression kSegment(QStringLiteral("^/fba/inbound/v0/shipments/([^/]+)/items$"));
              const QString rawPath = fromStd(req.target.substr(0, req.target.find('?')));
              const QRegularExpressionMatch m = kSegment.match(rawPath);
              if (!m.hasMatch()) {
                  answerError(res, 404, "NotFound", "Resource not found");
                  return;
              }
              const QString shipmentId = decoded(m.captured(1).toUtf8());
              const auto query = queryOf(req);
              if (!checkModel(res, QStringLiteral("getShipmentItemsByShipmentId"), {{"shipmentId", shipmentId}},
                              query)) {
                  return;
              }
              if (const auto marketplace = valueOf(query, "MarketplaceId");
                  marketplace && !sandboxKnowsMarketplace(*marketplace)) {
                  answerError(res, 400, "InvalidInput",
                              QStringLiteral("Invalid marketplace identifier: %1").arg(*marketplace));
                  return;
              }
              answerPage(res, shipmentId, 0);
          });

    serve("GET", "/fba/inbound/v0/shipmentItems",
          [answerPage, checkModel, queryOf, valueOf](const httplib::Request& req, httplib::Response& res) {
              const auto query = queryOf(req);
              if (!checkModel(res, QStringLiteral("getShipmentItems"), {}, query)) return;
              const QString marketplace = valueOf(query, "MarketplaceId").value_or(QString());
              if (!sandboxKnowsMarketplace(marketplace)) {
                  answerError(res, 400, "InvalidInput", QStringLiteral("Invalid marketplace identifier: %1").arg(marketplace));
                  return;
              }
              if (valueOf(query, "QueryType") != QStringLiteral("NEXT_TOKEN")) {
                  answerError(res, 400, "InvalidInput", "Only QueryType NEXT_TOKEN is served here");
                  return;
              }
              const auto state = shipmentItemsTokenState(valueOf(query, "NextToken").value_or(QString()));
              if (!state) {
                  answerError(res, 400, "InvalidInput", "Invalid NextToken");
                  return;
              }
              answerPage(res, state->first, state->second);
          });
}

// ------------------------------------------------------------------ Sandbox

void Sandbox::addShipment(const QJsonObject& shipment) {
    std::lock_guard lock(d->mutex);
    d->shipments.append(shipment);
}

int Sandbox::addShipmentListings() {
    std::lock_guard lock(d->mutex);
    int added = 0;
    for (const QJsonObject& shipment : d->shipments) {
        for (const QJsonValue& value : shipment.value("items").toArray()) {
            const QJsonObject item = value.toObject();
            if (text(item, "asin").isEmpty()) continue;
            const QString sku = text(item, "sku");
            const bool known = std::any_of(d->listings.cbegin(), d->listings.cend(),
                                           [&](const QJsonObject& listing) { return text(listing, "sku") == sku; });
            if (known) continue;
            d->listings.append(QJsonObject{{"sku", sku},
                                           {"asin", text(item, "asin")},
                                           {"conditionType", item.value("conditionType").toString("new_new")},
                                           {"fulfilledBy", "Amazon"},
                                           {"fnSku", text(item, "fnSku")},
                                           {"quantity", 0},
                                           {"inboundQuantity", item.value("quantityShipped").toInt()},
                                           {"createdDate", "2026-01-12T09:30:00Z"}});
            ++added;
        }
    }
    return added;
}
