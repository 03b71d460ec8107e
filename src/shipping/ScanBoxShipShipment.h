#pragma once
// One shipment of the chosen placement option as the wizard's tiles show it:
// destination, the counts of its listed boxes, its name and ids, and the
// delivery date the seller picked.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct ScanBoxShipShipment {
    // "%@ - %@": the destination's warehouse id and its address on one line.
    QString shipto;
    // Listed boxes of the shipment, the units of their items, their weights
    // as the marketplace lists them, and their item lines (a SKU in two
    // boxes counts twice).
    std::int32_t boxes = 0;
    std::int32_t units = 0;
    float weight = 0;
    std::int32_t skus = 0;
    // "KG" on metric marketplaces, else "LB".
    QString weightUnit;
    // True for the first record of the list.
    bool isSelected = false;
    // The shipment's id within the inbound plan.
    QString shipmentid;
    // The destination's warehouse id.
    QString warehouse;
    // The marketplace's name, or "Shipment #%d" with the record's position.
    QString name;
    // The marketplace's confirmation id; absent before the shipment is confirmed.
    std::optional<QString> shipmentConfirmationId;
    // The delivery date the seller picked (the ship date when built).
    std::optional<QDateTime> WindowOptionDate;
    // The delivery window matched to WindowOptionDate at the last validation;
    // absent before it, empty when none applies.
    std::optional<QString> deliveryWindowOptionId;
    // The transportation option the marketplace reports as selected.
    std::optional<QString> selectedTransportationOptionId;
};

using ScanBoxShipShipmentPtr = std::shared_ptr<ScanBoxShipShipment>;
