#include "support/HelpDeskSettings.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"


HelpDeskSettings::HelpDeskSettings(Settings& store) : m_store(store) {}

HelpDeskSettings::HelpDeskSettings() : m_store(Settings::shared()) {}

QString HelpDeskSettings::read(const char* key) const { return m_store.valueOrDefault(QLatin1String(key)); }

QString HelpDeskSettings::endpoint(const char* key) const {
    QString address = m_store.endpoint(QLatin1String(key)).trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

QString HelpDeskSettings::zenDeskName() const { return read("ZenDeskName"); }
QString HelpDeskSettings::zenDeskEmail() const { return read("ZenDeskEmail"); }
void HelpDeskSettings::setZenDeskName(const QString& value) { m_store.setValue(QStringLiteral("ZenDeskName"), value); }
void HelpDeskSettings::setZenDeskEmail(const QString& value) { m_store.setValue(QStringLiteral("ZenDeskEmail"), value); }

QString HelpDeskSettings::helpDeskBaseURL() const { return endpoint(SettingKeys::HelpDeskBaseURL); }
QString HelpDeskSettings::helpDeskEmail() const { return read(SettingKeys::HelpDeskEmail).trimmed(); }
QString HelpDeskSettings::helpDeskAPIToken() const { return read(SettingKeys::HelpDeskAPIToken).trimmed(); }

QString HelpDeskSettings::helpCenterURL() const {
    const QString stored = endpoint(SettingKeys::HelpCenterURL);
    if (!stored.isEmpty()) return stored;
    const QString desk = helpDeskBaseURL();
    return desk.isEmpty() ? QString() : desk + QStringLiteral("/hc/en-us");
}

QString HelpDeskSettings::helpSiteText() const { return read("HelpSiteText"); }
QString HelpDeskSettings::facebookGroupURL() const { return endpoint("FacebookGroupURL"); }
QString HelpDeskSettings::youTubeChannelURL() const { return endpoint("YouTubeChannelURL"); }

QString HelpDeskSettings::fieldNameID() const { return read("HelpDeskFieldNameID"); }
QString HelpDeskSettings::fieldIssueID() const { return read("HelpDeskFieldIssueID"); }
QString HelpDeskSettings::fieldIssueValue() const { return read("HelpDeskFieldIssueValue"); }
QString HelpDeskSettings::fieldPlatformID() const { return read("HelpDeskFieldPlatformID"); }
QString HelpDeskSettings::fieldPlatformValue() const { return read("HelpDeskFieldPlatformValue"); }
QString HelpDeskSettings::fieldCountryID() const { return read("HelpDeskFieldCountryID"); }

bool HelpDeskSettings::sync() { return m_store.sync(); }
