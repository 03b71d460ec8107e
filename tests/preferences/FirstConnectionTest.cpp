// The first connection of a new seller, by every route that opens the
// connection window: the scan's prompt, then Settings and its Connect...; and
// the token gate of a marketplace call. Over the sandbox through the real
// main screen, preferences window and clients: every later call carries the
// connected seller id, and none goes out with an empty one.
#include "PreferencesTestSupport.h"

#include "app/Utilities.h"
#include "catalog/ProductTypeAPI.h"
#include "catalog/RestrictionAPI.h"
#include "preferences/Preferences.h"
#include "scanlist/MainScreenTestSupport.h"
#include "scanlist/ScanRoad.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace preftest;

namespace {

const QString kPleaseConnect =
    QStringLiteral("Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
const QString kConnected = QStringLiteral("Orvanta is connected to your Amazon account successfully!");

class FirstConnection : public PreferencesTest {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
        ScanRoadWaits::set(0, 0);
        // The real product-type client, over the sandbox.
        ShippingTemplateSource::install({});
        // A fresh profile: the default marketplace and no seller id.
        Settings::shared().remove(QStringLiteral("sellerID"));
        Settings::shared().remove(QStringLiteral("marketplaceIndex"));
        // The ship-from address is complete, so closing the pane in FBA mode
        // only checks it with the validation service.
        const std::pair<const char*, const char*> shipFrom[] = {
            {"ShipAddressName", "Depot"},         {"ShipAddress1", "1600 Amphitheatre Pkwy"},
            {"ShipCity", "Mountain View"},        {"ShipState", "CA"},
            {"ShipPostalCode", "94043"},          {"ShipCountry", "US"},
            {"ShipCompanyName", "Depot Books"},   {"ShipPhone", "650-555-0100"},
            {"ShipEmail", "depot@example.com"}};
        for (const auto& [key, value] : shipFrom) Settings::shared().setValue(QString::fromLatin1(key), QString::fromLatin1(value));
    }
    void TearDown() override {
        screen.reset();
        Preferences::uninstall();
        ScanRoadWaits::reset();
        Utilities::setMWSReadyTest(nullptr);
    }

    OVScanListController& openMainScreen() {
        OVScanListController::resetStartupForTests();
        Preferences::install();
        screen = std::make_unique<OVScanListController>();
        screen->resize(1400, 900);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return *screen;
    }
    void scan(const QString& code) {
        QLineEdit* field = screen->findChild<QLineEdit*>("barCodeTextField");
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    OVConditionsNotesController& pane() { return *Preferences::controller(); }

    // Every marketplace request whose query names a seller: none may name an empty one.
    QStringList sellerIdsSent() const {
        QStringList ids;
        for (const SandboxRequest& r : sb.requests()) {
            if (const auto id = r.queryValue(QStringLiteral("sellerId"))) ids << *id;
            if (r.path.startsWith(QStringLiteral("/listings/2021-08-01/items/"))) ids << r.path.section('/', 4, 4);
        }
        return ids;
    }

    std::unique_ptr<OVScanListController> screen;
};

TEST_F(FirstConnection, ThePromptThenSettingsThenConnectLeavesEveryPartWithTheSellerId) {
    OVScanListController& main = openMainScreen();

    // The scan's prompt.
    scan(QStringLiteral("9780306406157"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kPleaseConnect);
    EXPECT_TRUE(sb.requests(QStringLiteral("/catalog/")).isEmpty());

    // Settings: nothing is asked of the marketplace, no window pops up unasked.
    bool inside = false;
    modal.then([&](QDialog& dialog) {
        inside = true;
        EXPECT_EQ(modal.opened(), std::vector<QString>{QStringLiteral("settingsWindow")});
        EXPECT_EQ(alerts.count(), 1u);  // no "Cannot connect to your Amazon account"
        EXPECT_EQ(sb.requestCount(QStringLiteral("/definitions/")), 0);
        EXPECT_EQ(pane().lblConnectionStatus->text(),
                  QStringLiteral("Disconnected.\nPlease click the Connect button to connect Orvanta to your Amazon "
                                 "account"));

        // Connect... opens the connection window; the seller grants access.
        connectThroughBrowser();
        pane().cmdConnect->click();
        EXPECT_EQ(alerts.last().message, kConnected);
        EXPECT_EQ(pane().txtSellerID->text(), sb.sellerId());
        EXPECT_EQ(pane().lblConnectionStatus->text(), QStringLiteral("Orvanta is connected to your Amazon Account"));
        EXPECT_EQ(setting("sellerID"), sb.sellerId());
        // Now the templates can be read, for this seller.
        EXPECT_GE(sb.requestCount(QStringLiteral("/definitions/")), 1);

        pane().cmdClose->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    main.findChild<QPushButton*>("cmdSettings")->click();
    ASSERT_TRUE(inside);
    EXPECT_EQ(modal.opened(),
              (std::vector<QString>{QStringLiteral("settingsWindow"), QStringLiteral("AuthenticateController")}));
    // Only the prompt, the connection's own message and the ship-from check at Close.
    EXPECT_EQ(alerts.count(), 3u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Address is validated successfully!"));

    EXPECT_EQ(setting("sellerID"), sb.sellerId());
    EXPECT_EQ(setting("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    const CredentialRef account = SPAPIUpgrade::getActiveAccount();
    EXPECT_EQ(account->sellerid, sb.sellerId());
    EXPECT_FALSE(account->refresh_token.isEmpty());

    // Later calls name the connected seller.
    RestrictionAPI::InitUsingDefaultAccount().getListingsRestrictions_ListCondition(QStringLiteral("0306406152"),
                                                                                    QStringLiteral("UsedGood"));
    const QStringList ids = sellerIdsSent();
    ASSERT_FALSE(ids.isEmpty());
    for (const QString& id : ids) EXPECT_EQ(id, sb.sellerId());
}

TEST_F(FirstConnection, TheTokenGateOfAMarketplaceCallConnectsAndTheCallCarriesTheSellerId) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"));
    // A call of an account that was never connected opens the connection
    // window through its token gate; the seller id it brings is in the call.
    connectThroughBrowser();
    ProductTypeAPI client = ProductTypeAPI::InitUsingDefaultAccount();
    const auto templates = client.loadShippingTemplate(true);
    EXPECT_TRUE(templates);
    EXPECT_EQ(modal.opened(), std::vector<QString>{QStringLiteral("AuthenticateController")});
    EXPECT_TRUE(alertShown(kConnected, QStringLiteral("Connect"), false));
    EXPECT_FALSE(alertShown(QStringLiteral("Access to requested resource is denied."), QStringLiteral("Error"), true));

    const auto sent = sb.requests(QStringLiteral("/definitions/2020-09-01/productTypes/"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().queryValue(QStringLiteral("sellerId")), sb.sellerId());
    EXPECT_EQ(sent.first().status, 200);
    // The settings hold the seller id too: the listings feed's header takes it from there.
    EXPECT_EQ(setting("sellerID"), sb.sellerId());

    // The pane opened afterwards shows the account as connected, and closing
    // it keeps the seller id.
    EXPECT_TRUE(openAndClose([&] {
        EXPECT_EQ(window().txtSellerID->text(), sb.sellerId());
        EXPECT_EQ(window().cmdConnect->property("tag").toInt(), 1);
    }));
    EXPECT_EQ(setting("sellerID"), sb.sellerId());
}

TEST_F(FirstConnection, AnAccountWithoutASellerIdSendsNothingThatNeedsOne) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"));
    // Tokens but no seller id (a row an earlier version left).
    auto account = std::make_shared<CredentialData>();
    account->marketplaceid = QLatin1String(kUS);
    account->refresh_token = sb.issueRefreshToken();
    account->access_token = sb.issueAccessToken();
    account->totenExpireDateUTC = QDateTime::currentDateTimeUtc().addSecs(3600);
    ASSERT_TRUE(SPAPIUpgrade::Save(account));

    const RestrictionResult result = RestrictionAPI::InitUsingDefaultAccount().getListingsRestrictions_ListCondition(
        QStringLiteral("0306406152"), QStringLiteral("UsedGood"));
    EXPECT_EQ(result.error, SPAPIClient::noSellerIdText());
    const ProductTypeDefinition definition = ProductTypeAPI::InitUsingDefaultAccount().GetProductTypeDefinition();
    EXPECT_EQ(definition.errorText(), SPAPIClient::noSellerIdText());
    EXPECT_EQ(sb.requestCount(QStringLiteral("/listings/")), 0);
    EXPECT_EQ(sb.requestCount(QStringLiteral("/definitions/")), 0);
}

}  // namespace
