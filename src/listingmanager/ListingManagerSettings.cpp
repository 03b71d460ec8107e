/*
 * Reads the listing manager's two values from the shared settings and shapes them for use.
 */
#include "listingmanager/ListingManagerSettings.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"

bool ListingManagerSettings::useFBAMode() {
    return Settings::shared().valueOrDefault(QStringLiteral("UseFBAMode")) == QLatin1String("1");
}

QString ListingManagerSettings::helpPageURL() {
    QString site = Settings::shared().endpoint(QString::fromLatin1(SettingKeys::MakerWebsiteURL));
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    return site + QStringLiteral("/listingmanager");
}
