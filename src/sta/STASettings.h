#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings the workflow's windows read, one typed accessor per key, each
// key spelt as it is stored.
//
// Read rule (SettingsGroup's "endpoint"): the stored text when it is not
// empty (blanks trimmed), else the key's registry default. The help
// articles are the maker's pages and are empty until supplied with the
// build; a window shows the link's text without a link then.
class STASettings : public SettingsGroup {
public:
    explicit STASettings(Settings& store) : SettingsGroup(store) {}
    STASettings() = default;

    // The help article on deleting or changing an item's quantity after the
    // workflow has been confirmed (the change-of-content window).
    QString editQuantitiesHelpURL() const;
    // The help article on exporting a pack list for the box contents (the
    // pack-group export).
    QString exportPackListHelpURL() const;
};
