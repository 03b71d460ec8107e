#include "preferences/PreferencesSettings.h"

bool PreferencesSettings::alreadyMigrateNotes() const {
    const QString moved = text("AlreadyMigrateNotes");
    return !moved.isEmpty() && moved != QLatin1String("0");
}
