// The account-connection window, run through ScriptedModal against the
// sandbox's consent page and the maker's token service. The seller's own
// browser is played by a plain HTTP client that grants access on the consent
// page and takes the address of the page it is sent to; the embedded view is
// a scripted ConsentView (the web engine itself has a smoke test of its own).
#include "app/Settings.h"
#include "platform/Browser.h"
#include "platform/KeyringCredentialVault.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "spapi/AuthAPI.h"
#include "spapi/AuthenticateController.h"
#include "spapi/ConsentNavigation.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/StoreWritesRefused.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QDirIterator>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

constexpr const char* kUSId = "ATVPDKIKX0DER";
constexpr const char* kCAId = "A2EUQ1WTGCTBG2";
constexpr const char* kUKId = "A1F83G8C2ARO7P";

const QString kConnected = QStringLiteral("Orvanta is connected to your Amazon account successfully!");
const QString kExchangeFailed =
    QStringLiteral("There is an error when connect to your account. Please contact us for support.");
const QString kPasteEmpty =
    QStringLiteral("Please copy the URL in the 'Thank you' page on your browser then paste it into the textbox above");
const QString kPasteInvalid =
    QStringLiteral("The URL you enter is not valid. Please ensure you copy the URL on the 'Thank you' page in your browser");

// The embedded view as a script: records what the window loads and reports
// the page loads the test makes up.
class ScriptedConsentView : public ConsentView {
public:
    explicit ScriptedConsentView(QWidget* parent) : m_widget(new QLabel(QStringLiteral("consent page"), parent)) {}
    ~ScriptedConsentView() override { delete m_widget.data(); }
    QWidget* widget() override { return m_widget; }
    void load(const QUrl& address) override {
        loads.push_back(address);
        m_current = address;
    }
    void stopLoading() override { ++stops; }
    QUrl currentAddress() const override { return m_current; }

    void finish(const QUrl& address) {
        m_current = address;
        reportFinished(address);
    }
    void fail(const QString& error, bool provisional) { reportFailed(error, provisional); }
    bool attached() const { return bool(delegate().didFinishNavigation); }

    std::vector<QUrl> loads;
    int stops = 0;

private:
    QPointer<QLabel> m_widget;
    QUrl m_current;
};

class ConnectionWindow : public ::testing::Test {
protected:
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock& clock = fx.useTestClock();
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingBrowser browser;
    ScriptedConsentView* view = nullptr;  // the window's embedded view, once made

    void TearDown() override {
        ConsentViews::install({});
        QCoreApplication::processEvents();  // views of closed windows go on the next turn
    }

    void useEmbeddedView() {
        ConsentViews::install([this](QWidget* parent) {
            auto made = std::make_unique<ScriptedConsentView>(parent);
            view = made.get();
            return made;
        });
    }

    static CredentialRef credentialFor(const char* marketplaceId) {
        auto c = std::make_shared<CredentialData>();
        c->marketplaceid = QLatin1String(marketplaceId);
        return c;
    }

    static AuthenticateController& window(QDialog& dialog) { return dynamic_cast<AuthenticateController&>(dialog); }

    // The seller's browser: grants access on the consent page at `consent` and
    // answers the address of the page the marketplace sends it to.
    QString grantInBrowser(const QUrl& consent) {
        httplib::Client client("127.0.0.1", sb.port());
        client.set_follow_location(false);
        client.set_url_encode(false);
        const QString target =
            consent.path(QUrl::FullyEncoded) + QLatin1Char('?') + consent.query(QUrl::FullyEncoded) + "&approve=1";
        auto res = client.Get(target.toStdString());
        if (!res || res->status != 302) return {};
        return QString::fromStdString(res->get_header_value("Location"));
    }

    int exchanges() const { return sb.requestCount(QStringLiteral("/OrvantaClientAPI/Token/ExchangeToken")); }

    bool alertShown(const QString& message, const QString& title, bool warning) const {
        for (const auto& shown : alerts.shown()) {
            if (shown.request.message == message && shown.request.windowTitle == title &&
                shown.request.warning == warning)
                return true;
        }
        return false;
    }

