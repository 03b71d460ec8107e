#pragma once
#include "spapi/json/JsonModel.h"

#include <QString>

#include <optional>

// A value that holds for one marketplace, as the listings-item attributes
// carry it (a condition note: {"value": "...", "marketplace_id": "..."}).
struct ValueWithMarketplace : JsonModel<ValueWithMarketplace> {
    std::optional<QString> value;
    std::optional<QString> marketplace_id;

    static auto fields() {
        return std::tuple{opt("value", &ValueWithMarketplace::value),
                          opt("marketplace_id", &ValueWithMarketplace::marketplace_id)};
    }
    bool operator==(const ValueWithMarketplace&) const = default;
};
