#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of the marketplace account's connection and of the maker's
// server, one typed accessor per key. The read rules are SettingsGroup's;
// each accessor names its own. The API key is never written to a log line.
class AccountSettings : public SettingsGroup {
public:
    explicit AccountSettings(Settings& store) : SettingsGroup(store) {}
    AccountSettings() = default;

    // "MakerServerBaseURL": the maker's server (endpoint; empty until supplied with the build).
    QString makerServerBaseURL() const;
    // "MakerServerAPIKey": its access key. Text or default.
    QString makerServerAPIKey() const;
    // "SPAPIConsentRedirectURL": the page the consent ends on (endpoint, blanks trimmed).
    QString consentRedirectURL() const;
    // "SPAPIApplicationID": the marketplace application id. Text or default, blanks trimmed.
    QString applicationID() const;
    // "SPAPIDeveloperIdNA", "SPAPIDeveloperIdEU": the maker's developer id in
    // the North America and the Europe region. Text or default, blanks trimmed.
    QString developerIdNA() const;
    QString developerIdEU() const;
    // "OrvantaKey": the installation key sent with the usage summaries. Text.
    QString orvantaKey() const;
    void setOrvantaKey(const QString& key);
};
