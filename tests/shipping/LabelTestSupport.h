#pragma once
// What the shipment-label tests share: listed boxes and confirmed shipment
// records as the placement wizard holds them.
#include "inbound/ShipmentModels.h"
#include "shipping/ScanBoxShipShipment.h"

#include <QList>
#include <QString>

#include <optional>

namespace labeltest {

struct ItemSpec {
    const char* fnsku;
    int quantity;
    const char* expiration = nullptr;  // absent when null
    const char* msku = "";
    const char* asin = "";
};

inline InventoryItem itemOf(const ItemSpec& spec) {
    InventoryItem item;
    item.fnsku = QString::fromUtf8(spec.fnsku);
    item.quantity = spec.quantity;
    if (spec.expiration) item.expiration = QString::fromUtf8(spec.expiration);
    item.msku = QString::fromUtf8(spec.msku);
    item.asin = QString::fromUtf8(spec.asin);
    item.labelOwner = QStringLiteral("SELLER");
    return item;
}

// A listed box of a shipment; its quantity is the marketplace's own figure.
inline Box boxOf(const QString& shipmentId, const QString& name, const QList<ItemSpec>& items,
                 std::optional<int> quantity = std::nullopt) {
    Box box;
    box.shipmentId = shipmentId;
    box.templateName = name;
    int units = 0;
    for (const ItemSpec& spec : items) {
        box.items.append(itemOf(spec));
        units += spec.quantity;
    }
    box.quantity = quantity.value_or(units);
    return box;
}

inline ScanBoxShipShipment confirmedShipment(const QString& shipmentid, const QString& confirmationId,
                                             const QString& warehouse = QStringLiteral("SBX1")) {
    ScanBoxShipShipment s;
    s.shipmentid = shipmentid;
    s.shipmentConfirmationId = confirmationId;
    s.warehouse = warehouse;
    s.name = QStringLiteral("Spring restock 1 of 2");
    return s;
}

}  // namespace labeltest
