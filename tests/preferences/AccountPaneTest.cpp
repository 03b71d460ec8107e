// The seller-account pane against the sandbox: connecting through the
// consent page, reconnecting, testing, and the status it shows.
#include "PreferencesTestSupport.h"

#include "spapi/ConsentNavigation.h"
#include "spapi/ConsentView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace preftest;

namespace {

const QString kConnectedText = QStringLiteral("Orvanta is connected to your Amazon Account");
const QString kDisconnectedText =
    QStringLiteral("Disconnected.\nPlease click the Connect button to connect Orvanta to your Amazon account");
// Compared whole with ==, so the blank line between the question and the notice has to match as
// well as the words.
const QString kReconnectQuestion = QStringLiteral(
    "Are you sure want to reconnect Orvanta to you Amazon account?\n\nThe existing connection will be disconnected "
    "automatically.");

// Asks only that green is strictly the largest component, so any shade of green passes. For
// example (0, 128, 0) is green, while black or grey, with equal components, is neither green nor
// red and fails both helpers.
bool isGreen(const QLabel* label) {
    const QColor c = label->palette().color(QPalette::WindowText);
    return c.green() > c.red() && c.green() > c.blue();
}
bool isRed(const QLabel* label) {
    const QColor c = label->palette().color(QPalette::WindowText);
    return c.red() > c.green() && c.red() > c.blue();
}

// The embedded consent view as a script: records the pages the window loads
// and reports the page loads the test makes up.
class ScriptedConsentView : public ConsentView {
public:
    explicit ScriptedConsentView(QWidget* parent) : m_widget(new QLabel(QStringLiteral("consent page"), parent)) {}
    // The label is also a child of the parent widget, which may destroy it first. The QPointer is
    // null by then and deleting null does nothing; otherwise the label goes here.
    ~ScriptedConsentView() override { delete m_widget.data(); }
    QWidget* widget() override { return m_widget; }
    // Only records the address and makes it current. No page load is reported until the test calls
    // finish(), so the test decides when each step of the consent flow goes on.
    void load(const QUrl& address) override {
        loads.push_back(address);
        m_current = address;
    }
    void stopLoading() override {}
    QUrl currentAddress() const override { return m_current; }
    // The address becomes current before the report, so code reacting to the report reads the
    // right page from currentAddress(). A load() made during the report also keeps its own
    // address, because nothing is assigned afterwards.
    void finish(const QUrl& address) {
        m_current = address;
        reportFinished(address);
    }
    std::vector<QUrl> loads;

private:
    QPointer<QLabel> m_widget;
    QUrl m_current;
};

}  // namespace

// Fixture for the tests of the account pane. The tests run their checks in a callback while the
// preferences window is open, then look at the stored account, the alerts and the list of opened
// windows after it has closed.
class AccountPane : public PreferencesTest {
protected:
    // Replaces any installed view factory with an empty one. The factory of the other-marketplace
    // test holds a reference to a local variable of that test, so it must not outlive the test
    // body.
    void TearDown() override {
        ConsentViews::install({});
        QCoreApplication::processEvents();
    }

    // Checks the whole pane for one of its two states. The same button tests when connected (tag
    // 1) and connects when not (tag 0), so caption and tag have to change together with the
    // status. It does not fit the state without a marketplace, where the status is empty and the
    // button disabled.
    void expectConnected(bool connected) {
        OVConditionsNotesController& w = window();
        EXPECT_EQ(w.lblConnectionStatus->text(), connected ? kConnectedText : kDisconnectedText);
        EXPECT_TRUE(connected ? isGreen(w.lblConnectionStatus) : isRed(w.lblConnectionStatus));
        EXPECT_EQ(w.cmdConnect->text(), connected ? QStringLiteral("Test Connection...") : QStringLiteral("Connect..."));
        EXPECT_EQ(w.cmdConnect->property("tag").toInt(), connected ? 1 : 0);
        EXPECT_EQ(w.cmdReconnect->isEnabled(), connected);
        EXPECT_TRUE(w.cmdConnect->isEnabled());
    }
};

TEST_F(AccountPane, ConnectingThroughTheConsentPageStoresTheAccountAndTurnsTheStatusGreen) {
    fx.selectMarketplace(QStringLiteral("AMAZON.CO.UK"));
    const bool closed = openAndClose([&] {
        OVConditionsNotesController& w = window();
        EXPECT_EQ(w.cboAmazon->currentText(), QStringLiteral("AMAZON.CO.UK"));
        expectConnected(false);
        EXPECT_EQ(w.txtSellerID->text(), QString());
        EXPECT_EQ(w.lblFirstPound->text(), QStringLiteral("for first kg"));

        // Prepared before the click, because the connection window opens during the click and the
        // next checks already expect its result.
        connectThroughBrowser();
        w.cmdConnect->click();

        expectConnected(true);
        EXPECT_EQ(w.txtSellerID->text(), sb.sellerId());
        // Written at once, before the window's Save.
        EXPECT_EQ(setting("sellerID"), sb.sellerId());
        EXPECT_EQ(setting("marketplaceIndex"), QStringLiteral("AMAZON.CO.UK"));
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("settingsWindow"),
                                                    QStringLiteral("AuthenticateController")}));
    const CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUK));
    // Stops the test here if no account was stored, since the lines below dereference it.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sellerid, sb.sellerId());
    EXPECT_FALSE(stored->refresh_token.isEmpty());
    // Asks the sandbox about the token, which proves more than a text that is merely not empty.
    EXPECT_TRUE(sb.isAccessTokenValid(stored->access_token));
}

