#pragma once
// The price rules the main screen prices with, read from the settings that
// the min/max control and the price rule controls write: the minimum and
// maximum rules, the backup rule, and the list-price rule of a price combo
// and its amount control.
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"

class Settings;
class PriceCombox;
class ctrPriceItem;

class PricingRules {
public:
    PricingRules() = delete;

    // "MinMaxMode" "0" (or empty): both rules "FixedPrice" with the amount
    // form, adjustment and fallback "minPrice" / "maxPrice". Otherwise each
    // rule from "AutoMinMode"/"AutoMaxMode" ("Your Price" when empty, then
    // stored; a stored code is decoded), the form of "AutoMinBy"/"AutoMaxBy" (normalised; "$" means an
    // amount), the absolute amount of "AutoMinValue"/"AutoMaxValue" signed by
    // the form's "plus" or "minus", and the fallback "FallMinPrice"/"FallMaxPrice".
    static void loadSetting_MinMax(Settings& defaults, MinMaxConfig& minRule, MinMaxConfig& maxRule);

    // The backup rule of "BACKUP_PRICE_MODE" (decoded), "BACKUP_PRICE_VALUE"
    // and "BACKUP_PRICE_BY" (empty means "$").
    static PriceMode loadSetting_BackupPrice(Settings& defaults);

    // The list-price rule the two controls show: the combo's entry ("Default
    // Price" when none), the amount control's value, and its encoded by
    // (0 for "Default Price").
    static PriceMode priceMode_priceItem(const PriceCombox& combo, const ctrPriceItem& item);
};
