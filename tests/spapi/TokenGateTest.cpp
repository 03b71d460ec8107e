// The access-token gate: when a token is renewed, renewal through the
// maker's server, and the account-connection window for an account that was
// never connected.
#include "SPAPITestSupport.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/CredentialVault.h"

#include <gtest/gtest.h>

#include <thread>

using namespace spapitest;
using Seller = ScriptedConnectionWindow::Seller;

namespace {

class TokenGate : public ::testing::Test {
protected:
    void SetUp() override { clock = &fx.useTestClock(); }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
};

TEST_F(TokenGate, ATokenCountsAsExpiredWhenLessThanAMinuteIsLeft) {
    struct Case {
        const char* what;
        std::optional<qint64> secondsAhead;
        bool expired;
    };
    const Case cases[] = {
        {"no expiry", std::nullopt, true},
        {"an hour ahead", 3600, false},
        {"61 s ahead", 61, false},
        {"exactly 60 s ahead", 60, false},
        {"59 s ahead", 59, true},
        {"30 s ahead", 30, true},
        {"30 s past", -30, true},
        {"61 s past", -61, true},
    };
    for (const Case& c : cases) {
        std::optional<QDateTime> expiry;
        if (c.secondsAhead) expiry = clock->now().addSecs(*c.secondsAhead);
        EXPECT_EQ(SPAPIUtils::isDateTokenExpired(expiry), c.expired) << c.what;
    }
}

TEST_F(TokenGate, ATokenCloseToItsExpiryIsRenewedAndSaved) {
    CredentialRef credential = connectedCredential(sb);
    credential->totenExpireDateUTC = clock->now().addSecs(30);
    const QString old = credential->access_token;
    AuthAPI gate;
    gate.credential = credential;
    EXPECT_TRUE(gate.shouldGetToken());
    EXPECT_EQ(gate.Authenticate(), "");
    EXPECT_NE(credential->access_token, old);
    EXPECT_TRUE(sb.isAccessTokenValid(credential->access_token));
    EXPECT_EQ(*credential->totenExpireDateUTC, clock->now().addSecs(Sandbox::kDefaultAccessTokenLifetime));
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);

    // Saved: the store has the account, the vault its tokens.
    SPAPIUpgrade::forgetCachedTokens();
    CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, credential->access_token);
    EXPECT_EQ(stored->refresh_token, credential->refresh_token);
    EXPECT_EQ(stored->totenExpireDateUTC, credential->totenExpireDateUTC);
}

TEST_F(TokenGate, AUsableTokenIsUsedAsItIs) {
    CredentialRef credential = connectedCredential(sb);
    credential->totenExpireDateUTC = clock->now().addSecs(61);
    const QString token = credential->access_token;
    AuthAPI gate;
    gate.credential = credential;
    EXPECT_FALSE(gate.shouldGetToken());
    EXPECT_EQ(gate.Authenticate(), "");
    EXPECT_EQ(credential->access_token, token);
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI"), 0);
}

TEST_F(TokenGate, WhatMakesTheGateAskForAToken) {
    AuthAPI gate;
    EXPECT_TRUE(gate.shouldGetToken());  // no credential
    gate.credential = connectedCredential(sb);
    EXPECT_FALSE(gate.shouldGetToken());
    gate.credential->totenExpireDateUTC.reset();
    EXPECT_TRUE(gate.shouldGetToken());  // a token without expiry
    gate.credential->totenExpireDateUTC = clock->now().addSecs(3600);
    gate.credential->access_token = "";
    EXPECT_TRUE(gate.shouldGetToken());

    // A token without expiry is renewed.
    CredentialRef noExpiry = connectedCredential(sb);
    noExpiry->totenExpireDateUTC.reset();
    AuthAPI renew;
    renew.credential = noExpiry;
    EXPECT_EQ(renew.Authenticate(), "");
    ASSERT_TRUE(noExpiry->totenExpireDateUTC);
}

TEST_F(TokenGate, AFailedRenewalLeavesTheCredentialAsItWas) {
    CredentialRef credential = connectedCredential(sb, kUS, false);
    sb.failNext(1, 500, "/OrvantaClientAPI");
    AuthAPI gate;
    gate.credential = credential;
    EXPECT_EQ(gate.Authenticate(), "Internal Server Error");
    EXPECT_TRUE(credential->access_token.isEmpty());
    EXPECT_FALSE(credential->totenExpireDateUTC);
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(kUS));  // nothing saved
    EXPECT_EQ(gate.Authenticate(), "");                          // the next attempt tries again
}

TEST_F(TokenGate, AfterTheRetryPolicyClearedTheTokenTheNextAttemptRenewsAndSaves) {
    CredentialRef credential = connectedCredential(sb);
    sb.expireTokenNext(1, "/catalog");
    CatalogSearchClient client = clientFor(credential);
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);
    SPAPIUpgrade::forgetCachedTokens();
    CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, credential->access_token);
    EXPECT_TRUE(sb.isAccessTokenValid(stored->access_token));
}