    // Every file under `root` whose bytes hold `text`.
    static QStringList filesHolding(const QString& root, const QString& text) {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) found << file.fileName();
        }
        return found;
    }
};

TEST_F(ConnectionWindow, PastingTheThankYouPageAddressConnectsAndKeepsTheTokensInTheVaultOnly) {
    CredentialRef credential = credentialFor(kUKId);
    QString finalAddress;
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        EXPECT_EQ(dialog.objectName(), QStringLiteral("AuthenticateController"));
        EXPECT_FALSE(w.pnSafari->isVisible());
        EXPECT_TRUE(w.cmdSafari->isVisible());

        w.cmdSafari->click();
        // The consent page of the account's marketplace opens in the browser,
        // and the window turns to the paste panel.
        ASSERT_EQ(browser.opened().size(), 1);
        const QUrl consent = browser.opened().first();
        EXPECT_EQ(consent, ConsentNavigation::consentAddress(QLatin1String(kUKId), SandboxFixture::kApplicationId));
        EXPECT_TRUE(consent.toString().startsWith(sb.sellerCentralUrl(QLatin1String(kUKId))));
        EXPECT_TRUE(w.pnSafari->isVisible());
        EXPECT_FALSE(w.webViewContainer->isVisible());
        EXPECT_FALSE(w.cmdSafari->isEnabled());

        finalAddress = grantInBrowser(consent);
        ASSERT_TRUE(finalAddress.startsWith(sb.redirectPageUrl())) << finalAddress.toStdString();
        w.txtURLSafari->setText(QStringLiteral("  ") + finalAddress + QStringLiteral("\n"));
        w.btnConnectViaURL->click();
    });

    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::Connected);
    EXPECT_EQ(result.connectedMarketplaceId, QLatin1String(kUKId));
    EXPECT_TRUE(alertShown(kConnected, QStringLiteral("Connect"), false));

    // The credential itself holds the account.
    EXPECT_EQ(credential->sellerid, sb.sellerId());
    EXPECT_EQ(credential->marketplaceid, QLatin1String(kUKId));
    EXPECT_TRUE(sb.isAccessTokenValid(credential->access_token));
    EXPECT_FALSE(credential->refresh_token.isEmpty());
    ASSERT_TRUE(credential->totenExpireDateUTC);
    EXPECT_EQ(*credential->totenExpireDateUTC, clock.now().addSecs(Sandbox::kDefaultAccessTokenLifetime));
    // The code of the final page went to the maker's server.
    const auto exchange = sb.lastRequest(QStringLiteral("/OrvantaClientAPI/Token/ExchangeToken"));
    ASSERT_TRUE(exchange);
    EXPECT_TRUE(finalAddress.contains(QStringLiteral("spapi_oauth_code=") + QString::fromUtf8(exchange->header("refresh_token"))));

    // Saved: the account of the marketplace reads back with its tokens, which
    // are in the vault...
    const CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUKId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sellerid, sb.sellerId());
    EXPECT_EQ(stored->access_token, credential->access_token);
    EXPECT_EQ(stored->refresh_token, credential->refresh_token);
    EXPECT_EQ(fx.vault.read(SPAPIUpgrade::accessTokenName(QLatin1String(kUKId))), credential->access_token);
    EXPECT_EQ(fx.vault.read(SPAPIUpgrade::refreshTokenName(QLatin1String(kUKId))), credential->refresh_token);
    // ...and nowhere else: not in the store file, the settings file or the log.
    ASSERT_TRUE(Settings::shared().sync());
    for (const QString& token : {credential->access_token, credential->refresh_token}) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_TRUE(QFileInfo::exists(Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata")));
        EXPECT_EQ(filesHolding(Paths::dataFolder(), token), QStringList());
        EXPECT_EQ(filesHolding(QFileInfo(Paths::settingsFile()).absolutePath(), token), QStringList());
        for (const QString& line : Log::captured()) EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
    // The stored seller id is what the store itself holds.
    EXPECT_FALSE(filesHolding(Paths::dataFolder(), sb.sellerId()).isEmpty());
}

TEST_F(ConnectionWindow, PastedTextWithoutAUsableCodeIsRefused) {
    const QString code = sb.issueAuthorizationCode();
    const QString redirect = sb.redirectPageUrl();
    struct Case {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral("   \n\t "), kPasteEmpty},
        // Only contains the redirect page's address.
        {QStringLiteral("https://evil.example/?next=%1&selling_partner_id=AEVIL&spapi_oauth_code=%2").arg(redirect, code),
         kPasteInvalid},
        {QStringLiteral("https://evil.example/%1?selling_partner_id=AEVIL&spapi_oauth_code=%2").arg(redirect, code),
         kPasteInvalid},
        {QStringLiteral("spapi_oauth_code=") + code, kPasteInvalid},
        {QStringLiteral("not an address at all"), kPasteInvalid},
        // The redirect page without a code (its seller id is still read).
        {redirect + QStringLiteral("?state=windowapp2.0&selling_partner_id=A1SBX"), kPasteInvalid},
    };
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.cmdSafari->click();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            const size_t before = alerts.count();
            w.txtURLSafari->setText(c.text);
            w.btnConnectViaURL->click();
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.message);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Connect"));
            EXPECT_TRUE(alerts.last().warning);
            EXPECT_TRUE(dialog.isVisible());  // the window stays for another try
            if (!c.text.startsWith(redirect)) {
                EXPECT_TRUE(credential->sellerid.isEmpty());
            }
        }
    });

    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::NotConnected);
    EXPECT_EQ(exchanges(), 0);
    // An address that is not the redirect page gives nothing, not even its seller id.
    EXPECT_EQ(credential->sellerid, QStringLiteral("A1SBX"));
    EXPECT_TRUE(credential->refresh_token.isEmpty());
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId)));
}

