#include "listingmanager/ListingManagerSettings.h"

#include "app/Settings.h"

bool ListingManagerSettings::useFBAMode() {
    return Settings::shared().valueOrDefault(QStringLiteral("UseFBAMode")) == QLatin1String("1");
}
