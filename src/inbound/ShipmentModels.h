#pragma once
// Shipments of a plan, their boxes, and the one-field rename request.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct ShipmentDestination : JsonModel<ShipmentDestination> {
    std::optional<AddressInput> address;
    std::optional<QString> destinationType;
    std::optional<QString> warehouseId;

    static auto fields() {
        return std::tuple{opt("address", &ShipmentDestination::address),
                          opt("destinationType", &ShipmentDestination::destinationType),
                          opt("warehouseId", &ShipmentDestination::warehouseId)};
    }
    // The address on one line: "1 Main St, 1010 - Springfield, IL - US";
    // empty without an address.
    QString translate() const;
};

struct ShipmentSource : JsonModel<ShipmentSource> {
    std::optional<AddressInput> address;
    std::optional<QString> sourceType;

    static auto fields() {
        return std::tuple{opt("address", &ShipmentSource::address), opt("sourceType", &ShipmentSource::sourceType)};
    }
};

// The delivery window confirmed for a shipment.
struct SelectedDeliveryWindow : JsonModel<SelectedDeliveryWindow> {
    std::optional<QString> availabilityType;
    std::optional<QString> deliveryWindowOptionId;
    std::optional<QString> startDate;
    std::optional<QString> endDate;

    static auto fields() {
        return std::tuple{opt("availabilityType", &SelectedDeliveryWindow::availabilityType),
                          opt("deliveryWindowOptionId", &SelectedDeliveryWindow::deliveryWindowOptionId),
                          opt("startDate", &SelectedDeliveryWindow::startDate),
                          opt("endDate", &SelectedDeliveryWindow::endDate)};
    }
};

struct Shipment : JsonModel<Shipment> {
    std::optional<QString> selectedTransportationOptionId;
    std::optional<SelectedDeliveryWindow> selectedDeliveryWindow;
    std::optional<QString> amazonReferenceId;
    std::optional<ShipmentDestination> destination;
    std::optional<QString> name;
    std::optional<QString> shipmentConfirmationId;
    std::optional<QString> placementOptionId;
    std::optional<QString> shipmentId;
    std::optional<ShipmentSource> source;
    std::optional<QString> status;

    static auto fields() {
        return std::tuple{opt("selectedTransportationOptionId", &Shipment::selectedTransportationOptionId),
                          opt("selectedDeliveryWindow", &Shipment::selectedDeliveryWindow),
                          opt("amazonReferenceId", &Shipment::amazonReferenceId),
                          opt("destination", &Shipment::destination),
                          opt("name", &Shipment::name),
                          opt("shipmentConfirmationId", &Shipment::shipmentConfirmationId),
                          opt("placementOptionId", &Shipment::placementOptionId),
                          opt("shipmentId", &Shipment::shipmentId),
                          opt("source", &Shipment::source),
                          opt("status", &Shipment::status)};
    }
};

// Made by the client around the Shipment the reply is.
struct GetShipmentResponse : SPAPIResponse, JsonModel<GetShipmentResponse> {
    std::optional<Shipment> shipment;

    static auto fields() {
        return std::tuple{opt("shipment", &GetShipmentResponse::shipment), opt("error", &GetShipmentResponse::error)};
    }
};

struct Region : JsonModel<Region> {
    std::optional<QString> countryCode;
    std::optional<QString> state;
    std::optional<QString> warehouseId;

    static auto fields() {
        return std::tuple{opt("countryCode", &Region::countryCode), opt("state", &Region::state),
                          opt("warehouseId", &Region::warehouseId)};
    }
};

// A box read without `items` or `quantity` holds no items and quantity 0.
struct Box : JsonModel<Box> {
    std::optional<QString> boxId;
    std::optional<QString> contentInformationSource;
    std::optional<Region> destinationRegion;
    std::optional<Dimensions> dimensions;
    QList<InventoryItem> items;
    std::optional<QString> packageId;
    std::int32_t quantity = 0;
    std::optional<QString> templateName;
    std::optional<Weight> weight;
    // listShipmentBoxes writes the shipment it was asked for here.
    std::optional<QString> shipmentId;

    static auto fields() {
        return std::tuple{opt("boxId", &Box::boxId),
                          opt("contentInformationSource", &Box::contentInformationSource),
                          opt("destinationRegion", &Box::destinationRegion),
                          opt("dimensions", &Box::dimensions),
                          opt("items", &Box::items),
                          opt("packageId", &Box::packageId),
                          opt("quantity", &Box::quantity),
                          opt("templateName", &Box::templateName),
                          opt("weight", &Box::weight),
                          opt("shipmentId", &Box::shipmentId)};
    }
};

struct ListShipmentBoxesResponse : SPAPIResponse, JsonModel<ListShipmentBoxesResponse> {
    QList<Box> boxes;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("boxes", &ListShipmentBoxesResponse::boxes),
                          opt("pagination", &ListShipmentBoxesResponse::pagination),
                          opt("error", &ListShipmentBoxesResponse::error)};
    }
};

struct ListPackingGroupBoxesResponse : SPAPIResponse, JsonModel<ListPackingGroupBoxesResponse> {
    QList<Box> boxes;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("boxes", &ListPackingGroupBoxesResponse::boxes),
                          opt("pagination", &ListPackingGroupBoxesResponse::pagination),
                          opt("error", &ListPackingGroupBoxesResponse::error)};
    }
};

// The body of both renames (shipment and plan).
struct UpdateShipmentNameRequest : JsonModel<UpdateShipmentNameRequest> {
    std::optional<QString> name;

    static auto fields() { return std::tuple{opt("name", &UpdateShipmentNameRequest::name)}; }
};
