#pragma once
#include <QString>

#include <optional>

// An address in the shape an inbound plan carries it (the inbound-plan API's
// address input): every field may be missing.
struct ShipFromAddressInput {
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

    bool operator==(const ShipFromAddressInput&) const = default;
};

// What the address book is handed: the source address of a shipped inbound
// plan, or the settings address wrapped the same way (only the source
// address set).
struct ShipFromPlanSummary {
    std::optional<ShipFromAddressInput> sourceAddress;
};
