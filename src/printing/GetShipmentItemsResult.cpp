#include "printing/GetShipmentItemsResult.h"

#include "app/NSStringExtras.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// A text entry; absent when the entry is missing or null. A number stands
// for its decimal text.
std::optional<QString> shipmentItemText(const QJsonObject& line, const char* key) {
    const QJsonValue v = line.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return std::nullopt;
}

// A count entry as a whole number: 0 when missing or not a number; a text
// is read as the platform reads a number in a text; a fraction is cut off.
qint64 shipmentItemCount(const QJsonObject& line, const char* key) {
    const QJsonValue v = line.value(QLatin1String(key));
    if (v.isString()) return NSString::integerValue(v.toString());
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

}  // namespace

InboundShipmentItem InboundShipmentItem::fromObject(const QJsonObject& line) {
    InboundShipmentItem item;
    item.FulfillmentNetworkSKU = shipmentItemText(line, "FulfillmentNetworkSKU");
    item.SellerSKU = shipmentItemText(line, "SellerSKU");
    item.ShipmentId = shipmentItemText(line, "ShipmentId");
    item.QuantityShipped = shipmentItemCount(line, "QuantityShipped");
    item.QuantityReceived = shipmentItemCount(line, "QuantityReceived");
    item.QuantityInCase = shipmentItemCount(line, "QuantityInCase");
    return item;
}

GetShipmentItemsResult GetShipmentItemsResult::initFromDictionary(const QJsonObject& reply) {
    GetShipmentItemsResult page;
    const QJsonValue payload = reply.value(QLatin1String("payload"));
    if (!payload.isObject()) return page;
    const QJsonObject p = payload.toObject();
    const QJsonValue token = p.value(QLatin1String("NextToken"));
    if (token.isString()) page.NextToken = token.toString();
    page.parseItemData(p);
    return page;
}

void GetShipmentItemsResult::parseItemData(const QJsonObject& payload) {
    const QJsonValue data = payload.value(QLatin1String("ItemData"));
    if (data.isUndefined() || data.isNull()) return;
    QList<InboundShipmentItem> items;
    if (data.isArray()) {
        const QJsonArray lines = data.toArray();
        items.reserve(lines.size());
        for (const QJsonValue& line : lines) items.append(InboundShipmentItem::fromObject(line.toObject()));
    } else {
        // A page of one line may carry it as the object itself.
        items.append(InboundShipmentItem::fromObject(data.toObject()));
    }
    ItemData = std::move(items);
}

std::optional<GetShipmentItemsResult> GetShipmentItemsResult::fromReplyText(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return initFromDictionary(document.object());
}
