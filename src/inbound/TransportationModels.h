#pragma once
// Transportation options: the carriers, modes and quotes a shipment may travel with.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Carrier : JsonModel<Carrier> {
    std::optional<QString> alphaCode;
    std::optional<QString> name;

    static auto fields() { return std::tuple{opt("alphaCode", &Carrier::alphaCode), opt("name", &Carrier::name)}; }
};

struct CarrierAppointment : JsonModel<CarrierAppointment> {
    std::optional<QString> endTime;
    std::optional<QString> startTime;

    static auto fields() {
        return std::tuple{opt("endTime", &CarrierAppointment::endTime), opt("startTime", &CarrierAppointment::startTime)};
    }
};

struct Quote : JsonModel<Quote> {
    std::optional<Currency> cost;
    std::optional<QString> expiration;
    std::optional<QString> voidableUntil;

    static auto fields() {
        return std::tuple{opt("cost", &Quote::cost), opt("expiration", &Quote::expiration),
                          opt("voidableUntil", &Quote::voidableUntil)};
    }
};

struct TransportationOption : JsonModel<TransportationOption> {
    std::optional<Carrier> carrier;
    std::optional<CarrierAppointment> carrierAppointment;
    std::optional<QStringList> preconditions;
    std::optional<Quote> quote;
    std::optional<QString> shipmentId;
    std::optional<QString> shippingMode;
    std::optional<QString> shippingSolution;
    std::optional<QString> transportationOptionId;
    // Not in the reply: the list operation writes the placement option it was asked for.
    std::optional<QString> placementOptionId;

    static auto fields() {
        return std::tuple{opt("carrier", &TransportationOption::carrier),
                          opt("carrierAppointment", &TransportationOption::carrierAppointment),
                          opt("preconditions", &TransportationOption::preconditions),
                          opt("quote", &TransportationOption::quote),
                          opt("shipmentId", &TransportationOption::shipmentId),
                          opt("shippingMode", &TransportationOption::shippingMode),
                          opt("shippingSolution", &TransportationOption::shippingSolution),
                          opt("transportationOptionId", &TransportationOption::transportationOptionId),
                          opt("placementOptionId", &TransportationOption::placementOptionId)};
    }
    // True when a precondition is exactly "CONFIRMED_DELIVERY_WINDOW": the
    // shipment needs a confirmed delivery window before this option.
    bool isComfirmWindow() const;
    // The quote's cost (0 without a quote or cost).
    float fees() const;
};

struct ListTransportationOptionsResponse : SPAPIResponse, JsonModel<ListTransportationOptionsResponse> {
    QList<TransportationOption> transportationOptions;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("transportationOptions", &ListTransportationOptionsResponse::transportationOptions),
                          opt("pagination", &ListTransportationOptionsResponse::pagination),
                          opt("error", &ListTransportationOptionsResponse::error)};
    }
};

struct WindowInput : JsonModel<WindowInput> {
    std::optional<QString> start;  // "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"

    static auto fields() { return std::tuple{opt("start", &WindowInput::start)}; }
};

struct ShipmentTransportationConfiguration : JsonModel<ShipmentTransportationConfiguration> {
    WindowInput readyToShipWindow;
    std::optional<QString> shipmentId;

    static auto fields() {
        return std::tuple{req("readyToShipWindow", &ShipmentTransportationConfiguration::readyToShipWindow),
                          opt("shipmentId", &ShipmentTransportationConfiguration::shipmentId)};
    }
};

// POST transportationOptions.
struct GenerateTransportationOptionsRequest : JsonModel<GenerateTransportationOptionsRequest> {
    QString placementOptionId;
    QList<ShipmentTransportationConfiguration> shipmentTransportationConfigurations;

    static auto fields() {
        return std::tuple{req("placementOptionId", &GenerateTransportationOptionsRequest::placementOptionId),
                          req("shipmentTransportationConfigurations",
                              &GenerateTransportationOptionsRequest::shipmentTransportationConfigurations)};
    }
};

struct TransportationSelection : JsonModel<TransportationSelection> {
    std::optional<QString> shipmentId;
    std::optional<QString> transportationOptionId;

    static auto fields() {
        return std::tuple{opt("shipmentId", &TransportationSelection::shipmentId),
                          opt("transportationOptionId", &TransportationSelection::transportationOptionId)};
    }
};

// POST transportationOptions/confirmation.
struct ConfirmTransportationOptionsRequest : JsonModel<ConfirmTransportationOptionsRequest> {
    QList<TransportationSelection> transportationSelections;

    static auto fields() {
        return std::tuple{
            req("transportationSelections", &ConfirmTransportationOptionsRequest::transportationSelections)};
    }
};
