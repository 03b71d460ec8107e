/*
 * Turns stored settings and on-screen controls into the rule records that the price calculations
 * use. Texts are read through CatalogSettings, modes are decoded to display names, and the form
 * text then decides both the unit and the sign of the adjustment. Both advanced bounds share one
 * loader, and the backup rule uses the same sign logic. No state is kept between calls.
 */
#include "catalog/PricingRules.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "catalog/CatalogSettings.h"
#include "app/Utilities.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"

#include <cmath>

namespace {

float amountOf(const QString& stored) { return Utilities::currency2Float(stored); }

// A signed adjustment: the absolute amount, upwards when the form says
// "plus"; `by` 0 when the form is an amount ("$"), else 1.
void applyForm(const QString& form, float amount, float& value, quint64& by) {
    by = form.contains(QLatin1Char('$')) ? 0 : 1;
    // The sign comes from the form alone and a stored sign is dropped: -5 with a form containing
    // "plus" gives 5. A form without "plus" lowers the price, so 5 with "$" gives -5.
    value = form.contains(QLatin1StringView("plus")) ? std::fabs(amount) : -std::fabs(amount);
}

// One advanced rule from its stored mode (an empty one stored as the
// default first), form, amount and fallback.
void loadAdvancedRule(Settings& d, MinMaxConfig& rule, const QString& storedMode, const QString& storedBy,
                      const char* byKey, const QString& storedValue, const QString& storedFallback) {
    // A mode stored as a code (older settings) is read as the mode it names;
    // rule names are not codes and come back unchanged.
    rule.mode = ProcessOffers::decodePriceMode(storedMode);
    // Read before the form, because the normalising call takes the amount as well as the stored
    // form and its key.
    const float amount = amountOf(storedValue);
    const QString form =
        MinMaxSetting::normalizeMode_mode_value_key(d, storedBy, amount, QString::fromLatin1(byKey));
    applyForm(form, amount, rule.AdjustmentValue, rule.by);
    rule.FallBackValue = amountOf(storedFallback);
}

}  // namespace

void PricingRules::loadSetting_MinMax(Settings& d, MinMaxConfig& minRule, MinMaxConfig& maxRule) {
    CatalogSettings settings(d);
    if (settings.minMaxMode() == QLatin1StringView("0")) {
        for (auto [rule, stored] : {std::pair{&minRule, settings.minPrice()}, std::pair{&maxRule, settings.maxPrice()}}) {
            rule->mode = QStringLiteral("FixedPrice");
            rule->by = 0;
            rule->AdjustmentValue = amountOf(stored);
            // Adjustment and fallback are the same here, so a fixed rule gives one figure
            // whichever of the two is used.
            rule->FallBackValue = rule->AdjustmentValue;
        }
        // The automatic settings are neither read nor seeded in this mode.
        return;
    }
    const QString minMode = settings.autoMinModeOrSeed();
    loadAdvancedRule(d, minRule, minMode, settings.autoMinBy(), CatalogSettings::kAutoMinBy, settings.autoMinValue(),
                     settings.fallMinPrice());
    const QString maxMode = settings.autoMaxModeOrSeed();
    loadAdvancedRule(d, maxRule, maxMode, settings.autoMaxBy(), CatalogSettings::kAutoMaxBy, settings.autoMaxValue(),
                     settings.fallMaxPrice());
}

PriceMode PricingRules::loadSetting_BackupPrice(Settings& d) {
    PriceMode backup = PriceMode::InitWithDefaults();
    const CatalogSettings settings(d);
    backup.pricemode = ProcessOffers::decodePriceMode(settings.backupPriceMode());
    const QString stored = settings.backupPriceValue();
    if (backup.pricemode == QLatin1StringView("Default Price")) {
        backup.by = 0;
        // Here the value is the price itself, so its magnitude is kept and the unit setting is not
        // consulted.
        backup.value = std::fabs(NSString::floatValue(stored));
        return backup;
    }
    QString unit = settings.backupPriceBy();
    if (unit.isEmpty()) unit = QStringLiteral("$");
    // applyForm writes an unsigned flag while PriceMode holds a signed one. The flag is only 0 or
    // 1, so the conversion below loses nothing.
    quint64 by = 0;
    applyForm(unit, Utilities::currency2Float(stored), backup.value, by);
    backup.by = qint64(by);
    return backup;
}

PriceMode PricingRules::priceMode_priceItem(const PriceCombox& combo, const ctrPriceItem& item) {
    PriceMode mode;
    mode.pricemode = combo.selectedItemValue();
    // Must come before the unit is chosen: an empty selection then also gets by 0, whatever unit
    // the amount control shows.
    if (mode.pricemode.isEmpty()) mode.pricemode = QStringLiteral("Default Price");
    mode.value = item.getValue();
    mode.by = mode.pricemode == QLatin1StringView("Default Price") ? 0 : item.getEncodedBy();
    return mode;
}
