#pragma once
// The wire records that the inbound-plan operations share, and those of the
// plan's creation. Field names are the API's JSON keys; a required field
// holds its value (a reply without it does not read), an optional one a
// std::optional (left out of a written request when unset), or a plain
// list or number that reads as empty when the reply leaves the key out: a
// key is required here only where the published model requires it. Numbers are
// 32-bit floats, integers 32-bit. Every reply record carries the program's
// own `error`, empty after a success.
#include "spapi/Pagination.h"
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The reply of the operations that only start work (its operation id) and of the renames.
struct GeneralResponse : SPAPIResponse, JsonModel<GeneralResponse> {
    std::optional<QString> operationId;
    // Not read from a reply: a confirmation whose earlier request lost its
    // answer, found confirmed in the marketplace's state. Nothing was sent
    // and there is no operation to wait for.
    bool settledFromState = false;
    // With settledFromState: what the marketplace holds of the confirmation's
    // kind, the option by what it is for (the plan's own option under the
    // empty key; a carrier or a delivery window under its shipment id). It
    // may differ from the option the call carried: that one was not sent.
    QMap<QString, QString> heldOptions;

    static auto fields() {
        return std::tuple{opt("operationId", &GeneralResponse::operationId), opt("error", &GeneralResponse::error)};
    }
};

struct Currency : JsonModel<Currency> {
    float amount = 0;
    std::optional<QString> code;

    static auto fields() { return std::tuple{req("amount", &Currency::amount), opt("code", &Currency::code)}; }
};

// One fee or discount of an option.
struct Incentive : JsonModel<Incentive> {
    std::optional<QString> target;
    std::optional<QString> type;
    std::optional<Currency> value;

    static auto fields() {
        return std::tuple{opt("target", &Incentive::target), opt("type", &Incentive::type),
                          opt("value", &Incentive::value)};
    }
    // The sum of value.amount over `incentives`, in list order, from 0; an
    // entry without a value adds nothing.
    static float sum(const QList<Incentive>& incentives);
};

struct AddressInput : JsonModel<AddressInput> {
    std::optional<QString> name;
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> city;
    std::optional<QString> countryCode;
    std::optional<QString> postalCode;
    std::optional<QString> companyName;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> stateOrProvinceCode;

    static auto fields() {
        return std::tuple{opt("name", &AddressInput::name),
                          opt("addressLine1", &AddressInput::addressLine1),
                          opt("addressLine2", &AddressInput::addressLine2),
                          opt("city", &AddressInput::city),
                          opt("countryCode", &AddressInput::countryCode),
                          opt("postalCode", &AddressInput::postalCode),
                          opt("companyName", &AddressInput::companyName),
                          opt("phoneNumber", &AddressInput::phoneNumber),
                          opt("email", &AddressInput::email),
                          opt("stateOrProvinceCode", &AddressInput::stateOrProvinceCode)};
    }
    // The address with every field that holds an empty text left unset, as
    // the marketplace refuses empty texts in an address.
    AddressInput withoutEmptyFields() const;
};

// One SKU line sent to the API.
struct ItemInput : JsonModel<ItemInput> {
    std::optional<QString> expiration;  // "yyyy-MM-dd"
    std::optional<QString> labelOwner;
    std::optional<QString> msku;
    std::optional<QString> prepOwner;
    std::int32_t quantity = 0;

    static auto fields() {
        return std::tuple{opt("expiration", &ItemInput::expiration), opt("labelOwner", &ItemInput::labelOwner),
                          opt("msku", &ItemInput::msku), opt("prepOwner", &ItemInput::prepOwner),
                          req("quantity", &ItemInput::quantity)};
    }
};

// One SKU line read from the API.
struct InventoryItem : JsonModel<InventoryItem> {
    std::optional<QString> asin;
    std::optional<QString> expiration;
    std::optional<QString> fnsku;
    std::optional<QString> labelOwner;
    std::optional<QString> msku;
    std::optional<QString> manufacturingLotCode;
    std::int32_t quantity = 0;

    static auto fields() {
        return std::tuple{opt("asin", &InventoryItem::asin),
                          opt("expiration", &InventoryItem::expiration),
                          opt("fnsku", &InventoryItem::fnsku),
                          opt("labelOwner", &InventoryItem::labelOwner),
                          opt("msku", &InventoryItem::msku),
                          opt("manufacturingLotCode", &InventoryItem::manufacturingLotCode),
                          req("quantity", &InventoryItem::quantity)};
    }
};

// The size of a box.
struct Dimensions : JsonModel<Dimensions> {
    float height = 0;
    float length = 0;
    float width = 0;
    std::optional<QString> unitOfMeasurement;  // "IN" or "CM"

    static auto fields() {
        return std::tuple{req("height", &Dimensions::height), req("length", &Dimensions::length),
                          req("width", &Dimensions::width), opt("unitOfMeasurement", &Dimensions::unitOfMeasurement)};
    }
};

// The weight of a box.
struct Weight : JsonModel<Weight> {
    std::optional<QString> unit;  // "LB" or "KG"
    float value = 0;

    static auto fields() { return std::tuple{opt("unit", &Weight::unit), req("value", &Weight::value)}; }
};

// POST inboundPlans.
struct CreateInboundPlanRequest : JsonModel<CreateInboundPlanRequest> {
    std::optional<QStringList> destinationMarketplaces;
    std::optional<QString> name;
    QList<ItemInput> items;
    std::optional<AddressInput> sourceAddress;

    static auto fields() {
        return std::tuple{opt("destinationMarketplaces", &CreateInboundPlanRequest::destinationMarketplaces),
                          opt("name", &CreateInboundPlanRequest::name), req("items", &CreateInboundPlanRequest::items),
                          opt("sourceAddress", &CreateInboundPlanRequest::sourceAddress)};
    }
};

struct CreateInboundPlanResponse : SPAPIResponse, JsonModel<CreateInboundPlanResponse> {
    std::optional<QString> operationId;
    std::optional<QString> inboundPlanId;

    static auto fields() {
        return std::tuple{opt("operationId", &CreateInboundPlanResponse::operationId),
                          opt("inboundPlanId", &CreateInboundPlanResponse::inboundPlanId),
                          opt("error", &CreateInboundPlanResponse::error)};
    }
};
