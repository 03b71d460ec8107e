/*
 * Starts the sandbox, writes its addresses and credentials into the shared settings, installs the
 * in-memory vault and only then builds the application delegate, so the delegate is constructed
 * with all of that in place. The destructor takes the delegate down first and then what it was
 * built on. The settings written here are not put back. A test clock joins only on request, after
 * the delegate exists.
 */
#include "support/SandboxFixture.h"

#include "app/Marketplaces.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"

#include <stdexcept>

SandboxFixture::SandboxFixture() {
    // A throw here means the destructor never runs, which is fine as nothing has been installed
    // yet.
    if (!sandbox.start()) throw std::runtime_error("the sandbox could not start");
    Settings& s = Settings::shared();
    // The three regions share one address, so the host alone does not tell the sandbox which
    // region was meant.
    for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
        s.setValue(QLatin1String(key), sandbox.spApiEndpoint());
    }
    for (const Marketplaces::IdRow& row : Marketplaces::idRows()) {
        // A row with a null key has no setting to write.
        if (!row.sellerSiteKey) continue;
        s.setValue(QLatin1String(row.sellerSiteKey), sandbox.sellerCentralUrl(QLatin1String(row.marketplaceId)));
    }
    s.setValue(QLatin1String(SettingKeys::MakerServerBaseURL), sandbox.makerBaseUrl());
    // The Keepa service (its access key stays unset: a test that wants the graph sets it) and
    // the web pages and links of the detailed listing, which the sandbox does not serve.
    s.setValue(QLatin1String(SettingKeys::KeepaAPIBaseURL), sandbox.keepaApiUrl());
    // The key itself ends the path, as in "/unsimulated/BookBuybackURL", so an opened link shows
    // which setting it came from.
    for (const char* key : {"KeepaWebsiteURL", "AmazonSiteURL_US", "AmazonSiteURL_UK", "AmazonSiteURL_FR",
                            "AmazonSiteURL_DE", "AmazonSiteURL_ES", "AmazonSiteURL_CA", "AmazonSiteURL_IT",
                            "AmazonSiteURL_NL", "AmazonSiteURL_AU", "BookBuybackURL"}) {
        s.setValue(QLatin1String(key), sandbox.baseUrl() + QStringLiteral("/unsimulated/") + QLatin1String(key));
    }
    s.setValue(QLatin1String(SettingKeys::MakerServerAPIKey), sandbox.makerApiKey());
    // Google's address validation and the key it accepts.
    s.setValue(QLatin1String(SettingKeys::GoogleAddressValidationURL), sandbox.googleAddressValidationUrl());
    s.setValue(QLatin1String(SettingKeys::GoogleAddressValidationAPIKey), sandbox.googleApiKey());
    // Google's sign-in, token service and Drive with the sandbox's client registration, and the
    // help desk with its account; the ticket-created window's outside links go nowhere real.
    s.setValue(QLatin1String(SettingKeys::GoogleAccountsURL), sandbox.googleAccountsUrl());
    s.setValue(QLatin1String(SettingKeys::GoogleOAuthTokenURL), sandbox.googleOAuthUrl());
    s.setValue(QLatin1String(SettingKeys::GoogleAPIBaseURL), sandbox.googleApisUrl());
    s.setValue(QLatin1String(SettingKeys::GoogleDriveClientID), sandbox.googleClientId());
    s.setValue(QLatin1String(SettingKeys::GoogleDriveClientSecret), sandbox.googleClientSecret());
    s.setValue(QLatin1String(SettingKeys::HelpDeskBaseURL), sandbox.helpDeskUrl());
    s.setValue(QLatin1String(SettingKeys::HelpDeskEmail), sandbox.helpDeskEmail());
    s.setValue(QLatin1String(SettingKeys::HelpDeskAPIToken), sandbox.helpDeskToken());
    for (const char* key : {"FacebookGroupURL", "YouTubeChannelURL", "GoogleDriveSuccessURL"}) {
        s.setValue(QLatin1String(key), sandbox.baseUrl() + QStringLiteral("/unsimulated/") + QLatin1String(key));
    }
    s.setValue(QLatin1String(SettingKeys::SPAPIConsentRedirectURL), sandbox.redirectPageUrl());
    s.setValue(QLatin1String(SettingKeys::SPAPIApplicationID), QLatin1String(kApplicationId));
    sandbox.setApplicationId(QLatin1String(kApplicationId));
    // Installed by address: the fixture keeps ownership, so the destructor must uninstall it
    // before the member goes.
    CredentialVault::install(&vault);
    app = std::make_unique<AppDelegate>();
}

SandboxFixture::~SandboxFixture() {
    // Reset explicitly, since as a member the delegate would otherwise be destroyed after this
    // body, with the sandbox stopped, the vault uninstalled and the test clock already freed.
    app.reset();
    CredentialVault::install(nullptr);
    sandbox.stop();
    // Uninstalled only when useTestClock() installed one, and before the member that owns it is
    // destroyed.
    if (m_clock) Clock::install(nullptr);
}

TestClock& SandboxFixture::useTestClock() {
    if (!m_clock) {
        m_clock = std::make_unique<TestClock>(QDateTime::currentDateTimeUtc());
        Clock::install(m_clock.get());
    }
    return *m_clock;
}

StoreContext* SandboxFixture::mainContext() { return app->managedObjectContext(); }

// With the seller id left out, the empty default is still written and replaces an id set earlier.
void SandboxFixture::selectMarketplace(const QString& marketplaceName, const QString& sellerId) {
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), marketplaceName);
    Settings::shared().setValue(QStringLiteral("sellerID"), sellerId);
}
