#include "importexport/GoogleDriveSettings.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"

GoogleDriveSettings::GoogleDriveSettings(Settings& store) : m_store(store) {}

GoogleDriveSettings::GoogleDriveSettings() : m_store(Settings::shared()) {}

QString GoogleDriveSettings::read(const char* key) const { return m_store.valueOrDefault(QLatin1String(key)); }

QString GoogleDriveSettings::endpoint(const char* key) const {
    QString base = m_store.endpoint(QLatin1String(key));
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

QString GoogleDriveSettings::clientID() const { return read(SettingKeys::GoogleDriveClientID); }
QString GoogleDriveSettings::clientSecret() const { return read(SettingKeys::GoogleDriveClientSecret); }
QString GoogleDriveSettings::successURL() const { return read(SettingKeys::GoogleDriveSuccessURL).trimmed(); }
QString GoogleDriveSettings::accountsURL() const { return endpoint(SettingKeys::GoogleAccountsURL); }
QString GoogleDriveSettings::tokenServiceURL() const { return endpoint(SettingKeys::GoogleOAuthTokenURL); }
QString GoogleDriveSettings::apiURL() const { return endpoint(SettingKeys::GoogleAPIBaseURL); }
