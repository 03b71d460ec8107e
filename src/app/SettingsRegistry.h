#pragma once
#include <QString>
#include <QStringList>

#include <vector>

// One row of the settings registry: a key exactly as the program spells it,
// the value it starts from, and the subsystem that owns it.
struct SettingEntry {
    QString key;
    QString defaultValue;  // "" where none is named
    int subsystem = 0;     // owning subsystem (1 = application shell and toolbox)
    bool endpoint = false; // a remote base address
    QString meaning;
    // A secret (an API key, a token, a client secret): never written to a log
    // line, and left out of every backup made for a support ticket.
    bool secret = false;
    // A key or registration of the maker's that the build supplies (an API
    // key, an application or client id, the help desk's account and fields),
    // part of the program's own wiring as every endpoint is.
    bool makerKey = false;
};

// Every settings key the program knows, in one place. A key missing from the
// file still reads as the empty text (Settings::value, Utilities::getValue);
// the defaults here are what every seed writes (the main screen's start, the
// first launch) and what the "text or default" and endpoint reads fall back
// to. Each subsystem adds its keys to the table in SettingsRegistry.cpp; the
// settings class of its folder (SettingsGroup) reads and writes them.
class SettingsRegistry {
public:
    static const std::vector<SettingEntry>& all();
    static const SettingEntry* find(const QString& key);
    // The registered default, or "" for an unknown key.
    static QString defaultValue(const QString& key);
    // The remote base addresses, in table order.
    static std::vector<SettingEntry> endpoints();
    // True for a key the table marks secret.
    static bool isSecret(const QString& key);
    // The secret keys, in table order.
    static QStringList secretKeys();
    // True for the program's own wiring: every endpoint and every maker key.
    // A restored backup never changes these: the running program's values stay.
    static bool isProgramWiring(const QString& key);
};

// Keys of the remote base addresses, of the API keys, and of the keys that
// two settings classes of unrelated folders need.
namespace SettingKeys {
inline constexpr const char* SPAPIEndpointNA = "SPAPIEndpointNA";
inline constexpr const char* SPAPIEndpointEU = "SPAPIEndpointEU";
inline constexpr const char* SPAPIEndpointFE = "SPAPIEndpointFE";
inline constexpr const char* MakerServerBaseURL = "MakerServerBaseURL";
inline constexpr const char* SPAPIConsentRedirectURL = "SPAPIConsentRedirectURL";
inline constexpr const char* SPAPIApplicationID = "SPAPIApplicationID";
inline constexpr const char* SPAPIDeveloperIdNA = "SPAPIDeveloperIdNA";
inline constexpr const char* SPAPIDeveloperIdEU = "SPAPIDeveloperIdEU";
inline constexpr const char* KeepaAPIBaseURL = "KeepaAPIBaseURL";
inline constexpr const char* KeepaWebsiteURL = "KeepaWebsiteURL";
inline constexpr const char* GoogleAddressValidationURL = "GoogleAddressValidationURL";
inline constexpr const char* GoogleAddressValidationAPIKey = "GoogleAddressValidationAPIKey";
inline constexpr const char* GoogleAPIBaseURL = "GoogleAPIBaseURL";
inline constexpr const char* GoogleAccountsURL = "GoogleAccountsURL";
inline constexpr const char* GoogleOAuthTokenURL = "GoogleOAuthTokenURL";
inline constexpr const char* HelpDeskBaseURL = "HelpDeskBaseURL";
inline constexpr const char* CrashReportEndpoint = "CrashReportEndpoint";
inline constexpr const char* UpdateFeedURL = "UpdateFeedURL";
inline constexpr const char* CrashReporterAPIKey = "CrashReporterAPIKey";
inline constexpr const char* MakerWebsiteURL = "MakerWebsiteURL";
inline constexpr const char* MakerServerAPIKey = "MakerServerAPIKey";
inline constexpr const char* OrvantaKey = "OrvantaKey";
inline constexpr const char* KeepaAccessKey = "KeepaAccessKey";
inline constexpr const char* HelpCenterURL = "HelpCenterURL";
inline constexpr const char* HelpDeskEmail = "HelpDeskEmail";
inline constexpr const char* HelpDeskAPIToken = "HelpDeskAPIToken";
inline constexpr const char* GoogleDriveClientID = "GoogleDriveClientID";
inline constexpr const char* GoogleDriveClientSecret = "GoogleDriveClientSecret";
inline constexpr const char* GoogleDriveSuccessURL = "GoogleDriveSuccessURL";
// The ticket label's size: read and written by the printer settings
// (PrintingSettings), seeded with the ticket settings (MFTicketSettings).
inline constexpr const char* TKLabelSize = "TKLabelSize";
}  // namespace SettingKeys
