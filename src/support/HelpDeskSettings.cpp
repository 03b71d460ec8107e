/*
 * Reads the help desk's account, addresses and ticket field values from the settings store,
 * cleaning addresses and credentials on the way out. Stored values are not changed by reading.
 */
#include "support/HelpDeskSettings.h"

#include "app/SettingsRegistry.h"

// Trims blanks and then every trailing slash, so a value ending in "//" loses both. Callers add
// their own "/" and would otherwise double it. A value of slashes alone becomes empty and counts
// as not set.
QString HelpDeskSettings::address(const char* key) const {
    QString address = endpoint(key).trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

QString HelpDeskSettings::zenDeskName() const { return textOrDefault("ZenDeskName"); }
QString HelpDeskSettings::zenDeskEmail() const { return textOrDefault("ZenDeskEmail"); }
void HelpDeskSettings::setZenDeskName(const QString& value) { writeText("ZenDeskName", value); }
void HelpDeskSettings::setZenDeskEmail(const QString& value) { writeText("ZenDeskEmail", value); }

QString HelpDeskSettings::helpDeskBaseURL() const { return address(SettingKeys::HelpDeskBaseURL); }
// Text of blanks alone becomes empty, which HelpDeskClient::isConfigured() treats as missing.
QString HelpDeskSettings::helpDeskEmail() const { return textOrDefault(SettingKeys::HelpDeskEmail).trimmed(); }
QString HelpDeskSettings::helpDeskAPIToken() const { return textOrDefault(SettingKeys::HelpDeskAPIToken).trimmed(); }

// A stored help center address wins; otherwise it is derived by adding "/hc/en-us" to the base
// address. With neither set the result is empty, not a bare path.
QString HelpDeskSettings::helpCenterURL() const {
    const QString stored = address(SettingKeys::HelpCenterURL);
    if (!stored.isEmpty()) return stored;
    const QString desk = helpDeskBaseURL();
    return desk.isEmpty() ? QString() : desk + QStringLiteral("/hc/en-us");
}

QString HelpDeskSettings::helpSiteText() const { return textOrDefault("HelpSiteText"); }
QString HelpDeskSettings::facebookGroupURL() const { return address("FacebookGroupURL"); }
QString HelpDeskSettings::youTubeChannelURL() const { return address("YouTubeChannelURL"); }

// These ids and values stay text and go into the ticket's custom fields in
// HelpDeskClient::ticketBody() as they are.
QString HelpDeskSettings::fieldNameID() const { return textOrDefault("HelpDeskFieldNameID"); }
QString HelpDeskSettings::fieldIssueID() const { return textOrDefault("HelpDeskFieldIssueID"); }
QString HelpDeskSettings::fieldIssueValue() const { return textOrDefault("HelpDeskFieldIssueValue"); }
QString HelpDeskSettings::fieldPlatformID() const { return textOrDefault("HelpDeskFieldPlatformID"); }
QString HelpDeskSettings::fieldPlatformValue() const { return textOrDefault("HelpDeskFieldPlatformValue"); }
QString HelpDeskSettings::fieldCountryID() const { return textOrDefault("HelpDeskFieldCountryID"); }
