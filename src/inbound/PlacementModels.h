#pragma once
// Placement options: how the marketplace splits a plan into shipments, with
// their fees and discounts.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct PlacementOption : JsonModel<PlacementOption> {
    QList<Incentive> discounts;
    std::optional<QString> expiration;
    QList<Incentive> fees;
    std::optional<QString> placementOptionId;
    std::optional<QStringList> shipmentIds;
    std::optional<QString> status;

    static auto fields() {
        return std::tuple{req("discounts", &PlacementOption::discounts),
                          opt("expiration", &PlacementOption::expiration),
                          req("fees", &PlacementOption::fees),
                          opt("placementOptionId", &PlacementOption::placementOptionId),
                          opt("shipmentIds", &PlacementOption::shipmentIds),
                          opt("status", &PlacementOption::status)};
    }
    // The number of shipments the option makes (0 without shipmentIds).
    std::int32_t shipments() const { return shipmentIds ? std::int32_t(shipmentIds->size()) : 0; }
    float total_fee() const { return Incentive::sum(fees); }
    float total_discount() const { return Incentive::sum(discounts); }
    // Fees less discounts; negative when the discounts are larger.
    float total() const { return total_fee() - total_discount(); }
};

struct ListPlacementOptionsResponse : SPAPIResponse, JsonModel<ListPlacementOptionsResponse> {
    QList<PlacementOption> placementOptions;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("placementOptions", &ListPlacementOptionsResponse::placementOptions),
                          opt("pagination", &ListPlacementOptionsResponse::pagination),
                          opt("error", &ListPlacementOptionsResponse::error)};
    }
};

// One custom placement wish; the program never makes one.
struct CustomPlacementInput : JsonModel<CustomPlacementInput> {
    std::optional<QString> warehouseId;
    QList<ItemInput> items;

    static auto fields() {
        return std::tuple{opt("warehouseId", &CustomPlacementInput::warehouseId),
                          req("items", &CustomPlacementInput::items)};
    }
};

// POST placementOptions. The model declares customPlacement required, but the
// program never fills it: unset, the request is the empty object "{}".
struct GeneratePlacementOptionsRequest : JsonModel<GeneratePlacementOptionsRequest> {
    std::optional<QList<CustomPlacementInput>> customPlacement;

    static auto fields() {
        return std::tuple{opt("customPlacement", &GeneratePlacementOptionsRequest::customPlacement)};
    }
};