TEST_F(ConnectionWindow, AFailedExchangeKeepsTheWindowOpenAndSavesNothingUntilASecondTrySucceeds) {
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.cmdSafari->click();
        // A code the maker's server does not know.
        w.txtURLSafari->setText(sb.redirectPageUrl() + QStringLiteral("?selling_partner_id=A9OTHER&Spapi_Oauth_Code=ANunknown"));
        w.btnConnectViaURL->click();
        EXPECT_EQ(exchanges(), 1);
        EXPECT_EQ(alerts.last().message, kExchangeFailed);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Connect Error"));
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_TRUE(dialog.isVisible());
        // The seller id of the address stays in the credential; nothing is stored.
        EXPECT_EQ(credential->sellerid, QStringLiteral("A9OTHER"));
        EXPECT_TRUE(credential->access_token.isEmpty());
        EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId)));

        w.txtURLSafari->setText(grantInBrowser(browser.opened().first()));
        w.btnConnectViaURL->click();
    });

    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::Connected);
    EXPECT_EQ(credential->sellerid, sb.sellerId());
    const CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refresh_token, credential->refresh_token);
}

// SQLite refuses the account's row: the store's error is shown instead of
// "connected successfully" (the account would be gone at the next start),
// and the window stays for another try, which connects.
TEST_F(ConnectionWindow, AnAccountTheStoreRefusesIsShownAndTheWindowStaysForAnotherTry) {
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.cmdSafari->click();
        {
            const StoreWritesRefused refused(QStringLiteral("Amazon"));
            w.txtURLSafari->setText(grantInBrowser(browser.opened().first()));
            w.btnConnectViaURL->click();
        }
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_FALSE(alertShown(kConnected, QStringLiteral("Connect"), false));
        EXPECT_TRUE(dialog.isVisible());

        w.txtURLSafari->setText(grantInBrowser(browser.opened().first()));
        w.btnConnectViaURL->click();
    });
    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::Connected);
    EXPECT_TRUE(alertShown(kConnected, QStringLiteral("Connect"), false));
    EXPECT_TRUE(SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId)));
}

