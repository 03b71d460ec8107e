#pragma once
// What the preferences tests share: the program pointed at the sandbox, the
// scripted alerts and modal runs, the window made and started as at
// start-up, and the ways to open it and press its buttons.
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "platform/Browser.h"
#include "platform/CommandHandlers.h"
#include "platform/Commands.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/ShippingTemplateSource.h"
#include "spapi/AuthAPI.h"
#include "spapi/AuthenticateController.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QPushButton>
#include <QLineEdit>
#include <QAbstractButton>
#include <QDialog>
#include <QTabWidget>

#include <httplib.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace preftest {

constexpr const char* kUS = "ATVPDKIKX0DER";
constexpr const char* kCA = "A2EUQ1WTGCTBG2";
constexpr const char* kUK = "A1F83G8C2ARO7P";

inline QString setting(const char* key) { return Settings::shared().stringValue(QLatin1String(key)); }
inline void store(const char* key, const QVariant& value) { Settings::shared().setValue(QLatin1String(key), value); }

class PreferencesTest : public ::testing::Test {
protected:
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingBrowser browser;
    std::unique_ptr<OVConditionsNotesController> prefs;
    std::vector<QString> hooks;  // the main screen's handlers, in the order they ran
    int templateLoads = 0;
    std::vector<bool> templateRefreshes;
    ShippingTemplateSource::Templates templates;

    PreferencesTest() {
        SPAPIUtils::installApplicationHooks();
        installAccountConnection();
        ShippingTemplateSource::install([this](bool refresh) -> std::optional<ShippingTemplateSource::Templates> {
            ++templateLoads;
            templateRefreshes.push_back(refresh);
            return templates;
        });
        for (const char* hook : {PreferencesCommands::kReloadConditionNotes, PreferencesCommands::kReloadSettings}) {
            const QString name = QLatin1String(hook);
            CommandHandlers::setHandler(name, [this, name](QWidget*) { hooks.push_back(name); });
        }
    }

    ~PreferencesTest() override {
        prefs.reset();
        ShippingTemplateSource::install({});
        CommandHandlers::clearForTests();
        AuthAPI::setConnectionWindowOpener({});
    }

    // The window as at start-up.
    OVConditionsNotesController& window() {
        if (!prefs) {
            prefs = std::make_unique<OVConditionsNotesController>();
            prefs->awakeFromNib();
        }
        return *prefs;
    }

    template <class T>
    T* control(const char* name) {
        T* found = window().settingsWindow->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Stores a connected account for the marketplace, with a usable access token.
    CredentialRef connectAccount(const char* marketplaceId, bool withRefreshToken = true) {
        auto c = std::make_shared<CredentialData>();
        c->marketplaceid = QLatin1String(marketplaceId);
        c->sellerid = sb.sellerId();
        c->access_token = sb.issueAccessToken();
        if (withRefreshToken) c->refresh_token = sb.issueRefreshToken();
        c->totenExpireDateUTC = QDateTime::currentDateTimeUtc().addSecs(3600);
        EXPECT_TRUE(SPAPIUpgrade::Save(c));
        return c;
    }

    // Opens the window; `inside` runs while it is open (and may press
    // buttons). Answers the result of the modal run.
    int open(const std::function<void(QDialog&)>& inside) {
        int result = -1;
        modal.then([&](QDialog& dialog) { inside(dialog); });
        window().didClickShowSettings();
        result = window().settingsWindow->result();
        return result;
    }

    // Opens the window, runs `edit` and presses Close; answers whether the
    // window closed (accepted).
    bool openAndClose(const std::function<void()>& edit = {}) {
        bool closed = false;
        open([&](QDialog& dialog) {
            if (edit) edit();
            window().cmdClose->click();
            closed = !dialog.isVisible() && dialog.result() == QDialog::Accepted;
        });
        return closed;
    }

    bool alertShown(const QString& message, const QString& title, bool warning) const {
        for (const auto& shown : alerts.shown()) {
            if (shown.request.message == message && shown.request.windowTitle == title &&
                shown.request.warning == warning)
                return true;
        }
        return false;
    }

    // The seller's browser: grants access on the consent page and answers the
    // address of the page the marketplace sends it to.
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

    // Queues the connection window's run: the seller takes the default
    // browser, grants access and pastes the final address back.
    void connectThroughBrowser() {
        modal.then([this](QDialog& dialog) {
            auto& w = dynamic_cast<AuthenticateController&>(dialog);
            w.cmdSafari->click();
            ASSERT_FALSE(browser.opened().isEmpty());
            const QString finalAddress = grantInBrowser(browser.opened().last());
            ASSERT_FALSE(finalAddress.isEmpty());
            w.txtURLSafari->setText(finalAddress);
            w.btnConnectViaURL->click();
        });
    }
};

}  // namespace preftest
