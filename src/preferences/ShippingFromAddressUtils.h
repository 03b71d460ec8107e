#pragma once
#include "preferences/ShipFromAddressInput.h"

#include <QList>
#include <QString>

#include <optional>

class ShipFromAddress;
struct InboundPlan2026;

// The ship-from address book: the stored ShipFromAddress entries, one of them
// (marked default) made from the ship-from settings, the others gathered from
// the seller's shipped inbound plans. Class-level operations on the main
// store context, GUI thread only. Failures of the store are logged without
// an alert (each operation says what it answers then).
//
// Display name of an address: name, " - ", first line; then ", " and the
// city, ", " and the state, " " and the postal code, ", " and the country,
// each only when not empty ("Depot - 12 Oak Road, Leeds LS1 4AP, GB"). Both
// display-name operations give the same text for the same address, so a
// combo text finds its entry by exact comparison.
class ShippingFromAddressUtils {
public:
    ShippingFromAddressUtils() = delete;

    // Every entry in the order it was added (saved entries first, then those
    // inserted and not yet saved); nothing when the fetch failed.
    static std::optional<QList<ShipFromAddress*>> getList();
    // True when an entry is marked default (false after a failed fetch).
    static bool hasDefault();
    // The number of entries; with `all` false only those not marked default.
    // 0 after a failed fetch.
    static qint64 countShippingAddress(bool all);
    // The settings address with only its source address set; nothing when
    // ShipAddress1 is empty.
    static std::optional<ShipFromPlanSummary> getDefaultAdd();
    // The first entry whose name and first line equal the source address's
    // (exact comparison, a missing value equal only to a missing one);
    // entries not yet saved count. Null when none (or the fetch failed).
    static ShipFromAddress* getAddress(const ShipFromPlanSummary& summary);
    // Inserts an entry for the summary's source address unless the summary
    // or its source address is missing or an entry with that name and first
    // line exists. Not saved here: callers save.
    static void saveAddress_isDefault(const std::optional<ShipFromPlanSummary>& summary, bool isDefault);
    // The same for a plan of the inbound-plan API (its source address).
    static void saveAddress_isDefault(const InboundPlan2026& plan, bool isDefault);
    // While no entry is marked default: adds the settings address as the
    // default entry (when there is one) and saves with retry.
    static void addDefaultAddress();
    // Deletes every entry and saves with retry; deletes nothing when the
    // fetch failed.
    static void resetAddress();

    // The display name of an entry; the empty text for none.
    static QString buildAddressName(const ShipFromAddress* entry);
    // The display name of an address input; the empty text for none.
    static QString buidAddressNameFromInputAdd(const std::optional<ShipFromAddressInput>& address);

    // An entry as the address input of a new inbound plan: the first line as
    // stored (also when missing), every other missing value as the empty text.
    static ShipFromAddressInput addressInputOf(const ShipFromAddress& entry);
    // The settings address as an address input: each key's stored text.
    static ShipFromAddressInput settingsAddress();
};
