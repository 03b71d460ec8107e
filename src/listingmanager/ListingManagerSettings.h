#pragma once
#include <QString>

// The settings the listing manager reads, spelled as they are stored.
//
// Read rule: the stored text; a missing key reads as its registry default
// ("1" for UseFBAMode).
class ListingManagerSettings {
public:
    ListingManagerSettings() = delete;

    // FBA scan-label mode: the setting "UseFBAMode" equals "1".
    static bool useFBAMode();
    // The listing manager's help page: the maker's web site (the setting
    // MakerWebsiteURL, else its registry default) with "/listingmanager".
    static QString helpPageURL();
};