// The system keyring refuses the tokens: the account is connected for this
// run, and the window says so with the keyring's own words instead of
// "connected successfully". The keyring is asked again at the next save.
TEST_F(ConnectionWindow, AKeyringThatCannotStoreTheTokensIsToldInTheWindow) {
    using Kind = KeyringCredentialVault::JobKind;
    using Outcome = KeyringCredentialVault::JobOutcome;
    bool refusing = true;
    QHash<QString, QString> keyring;
    KeyringCredentialVault vault(QStringLiteral("/tmp/locked-profile"),
                                 [&](Kind kind, const QString&, const QString& name, const QString& secret) {
                                     Outcome outcome;
                                     if (refusing) {
                                         outcome.reason = QStringLiteral("the collection is locked and the unlock was refused");
                                         return outcome;
                                     }
                                     outcome.result = Outcome::Result::Done;
                                     if (kind == Kind::Write) keyring.insert(name, secret);
                                     return outcome;
                                 });
    CredentialVault::install(&vault);
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.cmdSafari->click();
        w.txtURLSafari->setText(grantInBrowser(browser.opened().first()));
        w.btnConnectViaURL->click();
    });
    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    CredentialVault::install(&fx.vault);

    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::Connected);
    EXPECT_FALSE(alertShown(kConnected, QStringLiteral("Connect"), false));
    EXPECT_TRUE(alertShown(QStringLiteral("Your account is connected until Orvanta quits: the system keyring could "
                                          "not store it (The system keyring is not available: the collection is "
                                          "locked and the unlock was refused)."),
                           QStringLiteral("Connect"), true))
        << alerts.last().message.toStdString();
    EXPECT_TRUE(keyring.isEmpty());

    // Connected for the run: the account reads back with its tokens.
    CredentialVault::install(&vault);
    const CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refresh_token, credential->refresh_token);
    // The keyring unlocked later takes the tokens at the next save.
    refusing = false;
    QString keyringError = QStringLiteral("stale");
    EXPECT_TRUE(SPAPIUpgrade::Save(credential, &keyringError));
    EXPECT_TRUE(keyringError.isEmpty());
    EXPECT_EQ(keyring.value(SPAPIUpgrade::refreshTokenName(QLatin1String(kUSId))), credential->refresh_token);
    CredentialVault::install(&fx.vault);
}

TEST_F(ConnectionWindow, ClosingWithoutConnectingReportsFailureToTheOpener) {
    useEmbeddedView();
    const std::function<void(QDialog&)> closings[] = {
        [](QDialog& dialog) { window(dialog).btnClose->click(); },
        [](QDialog& dialog) { dialog.reject(); },  // Escape, or the title bar's close button
    };
    for (const auto& close : closings) {
        CredentialRef credential = credentialFor(kUSId);
        QPointer<QDialog> opened;
        modal.then([&](QDialog& dialog) {
            opened = &dialog;
            close(dialog);
            // The view is torn down at once; the modal run ends on the next turn.
            EXPECT_EQ(window(dialog).wkWebView(), nullptr);
        });
        const ConnectionWindowResult result = AuthenticateController::showFor(credential);
        EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::NotConnected);
        EXPECT_TRUE(result.shown());
        EXPECT_FALSE(result.connected());
        EXPECT_TRUE(credential->refresh_token.isEmpty());
        EXPECT_TRUE(opened.isNull());  // the window is gone once the opener has its answer
    }
    // The scheduled consent page never loads into a window that has closed.
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(exchanges(), 0);
    EXPECT_EQ(modal.opened().size(), 2u);
}

