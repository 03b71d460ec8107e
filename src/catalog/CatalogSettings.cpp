/*
 * Holds the price settings' accessors that do more than pass one text through: they fall back to a
 * registry default, store one, turn a flag into text or trim an address. Reading minMaxMode leaves
 * the store as it is, while the OrSeed calls write when they find an empty mode.
 */
#include "catalog/CatalogSettings.h"

#include "app/SettingsRegistry.h"

QString CatalogSettings::minMaxMode() const {
    const QString mode = text("MinMaxMode");
    return mode.isEmpty() ? defaultOf("MinMaxMode") : mode;
}

void CatalogSettings::setMinMaxMode(bool simple) {
    // The flag and the text run opposite ways: true is stored as "0".
    writeText("MinMaxMode", simple ? QStringLiteral("0") : QStringLiteral("1"));
}

QString CatalogSettings::autoMinModeOrSeed() {
    QString mode = autoMinMode();
    if (mode.isEmpty()) {
        mode = defaultOf("AutoMinMode");
        setAutoMinMode(mode);
    }
    return mode;
}

QString CatalogSettings::autoMaxModeOrSeed() {
    QString mode = autoMaxMode();
    if (mode.isEmpty()) {
        mode = defaultOf("AutoMaxMode");
        setAutoMaxMode(mode);
    }
    return mode;
}

void CatalogSettings::setNumericEUWarning(bool doNotShow) {
    writeText("NumericEUWarning", doNotShow ? QStringLiteral("1") : QStringLiteral("0"));
}

QString CatalogSettings::makerWebsiteURL() const {
    QString base = endpoint(SettingKeys::MakerWebsiteURL);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // All trailing slashes are gone, so "a//" gives "a" and a caller can append "/page".
    return base;
}

void CatalogSettings::seedShippingCosts() {
    seed("FirstPound", true);
    seed("AdditionalPound", true);
}

void CatalogSettings::storeShippingCostDefaults() {
    // Replaces amounts the seller has entered, unlike seedShippingCosts.
    writeDefault("FirstPound");
    writeDefault("AdditionalPound");
}

void CatalogSettings::storePriceDefaults() {
    for (const char* key : {"minPrice", "maxPrice", "ListPrice"}) writeDefault(key);
}
