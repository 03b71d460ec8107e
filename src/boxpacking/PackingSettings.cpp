/*
 * Reads and writes box packing's settings as text under fixed keys. Reads go through
 * Utilities::getValue, while writes go straight to the shared Settings object and are followed by
 * a sync.
 */
#include "boxpacking/PackingSettings.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"

namespace {

const QString kPrintBoxId = QStringLiteral("PrintBoxId");
const QString kRememberDimension = QStringLiteral("RememberDimension");
const QString kRememberW = QStringLiteral("RememberDimension_W");
const QString kRememberL = QStringLiteral("RememberDimension_L");
const QString kRememberH = QStringLiteral("RememberDimension_H");

// Stores one value and flushes it; the two switches share it.
void writePackingSetting(const QString& key, const QString& value) {
    Settings::shared().setValue(key, value);
    Settings::shared().sync();
}

}  // namespace

// Only the exact text "1" reads as on, so a missing key, "0" or "true" all read as off.
bool PackingSettings::printBoxId() { return Utilities::getValue(kPrintBoxId) == QLatin1String("1"); }
void PackingSettings::setPrintBoxId(bool on) { writePackingSetting(kPrintBoxId, on ? QStringLiteral("1") : QStringLiteral("0")); }
bool PackingSettings::rememberDimension() { return Utilities::getValue(kRememberDimension) == QLatin1String("1"); }
void PackingSettings::setRememberDimension(bool on) {
    writePackingSetting(kRememberDimension, on ? QStringLiteral("1") : QStringLiteral("0"));
}
QString PackingSettings::rememberDimensionW() { return Utilities::getValue(kRememberW); }
QString PackingSettings::rememberDimensionL() { return Utilities::getValue(kRememberL); }
QString PackingSettings::rememberDimensionH() { return Utilities::getValue(kRememberH); }
// Sets all three values before a single sync, where writePackingSetting would flush three times.
// The texts are stored as given, with no check or formatting.
void PackingSettings::setRememberedDimensions(const QString& width, const QString& length, const QString& height) {
    Settings::shared().setValue(kRememberW, width);
    Settings::shared().setValue(kRememberL, length);
    Settings::shared().setValue(kRememberH, height);
    Settings::shared().sync();
}
QString PackingSettings::keepaApiBaseUrl() { return Utilities::getValue(QLatin1String(SettingKeys::KeepaAPIBaseURL)); }
QString PackingSettings::keepaAccessKey() { return Utilities::getValue(QLatin1String(SettingKeys::KeepaAccessKey)); }
QString PackingSettings::helpDeskBaseURL() {
    // Blanks go first, since one after the last slash would hide it from the loop. "host// "
    // becomes "host", and a text of slashes alone becomes empty.
    QString address = Utilities::getValue(QLatin1String(SettingKeys::HelpDeskBaseURL)).trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}
