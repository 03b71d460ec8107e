#include "catalog/PricingRules.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"

#include <cmath>

namespace {

float amountOf(Settings& d, const char* key) { return Utilities::currency2Float(d.stringValue(QString::fromLatin1(key))); }

// A signed adjustment: the absolute amount, upwards when the form says
// "plus"; `by` 0 when the form is an amount ("$"), else 1.
void applyForm(const QString& form, float amount, float& value, quint64& by) {
    by = form.contains(QLatin1Char('$')) ? 0 : 1;
    value = form.contains(QLatin1StringView("plus")) ? std::fabs(amount) : -std::fabs(amount);
}

void loadAdvancedRule(Settings& d, MinMaxConfig& rule, const char* modeKey, const char* byKey, const char* valueKey,
                      const char* fallKey) {
    QString mode = d.stringValue(QString::fromLatin1(modeKey));
    if (mode.isEmpty()) {
        mode = QStringLiteral("Your Price");
        d.setValue(QString::fromLatin1(modeKey), mode);
    }
    // A mode stored as a code (older settings) is read as the mode it names;
    // rule names are not codes and come back unchanged.
    rule.mode = ProcessOffers::decodePriceMode(mode);
    const float amount = amountOf(d, valueKey);
    const QString form = MinMaxSetting::normalizeMode_mode_value_key(d, d.stringValue(QString::fromLatin1(byKey)),
                                                                     amount, QString::fromLatin1(byKey));
    applyForm(form, amount, rule.AdjustmentValue, rule.by);
    rule.FallBackValue = amountOf(d, fallKey);
}

}  // namespace

void PricingRules::loadSetting_MinMax(Settings& d, MinMaxConfig& minRule, MinMaxConfig& maxRule) {
    QString modeSwitch = d.stringValue(QStringLiteral("MinMaxMode"));
    if (modeSwitch.isEmpty()) modeSwitch = QStringLiteral("0");
    if (modeSwitch == QLatin1StringView("0")) {
        for (auto [rule, key] : {std::pair{&minRule, "minPrice"}, std::pair{&maxRule, "maxPrice"}}) {
            rule->mode = QStringLiteral("FixedPrice");
            rule->by = 0;
            rule->AdjustmentValue = amountOf(d, key);
            rule->FallBackValue = rule->AdjustmentValue;
        }
        return;
    }
    loadAdvancedRule(d, minRule, "AutoMinMode", "AutoMinBy", "AutoMinValue", "FallMinPrice");
    loadAdvancedRule(d, maxRule, "AutoMaxMode", "AutoMaxBy", "AutoMaxValue", "FallMaxPrice");
}

PriceMode PricingRules::loadSetting_BackupPrice(Settings& d) {
    PriceMode backup = PriceMode::InitWithDefaults();
    backup.pricemode = ProcessOffers::decodePriceMode(d.stringValue(QStringLiteral("BACKUP_PRICE_MODE")));
    const QString stored = d.stringValue(QStringLiteral("BACKUP_PRICE_VALUE"));
    if (backup.pricemode == QLatin1StringView("Default Price")) {
        backup.by = 0;
        backup.value = std::fabs(NSString::floatValue(stored));
        return backup;
    }
    QString unit = d.stringValue(QStringLiteral("BACKUP_PRICE_BY"));
    if (unit.isEmpty()) unit = QStringLiteral("$");
    quint64 by = 0;
    applyForm(unit, Utilities::currency2Float(stored), backup.value, by);
    backup.by = qint64(by);
    return backup;
}

PriceMode PricingRules::priceMode_priceItem(const PriceCombox& combo, const ctrPriceItem& item) {
    PriceMode mode;
    mode.pricemode = combo.selectedItemValue();
    if (mode.pricemode.isEmpty()) mode.pricemode = QStringLiteral("Default Price");
    mode.value = item.getValue();
    mode.by = mode.pricemode == QLatin1StringView("Default Price") ? 0 : item.getEncodedBy();
    return mode;
}