TEST_F(TokenGate, ANeverConnectedAccountOpensTheWindowOnceAndClosingItEndsTheCall) {
    ScriptedConnectionWindow window(sb, Seller::ClosesWindow);
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    CatalogSearchClient client = clientFor(credential);
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "Cannot connect to your Amazon account");
    EXPECT_EQ(window.openings(), 1);  // final: no second window in one call
    EXPECT_EQ(sb.requestCount(), 0);  // nothing sent anywhere
    EXPECT_TRUE(usageRows(fx.mainContext()).isEmpty());
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(TokenGate, WithoutAWindowTheAccountCannotConnect) {
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    AuthAPI gate;
    gate.credential = credential;
    EXPECT_EQ(gate.Authenticate(), "Cannot connect to your Amazon account");
    EXPECT_EQ(sb.requestCount(), 0);
}

TEST_F(TokenGate, ConnectingInTheWindowLetsTheCallGoOn) {
    ScriptedConnectionWindow window(sb, Seller::Connects);
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    CatalogSearchClient client = clientFor(credential);
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(window.openings(), 1);
    EXPECT_TRUE(window.openedOnGuiThread());
    EXPECT_EQ(credential->sellerid, sb.sellerId());
    EXPECT_FALSE(credential->refresh_token.isEmpty());
    EXPECT_EQ(sb.lastRequest("/catalog")->header("x-amz-access-token"), credential->access_token.toUtf8());
}

TEST_F(TokenGate, TheWindowOpensOnTheGuiThreadWhenTheCallRunsOnAWorker) {
    ScriptedConnectionWindow window(sb, Seller::ClosesWindow);
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    std::atomic<bool> done{false};
    QString error;
    std::thread worker([&] {
        CatalogSearchClient client = clientFor(credential);
        auto result = client.searchCatalogItems_keywords({"blocks"});
        error = result ? result->errorText() : QString();
        done = true;
    });
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(error, "Cannot connect to your Amazon account");
    EXPECT_EQ(window.openings(), 1);
    EXPECT_TRUE(window.openedOnGuiThread());
}

TEST_F(TokenGate, AConnectionMadeForAnotherMarketplaceEndsTheCall) {
    ScriptedConnectionWindow window(sb, Seller::ConnectsOtherMarketplace, kCA);
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    credential->sellerid = "OLD-SELLER";
    CatalogSearchClient client = clientFor(credential);
    auto result = client.searchCatalogItems_keywords({"blocks"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorText(), "The account was connected for another marketplace");
    EXPECT_EQ(window.openings(), 1);
    EXPECT_EQ(sb.requestCount("/catalog"), 0);  // never sent with the other marketplace's token
    // The credential is still the unconnected US account ...
    EXPECT_EQ(credential->marketplaceid, kUS);
    EXPECT_EQ(credential->sellerid, "OLD-SELLER");
    EXPECT_TRUE(credential->refresh_token.isEmpty());
    EXPECT_TRUE(credential->access_token.isEmpty());
    // ... and the Canadian account the seller connected is saved.
    CredentialRef canada = SPAPIUpgrade::getAccountByMarketplaceId(kCA);
    ASSERT_TRUE(canada);
    EXPECT_FALSE(canada->refresh_token.isEmpty());
    EXPECT_EQ(canada->sellerid, sb.sellerId());
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(kUS));
}

TEST_F(TokenGate, ThePreferencesPathTakesTheMarketplaceSwitch) {
    ScriptedConnectionWindow window(sb, Seller::ConnectsOtherMarketplace, kCA);
    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = kUS;
    AuthAPI gate;  // keepMarketplace off
    gate.credential = credential;
    EXPECT_EQ(gate.Authenticate(), "");
    EXPECT_EQ(credential->marketplaceid, kCA);
    EXPECT_FALSE(credential->refresh_token.isEmpty());
}

TEST_F(TokenGate, AMakerServerThatIsNotConfiguredAnswersAtOnce) {
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, "");
    ScriptedConnectionWindow window(sb, Seller::Connects);
    for (bool connected : {true, false}) {
        CredentialRef credential = connectedCredential(sb, kUS, false);
        if (!connected) credential->refresh_token.clear();
        CatalogSearchClient client = clientFor(credential);
        auto result = client.searchCatalogItems_keywords({"blocks"});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorText(), "The maker's server address is not configured") << connected;
    }
    EXPECT_EQ(window.openings(), 0);
    EXPECT_EQ(sb.requestCount(), 0);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_TRUE(usageRows(fx.mainContext()).isEmpty());
}

}  // namespace
