// The seller-account pane of the preferences window.
#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "preferences/OVConditionsNotesController.h"
#include "spapi/AuthAPI.h"
#include "spapi/SPAPIUpgrade.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

const QColor kConnectedColour(0x1e, 0x9e, 0x3c);
const QColor kDisconnectedColour(0xd7, 0x00, 0x15);

int tagOf(const QWidget* widget) { return widget->property("tag").toInt(); }

}  // namespace

QString OVConditionsNotesController::selectedMarketPlace() const { return cboAmazon->currentText(); }

bool OVConditionsNotesController::isConnected(const QString& marketplaceName) {
    const CredentialRef credential =
        SPAPIUpgrade::getAccountByMarketplaceId(Utilities::getSelectedMarketplaceByName(marketplaceName));
    return credential && !credential->refresh_token.isEmpty();
}

void OVConditionsNotesController::LoadMWSData() {
    {
        const QSignalBlocker blocker(cboAmazon);
        cboAmazon->setEditText(AppSettings().marketplaceIndex());
    }
    controlStatus();
    changePoundCaption(selectedMarketPlace());
}

void OVConditionsNotesController::cboAmazonChanged() {
    Utilities::showMarketplaceImage_view(selectedMarketPlace(), picMarketplace);
    controlStatus();
    changePoundCaption(selectedMarketPlace());
}

void OVConditionsNotesController::controlStatus() {
    const QString marketplace = selectedMarketPlace();
    if (marketplace.isEmpty()) {
        txtSellerID->clear();
        lblConnectionStatus->clear();
        cmdConnect->setProperty("tag", 0);
        cmdReconnect->setEnabled(false);
        cmdConnect->setEnabled(false);
        return;
    }
    txtSellerID->clear();
    const CredentialRef credential =
        SPAPIUpgrade::getAccountByMarketplaceId(Utilities::getSelectedMarketplaceByName(marketplace));
    if (credential) txtSellerID->setText(credential->sellerid);
    ControlStatuses(credential && !credential->refresh_token.isEmpty());
}

void OVConditionsNotesController::ControlStatuses(bool connected) {
    lblConnectionStatus->setText(
        connected ? tr("Orvanta is connected to your Amazon Account")
                  : tr("Disconnected.\nPlease click the Connect button to connect Orvanta to your Amazon account"));
    QPalette palette = lblConnectionStatus->palette();
    palette.setColor(QPalette::WindowText, connected ? kConnectedColour : kDisconnectedColour);
    lblConnectionStatus->setPalette(palette);
    cmdConnect->setText(connected ? tr("Test Connection...") : tr("Connect..."));
    cmdConnect->setProperty("tag", connected ? 1 : 0);
    cmdReconnect->setEnabled(connected);
    cmdConnect->setEnabled(true);
}

bool OVConditionsNotesController::isOK() {
    if (!selectedMarketPlace().isEmpty()) return true;
    Utilities::ShowMessage_title_isError(tr("Please select a marketplace"), tr("Invalid"), true);
    return false;
}

void OVConditionsNotesController::connect() {
    if (!isOK()) return;
    if (tagOf(cmdConnect) != 0) {
        TestMode();
    } else {
        ConnectMode(false);
    }
}

void OVConditionsNotesController::reConnect() {
    if (!isOK()) return;
    ConnectMode(true);
}

void OVConditionsNotesController::ConnectMode(bool reconnect) {
    if (reconnect &&
        Utilities::AskYesNo_title_isWarning(tr("Are you sure want to reconnect Orvanta to you Amazon account?\n\n"
                                               "The existing connection will be disconnected automatically."),
                                            tr("Reconnect"), true) != kAlertFirstButton)
        return;

    const QString marketplaceId = Utilities::getSelectedMarketplaceByName(selectedMarketPlace());
    CredentialRef credential = SPAPIUpgrade::getAccountByMarketplaceId(marketplaceId);
    if (!credential) {
        credential = std::make_shared<CredentialData>();
        credential->marketplaceid = marketplaceId;
    }
    auto forget = [&credential] {
        credential->sellerid.clear();
        credential->access_token.clear();
        credential->refresh_token.clear();
    };
    if (reconnect) forget();

    AuthAPI gate;
    gate.credential = credential;
    QString error = gate.Authenticate();
    if (!error.isEmpty() && !reconnect) {
        // The stored tokens did not serve: start over through the consent page.
        forget();
        error = gate.Authenticate();
    }
    // A failed connection was reported by the token gate or the consent window.
    if (!error.isEmpty()) return;

    if (credential->marketplaceid.compare(marketplaceId, Qt::CaseInsensitive) != 0) {
        cboAmazon->setEditText(Utilities::getSelectedMarketplaceNameByID(credential->marketplaceid));
    }
    txtSellerID->setText(credential->sellerid);
    AppSettings settings;
    settings.setSellerID(Utilities::TrimString(txtSellerID->text()));
    settings.setMarketplaceIndex(cboAmazon->currentText());
    settings.sync();
    controlStatus();
    changePoundCaption(selectedMarketPlace());
    // The shipping templates could not be read while no account was connected.
    loadShippingTemplates();
    rebuildAddress();
}

void OVConditionsNotesController::TestMode() {
    const CredentialRef credential =
        SPAPIUpgrade::getAccountByMarketplaceId(Utilities::getSelectedMarketplaceByName(selectedMarketPlace()));
    if (!credential) {
        ConnectMode(false);
        return;
    }
    AuthAPI gate;
    gate.credential = credential;
    if (!gate.Authenticate().isEmpty()) {
        ControlStatuses(false);
        return;
    }
    ControlStatuses(true);
    Utilities::ShowMessage_title_isError(
        tr("Test connection to your %1 account was successfully!").arg(selectedMarketPlace()), tr("Connect"), false);
}

bool OVConditionsNotesController::isMWSAccountOK() {
    if (!isOK()) return false;
    if (isConnected(selectedMarketPlace())) return true;
    selectTab(tabMain, QLatin1String(kTabAccount));
    Utilities::ShowMessage_title_isError(tr("Please connect Orvanta with your Amazon account."), tr("Connect"), true);
    return false;
}

bool OVConditionsNotesController::saveMWSAccount() {
    try {
        AppSettings settings;
        QString sellerId = Utilities::TrimString(txtSellerID->text());
        if (sellerId.isEmpty()) {
            // A field that missed a connection made meanwhile never empties
            // the seller id of a connected account.
            const CredentialRef account =
                SPAPIUpgrade::getAccountByMarketplaceId(Utilities::getSelectedMarketplaceByName(selectedMarketPlace()));
            if (account && !account->refresh_token.isEmpty()) sellerId = account->sellerid.trimmed();
        }
        settings.setSellerID(sellerId);
        settings.setMarketplaceIndex(cboAmazon->currentText());
        settings.sync();
        return true;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}

void OVConditionsNotesController::WhereDoIFound() {
    try {
        const QString site = CatalogSettings().makerWebsiteURL();
        Browser::open(QUrl(site + QStringLiteral("/connectamazonmac")));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
