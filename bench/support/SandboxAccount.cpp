/*
 * Copies a sandbox's addresses, key and seller id into the shared settings and, in a separate
 * step, stores that seller as an account with newly issued tokens.
 */
#include "SandboxAccount.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Clock.h"
#include "sandbox/Sandbox.h"
#include "spapi/CredentialData.h"
#include "spapi/SPAPIUpgrade.h"

#include <memory>

void pointSettingsAtSandbox(const Sandbox& sandbox) {
    Settings& s = Settings::shared();
    // All three regional endpoints get the same address, so requests reach the sandbox whichever
    // region is used.
    for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
        s.setValue(QLatin1String(key), sandbox.spApiEndpoint());
    }
    s.setValue(QLatin1String(SettingKeys::MakerServerBaseURL), sandbox.makerBaseUrl());
    s.setValue(QLatin1String(SettingKeys::MakerServerAPIKey), sandbox.makerApiKey());
    s.setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    s.setValue(QStringLiteral("sellerID"), sandbox.sellerId());
}

void connectSandboxAccount(Sandbox& sandbox) {
    auto account = std::make_shared<CredentialData>();
    account->sellerid = sandbox.sellerId();
    account->marketplaceid = QStringLiteral("ATVPDKIKX0DER");
    account->refresh_token = sandbox.issueRefreshToken();
    account->access_token = sandbox.issueAccessToken(24 * 3600);
    // Matches the 86,400 seconds asked of the access token above; a test clock must be installed
    // before this call.
    account->totenExpireDateUTC = Clock::instance().now().addSecs(24 * 3600);
    if (!SPAPIUpgrade::Save(account)) qFatal("the account could not be saved");
}
