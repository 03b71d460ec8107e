/*
 * Each getter asks the shared settings afresh on every call and keeps no copy here, under a key
 * spelled like the method.
 */
#include "importexport/ImportExportSettings.h"

#include "app/Settings.h"

QString ImportExportSettings::pricePerUnit() {
    return Settings::shared().valueOrDefault(QStringLiteral("pricePerUnit"));
}

QString ImportExportSettings::minPrice() { return Settings::shared().valueOrDefault(QStringLiteral("minPrice")); }

QString ImportExportSettings::maxPrice() { return Settings::shared().valueOrDefault(QStringLiteral("maxPrice")); }
