#pragma once
#include <QString>
#include <QVariant>

// Settings access (class-level operations of Utilities, see Utilities.h).
// The settings themselves live in Settings (app/Settings.h).
class UtilitiesSettings {
public:
    // The text read of the setting: "" when the key is missing (even when the
    // registry knows a default), "1"/"0" for a boolean, plain decimal text for
    // a number.
    static QString getValue(const QString& key);
    // The stored object of the setting, or the empty text when it is missing.
    static QVariant defaultsForKey(const QString& key);
    // The application's short version ("1.0.0"); empty when built without one.
    static QString appVersion();
};
