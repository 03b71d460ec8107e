#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of support tickets, one typed accessor per key, each key spelt
// as it is stored.
//
// Read rule (SettingsGroup's "text or default"): the stored text, or the
// key's registry default when missing
// (the custom fields' ids and values have defaults; the help-desk account's
// keys are empty until supplied with the build). Addresses read as
// endpoints (SettingsGroup's "endpoint") without a
// trailing "/"; the help-centre page defaults to "/hc/en-us" under the
// help desk's address.
//
// The API token is never written to a log line.
class HelpDeskSettings : public SettingsGroup {
public:
    explicit HelpDeskSettings(Settings& store) : SettingsGroup(store) {}
    HelpDeskSettings() = default;

    // The seller's name and e-mail address as last typed (stored untrimmed).
    QString zenDeskName() const;
    QString zenDeskEmail() const;
    void setZenDeskName(const QString& value);
    void setZenDeskEmail(const QString& value);

    // The help desk: its base address (https://<name>.zendesk.com), the
    // account's e-mail address and API token (the Basic credentials of every call).
    QString helpDeskBaseURL() const;
    QString helpDeskEmail() const;
    QString helpDeskAPIToken() const;
    // The help-centre page that the help links open.
    QString helpCenterURL() const;

    // The ticket-created window's links.
    QString helpSiteText() const;
    QString facebookGroupURL() const;
    QString youTubeChannelURL() const;

    // The custom fields of every ticket.
    QString fieldNameID() const;
    QString fieldIssueID() const;
    QString fieldIssueValue() const;
    QString fieldPlatformID() const;
    QString fieldPlatformValue() const;
    QString fieldCountryID() const;

private:
    // An address without a trailing "/".
    QString address(const char* key) const;
};