TEST_F(ConnectionWindow, SwitchingMarketplaceOnTheConsentPageConnectsThatMarketplace) {
    useEmbeddedView();
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(w.wkWebView(), view);
        EXPECT_TRUE(view->loads.empty());

        // The consent page is loaded one second after the window.
        clock.advance(std::chrono::milliseconds(999));
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->loads.empty());
        clock.advance(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        ASSERT_EQ(view->loads.size(), 1u);
        EXPECT_EQ(view->loads[0], ConsentNavigation::consentAddress(QLatin1String(kUSId), SandboxFixture::kApplicationId));

        // The consent page maximises the window and hides the browser button.
        view->finish(view->loads[0]);
        EXPECT_FALSE(w.cmdSafari->isVisible());
        EXPECT_EQ(view->loads.size(), 1u);

        // The seller chooses Canada: the consent page comes again from the Canadian site.
        QUrl chosen = view->loads[0];
        chosen.setQuery(chosen.query() + QStringLiteral("&mons_sel_mkid=") + QLatin1String(kCAId));
        view->finish(chosen);
        EXPECT_EQ(credential->marketplaceid, QLatin1String(kCAId));
        ASSERT_EQ(view->loads.size(), 2u);
        EXPECT_TRUE(view->loads[1].toString().startsWith(sb.sellerCentralUrl(QLatin1String(kCAId))));

        // Granting access there sends the view to the redirect page.
        view->finish(QUrl(grantInBrowser(view->loads[1])));
    });

    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::ConnectedForAnotherMarketplace);
    EXPECT_EQ(result.requestedMarketplaceId, QLatin1String(kUSId));
    EXPECT_EQ(result.connectedMarketplaceId, QLatin1String(kCAId));
    EXPECT_TRUE(alertShown(kConnected, QStringLiteral("Connect"), false));

    const CredentialRef canada = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kCAId));
    ASSERT_TRUE(canada);
    EXPECT_EQ(canada->sellerid, sb.sellerId());
    EXPECT_EQ(canada->refresh_token, credential->refresh_token);
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId)));
}

