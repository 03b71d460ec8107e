#pragma once
#include <QString>

class Settings;

// The settings of the Google Drive backup, one typed accessor per key, each
// key spelt as it is stored.
//
// Read rule: the client id, the client secret and the success page are the
// stored text, or their registry default (empty: supplied with the build)
// when missing. The three service addresses read as endpoints: the stored
// text when it is not empty, else the real service; without a trailing "/".
//
// The client secret is never written to a log line.
class GoogleDriveSettings {
public:
    explicit GoogleDriveSettings(Settings& store);
    GoogleDriveSettings();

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
    QString read(const char* key) const;
    QString endpoint(const char* key) const;

    Settings& m_store;
};
