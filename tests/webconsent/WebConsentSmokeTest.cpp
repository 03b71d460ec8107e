// The one test that runs the web engine: the account-connection window shows
// the sandbox's consent page in the embedded view, the seller confirms, and
// the redirect page connects the account. Runs under xvfb-run outside the
// sanitizer build (the web engine is not built for the sanitizers); skipped
// in it, and where no X display can be had.
#include "platform/Dispatch.h"
#include "spapi/AuthenticateController.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/webconsent/WebConsent.h"
#include "spapi/webconsent/WebEngineConsentView.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWebEnginePage>

#include <gtest/gtest.h>

QApplication* orvCreateTestApplication(int& argc, char** argv) {
#if !ORV_SANITIZER_BUILD
    WebConsent::prepareProcess();
#endif
    return new QApplication(argc, argv);
}

namespace {

#if !ORV_SANITIZER_BUILD
// Pumps the event loop until `done` answers true or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}
#endif

TEST(WebConsentSmoke, TheEmbeddedConsentPageConnectsTheAccount) {
#if ORV_SANITIZER_BUILD
    GTEST_SKIP() << "the web engine does not run in the sanitizer build";
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        GTEST_SKIP() << "no display to run the web engine on (xvfb-run is missing)";
    }
    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    WebConsent::install();

    auto credential = std::make_shared<CredentialData>();
    credential->marketplaceid = QStringLiteral("ATVPDKIKX0DER");
    modal.then([&](QDialog& dialog) {
        auto& w = dynamic_cast<AuthenticateController&>(dialog);
        auto* view = dynamic_cast<WebEngineConsentView*>(w.wkWebView());
        ASSERT_NE(view, nullptr);
        // One second after the window, the consent page; loaded, it maximises the window.
        ASSERT_TRUE(waitFor([&] { return !w.cmdSafari->isVisible(); }, 60000))
            << "the consent page did not load: " << view->currentAddress().toString().toStdString();
        EXPECT_TRUE(view->currentAddress().toString().startsWith(fx.sandbox.sellerCentralUrl()));

        view->view()->page()->runJavaScript(QStringLiteral("document.getElementById('confirm').click();"));
        EXPECT_TRUE(waitFor([&] { return !credential->refresh_token.isEmpty(); }, 60000))
            << "no connection; the view is at " << view->currentAddress().toString().toStdString();
        waitFor([&] { return !dialog.isVisible(); }, 5000);
    });

    const ConnectionWindowResult result = AuthenticateController::showFor(credential);
    EXPECT_EQ(result.outcome, ConnectionWindowResult::Outcome::Connected);
    EXPECT_EQ(credential->sellerid, fx.sandbox.sellerId());
    EXPECT_TRUE(fx.sandbox.isAccessTokenValid(credential->access_token));
    const CredentialRef stored = SPAPIUpgrade::getAccountByMarketplaceId(QStringLiteral("ATVPDKIKX0DER"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refresh_token, credential->refresh_token);
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Orvanta is connected to your Amazon account successfully!"));

    ConsentViews::install({});
    QCoreApplication::processEvents();
#endif
}

}  // namespace
