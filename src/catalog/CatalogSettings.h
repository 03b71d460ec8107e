#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of pricing: the minimum and maximum price rules, the backup
// rule, the list price, the merchant shipping costs of the fee preview and
// the European number warning, one typed accessor per key. The read rules
// are SettingsGroup's; each accessor names its own. Amounts are read by the
// caller (currency texts as the seller typed them).
class CatalogSettings : public SettingsGroup {
public:
    // The keys of the two adjustment forms: MinMaxSetting::normalizeMode_mode_value_key
    // writes a normalised form back under the key it is given.
    static constexpr const char* kAutoMinBy = "AutoMinBy";
    static constexpr const char* kAutoMaxBy = "AutoMaxBy";

    explicit CatalogSettings(Settings& store) : SettingsGroup(store) {}
    CatalogSettings() = default;

    // ---- minimum and maximum price rules (all text)
    // "MinMaxMode": "0" simple, anything else advanced; a missing or empty
    // text reads as the registry default "0".
    QString minMaxMode() const;
    void setMinMaxMode(bool simple);
    // "minPrice", "maxPrice": the fixed bounds of the simple mode.
    QString minPrice() const { return text("minPrice"); }
    QString maxPrice() const { return text("maxPrice"); }
    void setMinPrice(const QString& amount) { writeText("minPrice", amount); }
    void setMaxPrice(const QString& amount) { writeText("maxPrice", amount); }
    // "ListPrice": the list price of every new row.
    QString listPrice() const { return text("ListPrice"); }
    void setListPrice(const QString& amount) { writeText("ListPrice", amount); }
    // "AutoMinMode", "AutoMaxMode": the advanced rules' modes (a display
    // name, or the code of older settings).
    QString autoMinMode() const { return text("AutoMinMode"); }
    QString autoMaxMode() const { return text("AutoMaxMode"); }
    void setAutoMinMode(const QString& mode) { writeText("AutoMinMode", mode); }
    void setAutoMaxMode(const QString& mode) { writeText("AutoMaxMode", mode); }
    // The mode stored, or, when it is empty, the registry default ("Your
    // Price"), which is then stored.
    QString autoMinModeOrSeed();
    QString autoMaxModeOrSeed();
    // "AutoMinBy", "AutoMaxBy": the adjustment forms ("plus $", "minus %", ...).
    QString autoMinBy() const { return text(kAutoMinBy); }
    QString autoMaxBy() const { return text(kAutoMaxBy); }
    void setAutoMinBy(const QString& form) { writeText(kAutoMinBy, form); }
    void setAutoMaxBy(const QString& form) { writeText(kAutoMaxBy, form); }
    // "AutoMinValue", "AutoMaxValue": the adjustment amounts.
    QString autoMinValue() const { return text("AutoMinValue"); }
    QString autoMaxValue() const { return text("AutoMaxValue"); }
    void setAutoMinValue(const QString& amount) { writeText("AutoMinValue", amount); }
    void setAutoMaxValue(const QString& amount) { writeText("AutoMaxValue", amount); }
    // "FallMinPrice", "FallMaxPrice": the advanced rules' fallback prices.
    QString fallMinPrice() const { return text("FallMinPrice"); }
    QString fallMaxPrice() const { return text("FallMaxPrice"); }
    void setFallMinPrice(const QString& amount) { writeText("FallMinPrice", amount); }
    void setFallMaxPrice(const QString& amount) { writeText("FallMaxPrice", amount); }

    // ---- backup price rule (all text)
    // "BACKUP_PRICE_MODE": a price mode's display name or code.
    QString backupPriceMode() const { return text("BACKUP_PRICE_MODE"); }
    void setBackupPriceMode(const QString& mode) { writeText("BACKUP_PRICE_MODE", mode); }
    // "BACKUP_PRICE_VALUE": the amount or fixed price.
    QString backupPriceValue() const { return text("BACKUP_PRICE_VALUE"); }
    void setBackupPriceValue(const QString& amount) { writeText("BACKUP_PRICE_VALUE", amount); }
    // "BACKUP_PRICE_BY": the form ("plus $", ...); empty means "$".
    QString backupPriceBy() const { return text("BACKUP_PRICE_BY"); }
    void setBackupPriceBy(const QString& form) { writeText("BACKUP_PRICE_BY", form); }

    // ---- fee preview (all text; a missing key reads as the empty text, an amount of 0)
    // "FirstPound", "AdditionalPound": merchant shipping of the first and each further pound.
    QString firstPound() const { return text("FirstPound"); }
    QString additionalPound() const { return text("AdditionalPound"); }
    void setFirstPound(const QString& amount) { writeText("FirstPound", amount); }
    void setAdditionalPound(const QString& amount) { writeText("AdditionalPound", amount); }
    // "shipping_cost_per_pound": shipping per pound added to the FBA fee.
    QString shippingCostPerPound() const { return text("shipping_cost_per_pound"); }
    void setShippingCostPerPound(const QString& amount) { writeText("shipping_cost_per_pound", amount); }
    // "mf_other_cost": the other merchant cost per item.
    QString mfOtherCost() const { return text("mf_other_cost"); }
    void setMFOtherCost(const QString& amount) { writeText("mf_other_cost", amount); }

    // ---- European number warning
    // "NumericEUWarning": the seller asked not to see it again. Exactly "1"; stored "1"/"0".
    bool numericEUWarning() const { return isExactlyOne("NumericEUWarning"); }
    void setNumericEUWarning(bool doNotShow);

    // "MakerWebsiteURL": the maker's web site (endpoint, without a trailing "/").
    QString makerWebsiteURL() const;

    // ---- seeds (registry defaults)
    // At the main screen's start: "FirstPound" and "AdditionalPound" when missing or empty.
    void seedShippingCosts();
    // The first launch stores, whatever is there: "FirstPound" and
    // "AdditionalPound"; "minPrice", "maxPrice" and "ListPrice".
    void storeShippingCostDefaults();
    void storePriceDefaults();
};
