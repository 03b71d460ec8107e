/*
 * Ties each account and maker's server setting to its key and to one of three inherited read
 * rules: endpoint for addresses, textOrDefault for ids and the access key, plain text for the
 * installation key.
 */
#include "spapi/AccountSettings.h"

#include "app/SettingsRegistry.h"

QString AccountSettings::makerServerBaseURL() const { return endpoint(SettingKeys::MakerServerBaseURL); }

QString AccountSettings::makerServerAPIKey() const { return textOrDefault(SettingKeys::MakerServerAPIKey); }

QString AccountSettings::consentRedirectURL() const { return endpoint(SettingKeys::SPAPIConsentRedirectURL).trimmed(); }

QString AccountSettings::applicationID() const { return textOrDefault(SettingKeys::SPAPIApplicationID).trimmed(); }

QString AccountSettings::developerIdNA() const { return textOrDefault(SettingKeys::SPAPIDeveloperIdNA).trimmed(); }

QString AccountSettings::developerIdEU() const { return textOrDefault(SettingKeys::SPAPIDeveloperIdEU).trimmed(); }

// Read by the plain text rule because AccountAPI::installationKey takes an empty answer to mean
// that a key must be made.
QString AccountSettings::orvantaKey() const { return text(SettingKeys::OrvantaKey); }

void AccountSettings::setOrvantaKey(const QString& key) { writeText(SettingKeys::OrvantaKey, key); }