TEST_F(AccountPane, ReconnectAnsweredNoChangesNothing) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    const CredentialRef before = connectAccount(kUS);
    // The answer has to be waiting before the click that raises the question.
    alerts.answer(kAlertSecondButton);
    open([&](QDialog& dialog) {
        expectConnected(true);
        window().cmdReconnect->click();
        expectConnected(true);
        dialog.reject();
    });
    // Only the question's text is shown (the title is not).
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kReconnectQuestion);
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(modal.opened().size(), 1u);  // no connection window
    const CredentialRef after = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUS));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->refresh_token, before->refresh_token);
    EXPECT_EQ(after->access_token, before->access_token);
    EXPECT_EQ(after->sellerid, before->sellerid);
}

TEST_F(AccountPane, ReconnectAnsweredYesStartsOverThroughTheConsentPage) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    const CredentialRef before = connectAccount(kUS);
    alerts.answer(kAlertFirstButton);
    open([&](QDialog& dialog) {
        connectThroughBrowser();
        window().cmdReconnect->click();
        expectConnected(true);
        dialog.reject();
    });
    EXPECT_EQ(modal.opened().size(), 2u);
    const CredentialRef after = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUS));
    ASSERT_TRUE(after);
    EXPECT_NE(after->refresh_token, before->refresh_token);
    // An empty token would also differ from the old one, so the inequality alone does not prove a
    // new connection.
    EXPECT_FALSE(after->refresh_token.isEmpty());
}

TEST_F(AccountPane, AStoredCredentialWithoutARefreshTokenCountsAsNotConnected) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS, /*withRefreshToken=*/false);
    open([&](QDialog& dialog) {
        expectConnected(false);
        // The seller ID is still shown, so the disconnected status comes from the missing refresh
        // token and not from a missing account.
        EXPECT_EQ(window().txtSellerID->text(), sb.sellerId());
        window().cmdClose->click();
        // Close is refused while the account is not connected, so the window has to be left
        // through reject().
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    EXPECT_TRUE(alertShown(QStringLiteral("Please connect Orvanta with your Amazon account."),
                           QStringLiteral("Connect"), true));
}

TEST_F(AccountPane, WithoutAMarketplaceBothButtonsAreDisabledUntilOneIsChosen) {
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        w.cboAmazon->setEditText(QString());
        EXPECT_FALSE(w.cmdConnect->isEnabled());
        EXPECT_FALSE(w.cmdReconnect->isEnabled());
        EXPECT_EQ(w.txtSellerID->text(), QString());
        EXPECT_EQ(w.lblConnectionStatus->text(), QString());
        // Connecting asks for a marketplace first.
        w.connect();
        // connect() is called directly because click() does nothing on a disabled button.
        EXPECT_TRUE(alertShown(QStringLiteral("Please select a marketplace"), QStringLiteral("Invalid"), true));
        w.cboAmazon->setCurrentText(QStringLiteral("AMAZON.DE"));
        EXPECT_TRUE(w.cmdConnect->isEnabled());
        // The rate captions follow the marketplace at once.
        EXPECT_EQ(w.lblFirstPound->text(), QStringLiteral("for first kg"));
        EXPECT_EQ(w.lblAdditionalPound->text(), QStringLiteral("for each additional kg"));
        w.cboAmazon->setCurrentText(QStringLiteral("AMAZON.CA"));
        EXPECT_EQ(w.lblFirstPound->text(), QStringLiteral("for first pound"));
        dialog.reject();
    });
    // Only the preferences window was opened: the refused connect() did not get as far as the
    // connection window.
    EXPECT_EQ(modal.opened().size(), 1u);
}

TEST_F(AccountPane, TestingAConnectedAccountSaysSo) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    open([&](QDialog& dialog) {
        window().cmdConnect->click();
        expectConnected(true);
        dialog.reject();
    });
    EXPECT_TRUE(alertShown(QStringLiteral("Test connection to your AMAZON.COM account was successfully!"),
                           QStringLiteral("Connect"), false));
}

