#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The preferences' own settings: the marks of the first launch's seed and of
// the moved legacy note files, one typed accessor per key. The read rules
// are SettingsGroup's; each accessor names its own. Every other setting the
// preferences window shows belongs to the class of the folder that reads it
// (AppSettings, CatalogSettings, FeedSettings, ScanListSettings,
// MFTicketSettings, PrintingSettings, ShipFromSettings) and is written through it.
class PreferencesSettings : public SettingsGroup {
public:
    explicit PreferencesSettings(Settings& store) : SettingsGroup(store) {}
    PreferencesSettings() = default;

    // "firstLaunch": the first launch's seed was done (stored as a boolean).
    // Only its presence counts.
    bool hasFirstLaunch() const { return contains("firstLaunch"); }
    void setFirstLaunchDone() { writeBool("firstLaunch", true); }

    // "AlreadyMigrateNotes": the legacy note files were moved. Text: "1"
    // once moved; missing, empty or "0" means not yet.
    bool alreadyMigrateNotes() const;
    void setAlreadyMigrateNotes() { writeText("AlreadyMigrateNotes", QStringLiteral("1")); }
};
