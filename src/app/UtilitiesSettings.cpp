/*
 * Reads single settings from the shared Settings object, as text or as the stored variant, and
 * returns the version text, which a macro fixes when the program is built.
 */
#include "app/UtilitiesSettings.h"

#include "app/Settings.h"

#if __has_include("platform/BuildInfo.h")
#include "platform/BuildInfo.h"
#endif

QString UtilitiesSettings::getValue(const QString& key) { return Settings::shared().stringValue(key); }

QVariant UtilitiesSettings::defaultsForKey(const QString& key) {
    const QVariant value = Settings::shared().value(key);
    return value.isValid() ? value : QVariant(QStringLiteral(""));
}

QString UtilitiesSettings::appVersion() {
#ifdef ORV_SHORT_VERSION
    return QStringLiteral(ORV_SHORT_VERSION);
#else
    return QStringLiteral("");
#endif
}