TEST_F(AccountPane, ATestThatFailsTurnsTheStatusRedWithoutAMessage) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    CredentialRef stored = connectAccount(kUS);
    // The access token has run out and the refresh token was revoked.
    stored->totenExpireDateUTC = QDateTime::currentDateTimeUtc().addSecs(-60);
    ASSERT_TRUE(SPAPIUpgrade::Save(stored));
    // Both steps are needed: with a valid access token or a working refresh token the connection
    // could still pass the test.
    sb.revokeRefreshToken(stored->refresh_token);
    open([&](QDialog& dialog) {
        // Opening the window still shows green, although the tokens no longer work; the status
        // turns only when the button runs the test.
        expectConnected(true);
        window().cmdConnect->click();
        expectConnected(false);
        dialog.reject();
    });
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(AccountPane, AStaleStoredCredentialIsTriedFirstAndThenReplacedThroughTheConsentPage) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    CredentialRef stored = connectAccount(kUS);
    stored->totenExpireDateUTC = QDateTime::currentDateTimeUtc().addSecs(-60);
    ASSERT_TRUE(SPAPIUpgrade::Save(stored));
    sb.revokeRefreshToken(stored->refresh_token);
    open([&](QDialog& dialog) {
        // The test finds the stored connection broken: the button turns to Connect.
        window().cmdConnect->click();
        expectConnected(false);
        // Counted after the failed test, so its own requests are left out. If the count is 1 here,
        // it must be 2 after connecting: one more try with the stored token, and no repeats.
        const int renewals = sb.requestCount(QStringLiteral("/OrvantaClientAPI/Token/RefreshToken/"));
        EXPECT_EQ(modal.opened().size(), 1u);

        // Connecting tries the stored tokens once more, then the consent page.
        connectThroughBrowser();
        window().cmdConnect->click();
        EXPECT_EQ(sb.requestCount(QStringLiteral("/OrvantaClientAPI/Token/RefreshToken/")), renewals + 1);
        expectConnected(true);
        dialog.reject();
    });
    EXPECT_EQ(modal.opened().size(), 2u);
    const CredentialRef after = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUS));
    ASSERT_TRUE(after);
    EXPECT_NE(after->refresh_token, stored->refresh_token);
    EXPECT_FALSE(after->refresh_token.isEmpty());
}

TEST_F(AccountPane, AConnectionMadeForAnotherMarketplaceSwitchesTheChoiceToIt) {
    TestClock& clock = fx.useTestClock();
    ScriptedConsentView* view = nullptr;
    // The window owns the view; the test keeps a plain pointer that is valid only while the view
    // lives, so it is used only inside the connection window's script.
    ConsentViews::install([&view](QWidget* parent) {
        auto made = std::make_unique<ScriptedConsentView>(parent);
        view = made.get();
        return made;
    });
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"));
    open([&](QDialog& dialog) {
        // Runs when the click below opens the connection window. A failing ASSERT inside leaves
        // only this lambda, and the checks after the click still run.
        modal.then([&](QDialog&) {
            clock.advance(std::chrono::milliseconds(1000));
            QCoreApplication::processEvents();
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(view->loads.size(), 1u);
            view->finish(view->loads[0]);
            // The seller chooses Canada on the consent page and grants access there.
            QUrl chosen = view->loads[0];
            // Adds the chosen marketplace to the query the page already has: "a=1" becomes
            // "a=1&mons_sel_mkid=" followed by the Canadian ID.
            chosen.setQuery(chosen.query() + QStringLiteral("&mons_sel_mkid=") + QLatin1String(kCA));
            view->finish(chosen);
            // Finishing the page with the choice makes the window load a second address, and
            // access is granted on that one.
            ASSERT_EQ(view->loads.size(), 2u);
            view->finish(QUrl(grantInBrowser(view->loads[1])));
        });
        window().cmdConnect->click();
        // The choice follows the marketplace that was granted, not the one selected before, and
        // the setting is written while the window is still open.
        EXPECT_EQ(window().cboAmazon->currentText(), QStringLiteral("AMAZON.CA"));
        expectConnected(true);
        EXPECT_EQ(setting("marketplaceIndex"), QStringLiteral("AMAZON.CA"));
        dialog.reject();
    });
    const CredentialRef canada = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kCA));
    ASSERT_TRUE(canada);
    EXPECT_FALSE(canada->refresh_token.isEmpty());
    // The United States account (made empty when the start-up looked for the
    // active account) is still not connected.
    const CredentialRef us = SPAPIUpgrade::getAccountByMarketplaceId(QLatin1String(kUS));
    EXPECT_TRUE(!us || us->refresh_token.isEmpty());
}

TEST_F(AccountPane, TheHelpButtonOpensTheMakersPage) {
    window().cmdWhereDoIFound->click();
    ASSERT_EQ(browser.opened().size(), 1);
    // Compares only the end of the address, so the test does not depend on the host.
    EXPECT_TRUE(browser.opened().first().toString().endsWith(QStringLiteral("/connectamazonmac")));
}