TEST_F(ConnectionWindow, TheEmbeddedViewRefusesUnknownMarketplacesAndReportsFailedLoads) {
    useEmbeddedView();
    CredentialRef credential = credentialFor(kUSId);
    modal.then([&](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.showConsence();
        ASSERT_EQ(view->loads.size(), 1u);

        // A marketplace the tables do not know is not taken.
        QUrl unknown = view->loads[0];
        unknown.setQuery(unknown.query() + QStringLiteral("&mons_sel_mkid=AZZZZZZZZZZZZ9"));
        view->finish(unknown);
        EXPECT_EQ(credential->marketplaceid, QLatin1String(kUSId));
        EXPECT_EQ(view->loads.size(), 1u);
        EXPECT_TRUE(Log::capturedContains(QStringLiteral("AZZZZZZZZZZZZ9")));

        // The redirect page without a code takes the seller id and does nothing else.
        view->finish(QUrl(sb.redirectPageUrl() + QStringLiteral("?selling_partner_id=A1NOCODE")));
        EXPECT_EQ(credential->sellerid, QStringLiteral("A1NOCODE"));
        // An address that only contains the redirect page's address is just another page.
        view->finish(QUrl(QStringLiteral("https://evil.example/?r=%1&spapi_oauth_code=%2")
                              .arg(sb.redirectPageUrl(), sb.issueAuthorizationCode())));
        EXPECT_EQ(exchanges(), 0);
        EXPECT_EQ(alerts.count(), 0u);

        view->fail(QStringLiteral("Connection refused"), /*provisional=*/true);
        EXPECT_TRUE(Log::capturedContains(QStringLiteral("WK Provisional Error: Connection refused")));
        EXPECT_EQ(alerts.last().message, QStringLiteral("Connection refused"));
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        view->fail(QStringLiteral("The page crashed"), /*provisional=*/false);
        EXPECT_TRUE(Log::capturedContains(QStringLiteral("WK Error: The page crashed")));
        EXPECT_EQ(alerts.last().message, QStringLiteral("The page crashed"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(view->attached());

        w.cmdClose();
        EXPECT_FALSE(view->attached());  // detached before it goes
    });
    EXPECT_EQ(AuthenticateController::showFor(credential).outcome, ConnectionWindowResult::Outcome::NotConnected);
}

// The token gate opens the window through the opener installed at start-up.
class GateWithWindow : public ConnectionWindow {
protected:
    void SetUp() override { installAccountConnection(); }
    void TearDown() override {
        AuthAPI::setConnectionWindowOpener(nullptr);
        ConnectionWindow::TearDown();
    }

    // The embedded view goes to the Canadian consent page and connects there.
    void connectCanadaInTheView() {
        useEmbeddedView();
        modal.then([this](QDialog& dialog) {
            window(dialog).showConsence();
            QUrl chosen = view->loads.back();
            chosen.setQuery(chosen.query() + QStringLiteral("&mons_sel_mkid=") + QLatin1String(kCAId));
            view->finish(chosen);
            view->finish(QUrl(grantInBrowser(view->loads.back())));
        });
    }
};

TEST_F(GateWithWindow, ClosingTheWindowFailsTheCallWithoutSendingAnything) {
    modal.then([](QDialog& dialog) { window(dialog).btnClose->click(); });
    AuthAPI gate;
    gate.credential = credentialFor(kUSId);
    gate.keepMarketplace = true;
    EXPECT_EQ(gate.Authenticate(), QStringLiteral("Cannot connect to your Amazon account"));
    EXPECT_EQ(modal.opened(), std::vector<QString>{QStringLiteral("AuthenticateController")});
    EXPECT_EQ(sb.requestCount(), 0);
}

TEST_F(GateWithWindow, PastingTheFinalAddressGivesTheGateAUsableToken) {
    modal.then([this](QDialog& dialog) {
        AuthenticateController& w = window(dialog);
        w.cmdSafari->click();
        w.txtURLSafari->setText(grantInBrowser(browser.opened().first()));
        w.btnConnectViaURL->click();
    });
    AuthAPI gate;
    gate.credential = credentialFor(kUSId);
    gate.keepMarketplace = true;
    EXPECT_EQ(gate.Authenticate(), QString());
    EXPECT_TRUE(sb.isAccessTokenValid(gate.credential->access_token));
    EXPECT_FALSE(gate.shouldGetToken());
}

TEST_F(GateWithWindow, AMarketplaceCallWhoseWindowConnectedAnotherMarketplaceFails) {
    connectCanadaInTheView();
    AuthAPI gate;
    gate.credential = credentialFor(kUSId);
    gate.keepMarketplace = true;
    EXPECT_EQ(gate.Authenticate(), QStringLiteral("The account was connected for another marketplace"));
    // The call's credential is still the unconnected US account...
    EXPECT_EQ(gate.credential->marketplaceid, QLatin1String(kUSId));
    EXPECT_TRUE(gate.credential->access_token.isEmpty());
    EXPECT_TRUE(gate.credential->refresh_token.isEmpty());
    // ...and the Canadian account the seller connected is saved.
    const CredentialRef canada = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kCAId));
    ASSERT_TRUE(canada);
    EXPECT_FALSE(canada->refresh_token.isEmpty());
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUSId)));
}

TEST_F(GateWithWindow, ThePreferencesPathTakesTheMarketplaceTheSellerChose) {
    connectCanadaInTheView();
    AuthAPI gate;
    gate.credential = credentialFor(kUSId);
    EXPECT_EQ(gate.Authenticate(), QString());
    EXPECT_EQ(gate.credential->marketplaceid, QLatin1String(kCAId));
    EXPECT_EQ(gate.credential->sellerid, sb.sellerId());
    EXPECT_TRUE(sb.isAccessTokenValid(gate.credential->access_token));
}

}  // namespace

// Reconnecting from the preferences window, which is itself modal: the
// connection window opens over it, so it comes up in front and takes the
// seller's clicks instead of opening behind a window that holds the input.
TEST_F(ConnectionWindow, OpensOverTheModalWindowTheSellerWorksIn) {
    QDialog preferences;
    preferences.setWindowModality(Qt::ApplicationModal);
    preferences.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &preferences);
    QWidget* openedOver = nullptr;
    modal.then([&](QDialog& dialog) {
        openedOver = dialog.parentWidget();
        EXPECT_TRUE(dialog.isWindow());
        window(dialog).btnClose->click();
    });
    AuthenticateController::showFor(credentialFor(kUKId));
    EXPECT_EQ(openedOver, &preferences);
}
