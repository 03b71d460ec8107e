#include "importexport/GoogleDriveSettings.h"

#include "app/SettingsRegistry.h"

QString GoogleDriveSettings::address(const char* key) const {
    QString base = endpoint(key);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

QString GoogleDriveSettings::clientID() const { return textOrDefault(SettingKeys::GoogleDriveClientID); }
QString GoogleDriveSettings::clientSecret() const { return textOrDefault(SettingKeys::GoogleDriveClientSecret); }
QString GoogleDriveSettings::successURL() const { return textOrDefault(SettingKeys::GoogleDriveSuccessURL).trimmed(); }
QString GoogleDriveSettings::accountsURL() const { return address(SettingKeys::GoogleAccountsURL); }
QString GoogleDriveSettings::tokenServiceURL() const { return address(SettingKeys::GoogleOAuthTokenURL); }
QString GoogleDriveSettings::apiURL() const { return address(SettingKeys::GoogleAPIBaseURL); }
