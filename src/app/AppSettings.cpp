#include "app/AppSettings.h"

#include "app/SettingsRegistry.h"

void AppSettings::seedMarketplaceIndex() {
    if (!contains("marketplaceIndex")) {
        writeDefault("marketplaceIndex");
        return;
    }
    const QString name = marketplaceIndex();
    if (name == QLatin1String("AMAZON.US")) setMarketplaceIndex(QStringLiteral("AMAZON.COM"));
    else if (name == QLatin1String("AMAZON.UK")) setMarketplaceIndex(QStringLiteral("AMAZON.CO.UK"));
}

QString AppSettings::storeDefaultSKUPattern() {
    writeDefault("SKUPattern");
    writeDefault("SKUSeparator");
    sync();
    return defaultOf("SKUPattern");
}

void AppSettings::seedListingDefaults() {
    seed("ListingMethod", true);
    seed("addexistingsku", false);
}

void AppSettings::storeSKUDefaults() {
    writeDefault("skuPrefix");
    writeDefault("skuNumber");
}

QString AppSettings::crashReporterAPIKey() const { return text(SettingKeys::CrashReporterAPIKey); }

QString AppSettings::crashReportEndpoint() const { return endpoint(SettingKeys::CrashReportEndpoint); }

QString AppSettings::updateFeedURL() const { return endpoint(SettingKeys::UpdateFeedURL); }
