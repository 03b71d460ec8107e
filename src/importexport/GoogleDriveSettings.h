#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of the Google Drive backup, one typed accessor per key, each
// key spelt as it is stored.
//
// Read rules (SettingsGroup's "text or default" and "endpoint"): the client id, the client secret and the success page are the
// stored text, or their registry default (empty: supplied with the build)
// when missing. The three service addresses read as endpoints: the stored
// text when it is not empty, else the real service; without a trailing "/".
//
// The client secret is never written to a log line.
class GoogleDriveSettings : public SettingsGroup {
public:
    explicit GoogleDriveSettings(Settings& store) : SettingsGroup(store) {}
    GoogleDriveSettings() = default;

    QString clientID() const;
    QString clientSecret() const;
    QString successURL() const;

    // Google's sign-in page host (https://accounts.google.com).
    QString accountsURL() const;
    // Google's token service (https://oauth2.googleapis.com).
    QString tokenServiceURL() const;
    // Google's APIs, Drive included (https://www.googleapis.com).
    QString apiURL() const;

private:
    // An address without a trailing "/".
    QString address(const char* key) const;
};
