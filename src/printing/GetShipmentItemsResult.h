#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One line of an inbound shipment (fba/inbound/v0): a seller SKU with its
// FNSKU and quantities. A text the reply left out is absent; a count it left
// out is 0.
struct InboundShipmentItem {
    std::optional<QString> ShipmentId;
    std::optional<QString> SellerSKU;
    std::optional<QString> FulfillmentNetworkSKU;
    qint64 QuantityShipped = 0;
    qint64 QuantityReceived = 0;
    qint64 QuantityInCase = 0;

    // The line of a reply's line object.
    static InboundShipmentItem fromObject(const QJsonObject& line);
};

// One page of a shipment's lines: the lines in reply order (absent when the
// page has no "ItemData" entry) and the token of the next page (absent on
// the last page; an empty token is kept as it came).
struct GetShipmentItemsResult {
    std::optional<QList<InboundShipmentItem>> ItemData;
    std::optional<QString> NextToken;

    // The page of a whole reply {"payload": {"ItemData": ..., "NextToken": ...}}.
    // "ItemData" may be a list of line objects or a single line object. A
    // reply without "payload" gives an empty page (no lines, no token); it
    // never fails. Other entries are not read.
    static GetShipmentItemsResult initFromDictionary(const QJsonObject& reply);
    // The same from the reply's text; nothing when the text is not a JSON object.
    static std::optional<GetShipmentItemsResult> fromReplyText(const QByteArray& text);
    // Fills ItemData from the reply's "payload" object.
    void parseItemData(const QJsonObject& payload);

    // NextToken, or "" when there is none.
    QString nextToken() const { return NextToken.value_or(QString()); }
};
