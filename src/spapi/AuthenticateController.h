#pragma once
// The account-connection window: the marketplace's consent page in an
// embedded browser view (or in the default browser, with the address of the
// final page pasted back), the maker's redirect page read for the seller id
// and the authorisation code, the code exchanged for tokens through the
// maker's server, and the connected account saved.
//
// Opened modally through Modal by the token gate (installAccountConnection
// registers showFor as the gate's opener). Controls carry their outlet names
// as object names: webViewContainer, cmdSafari, pnSafari, txtURLSafari, and
// the paste panel's btnConnectViaURL and the window's btnClose.
#include "spapi/ConsentView.h"
#include "spapi/CredentialData.h"

#include <QDialog>
#include <QUrl>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What came of one run of the window, as its opener sees it afterwards.
struct ConnectionWindowResult {
    enum class Outcome {
        NotShown,      // no window could be run (no credential, or the program is quitting)
        NotConnected,  // closed without connecting; the credential has no refresh token
        Connected,     // connected for the credential's own marketplace
        // The seller switched marketplace on the consent page and connected
        // that one: its account is saved, and the credential now holds the
        // other marketplace's id and tokens.
        ConnectedForAnotherMarketplace,
    };
    Outcome outcome = Outcome::NotShown;
    QString requestedMarketplaceId;  // the credential's marketplace id when the window opened
    QString connectedMarketplaceId;  // the marketplace the account was connected for; empty when none

    bool shown() const { return outcome != Outcome::NotShown; }
    bool connected() const {
        return outcome == Outcome::Connected || outcome == Outcome::ConnectedForAnotherMarketplace;
    }
};

class AuthenticateController : public QDialog {
    Q_OBJECT
public:
    // `account` is the credential being connected; the window writes the
    // seller id, marketplace id and tokens into this same object.
    explicit AuthenticateController(CredentialRef account, QWidget* parent = nullptr);
    ~AuthenticateController() override;

    CredentialRef account;

    QWidget* webViewContainer = nullptr;
    QPushButton* cmdSafari = nullptr;
    QWidget* pnSafari = nullptr;
    QLineEdit* txtURLSafari = nullptr;
    QPushButton* btnConnectViaURL = nullptr;
    QPushButton* btnClose = nullptr;
    // The embedded view; nullptr when no web engine is installed, and once
    // the window has been unloaded.
    ConsentView* wkWebView() const { return m_webView.get(); }

    // Lays out the window, creates the view and schedules the consent page
    // one second later (on the clock).
    void windowDidLoad();
    QUrl getConsenseURL() const;
    void showConsence();
    void maximize();

    void webView_didFinishNavigation(const QUrl& address);
    void webView_didFailNavigation_withError(const QString& error);
    void webView_didFailProvisionalNavigation_withError(const QString& error);

    // The code of the redirect page's address (empty unless the address is
    // the redirect page); its seller id goes into `account`.
    QString extractAuthCode(const QUrl& address);
    void processAuthCode(const QString& code);

    void cmdAuthorizeSafari();
    void cmdConnectViaURL();
    void cmdClose();
    void unloadme();

    // Escape and the title bar's close button act as Close.
    void reject() override;

    // "Your account is connected until Orvanta quits: the system keyring
    // could not store it (<the keyring's error>)."
    static QString keyringFailedText(const QString& keyringError);

    // Settings: the maker's redirect page and the marketplace application id.
    static QString redirectPageAddress();
    static QString applicationId();

    // The token gate's opener: runs the window for `credential` on the GUI
    // thread until it closes and answers what came of it.
    static ConnectionWindowResult showFor(const CredentialRef& credential);

private:
    void cancelScheduledConsent();

    std::unique_ptr<ConsentView> m_webView;
    QLabel* m_noViewNote = nullptr;
    QVBoxLayout* m_containerLayout = nullptr;
    int m_consentJob = 0;  // the clock's id of the scheduled consent page; 0 when none
    bool m_exchanging = false;
    bool m_unloaded = false;
};

// Registers the window as the token gate's way to connect an account.
void installAccountConnection();
