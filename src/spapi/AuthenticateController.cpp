/*
 * Runs the modal window in which a seller grants access, and leaves the marketplace, seller id and
 * tokens in the shared credential. The consent code arrives either from a page load in the
 * embedded view or from an address pasted out of the browser; both ways go through extractAuthCode
 * and processAuthCode, which exchanges the code, saves the account and closes the window. A
 * delayed job loads the first consent page. unloadme takes down job, view and dialog in that
 * order, and showFor compares the marketplace before and after.
 */
#include "spapi/AuthenticateController.h"
#include "app/ExceptionDelegate.h"

#include "app/Utilities.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "spapi/AccountSettings.h"
#include "spapi/AuthAPI.h"
#include "spapi/AuthToken.h"
#include "spapi/ConsentNavigation.h"
#include "spapi/SPAPIUpgrade.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr std::chrono::milliseconds kConsentDelay{1000};
}

AuthenticateController::AuthenticateController(CredentialRef acc, QWidget* parent)
    : QDialog(parent), account(std::move(acc)) {
    setObjectName(QStringLiteral("AuthenticateController"));
    setWindowTitle(QStringLiteral("Connect to Amazon"));
    setWindowModality(Qt::ApplicationModal);
    resize(960, 720);

    auto* layout = new QVBoxLayout(this);

    webViewContainer = new QWidget(this);
    webViewContainer->setObjectName(QStringLiteral("webViewContainer"));
    m_containerLayout = new QVBoxLayout(webViewContainer);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webViewContainer, 1);

    pnSafari = new QWidget(this);
    pnSafari->setObjectName(QStringLiteral("pnSafari"));
    auto* paste = new QVBoxLayout(pnSafari);
    auto* pasteNote = new QLabel(
        QStringLiteral("Grant Orvanta access in your browser. When it shows the 'Thank you' page, copy the page's "
                       "address from the browser's address bar and paste it here:"),
        pnSafari);
    pasteNote->setWordWrap(true);
    paste->addWidget(pasteNote);
    auto* pasteRow = new QHBoxLayout();
    txtURLSafari = new QLineEdit(pnSafari);
    txtURLSafari->setObjectName(QStringLiteral("txtURLSafari"));
    txtURLSafari->setPlaceholderText(QStringLiteral("Address of the 'Thank you' page"));
    btnConnectViaURL = new QPushButton(QStringLiteral("Connect"), pnSafari);
    btnConnectViaURL->setObjectName(QStringLiteral("btnConnectViaURL"));
    pasteRow->addWidget(txtURLSafari, 1);
    pasteRow->addWidget(btnConnectViaURL);
    paste->addLayout(pasteRow);
    paste->addStretch(1);
    layout->addWidget(pnSafari, 1);

    auto* buttons = new QHBoxLayout();
    cmdSafari = new QPushButton(QStringLiteral("Open in Web Browser"), this);
    cmdSafari->setObjectName(QStringLiteral("cmdSafari"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // QDialog passes Enter to an auto-default button, so without this Enter in the address field
    // could press Close.
    btnClose->setAutoDefault(false);
    cmdSafari->setAutoDefault(false);
    buttons->addWidget(cmdSafari);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(cmdSafari, &QPushButton::clicked, this, [this] { cmdAuthorizeSafari(); });
    connect(btnConnectViaURL, &QPushButton::clicked, this, [this] { cmdConnectViaURL(); });
    connect(txtURLSafari, &QLineEdit::returnPressed, this, [this] { cmdConnectViaURL(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { cmdClose(); });

    // Has to come last: it hides the paste panel and fills the container layout, both made above.
    windowDidLoad();
}

// The view's callbacks hold a bare this, so they are removed before the window goes. After
// unloadme both steps find nothing left to do, since the job id is 0 and the view has been moved
// out.
AuthenticateController::~AuthenticateController() {
    cancelScheduledConsent();
    if (m_webView) m_webView->setDelegate({});
}

QString AuthenticateController::keyringFailedText(const QString& keyringError) {
    return QStringLiteral("Your account is connected until Orvanta quits: the system keyring could not store it (%1).")
        .arg(keyringError);
}

QString AuthenticateController::redirectPageAddress() {
    return AccountSettings().consentRedirectURL();
}

QString AuthenticateController::applicationId() {
    return AccountSettings().applicationID();
}

void AuthenticateController::windowDidLoad() {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect frame = s->geometry();
        // Half the screen less half the window: a 960 by 720 window on a 1920 by 1080 screen moves
        // to 480, 180.
        move(frame.width() / 2 - width() / 2, frame.height() / 2 - height() / 2);
    }
    pnSafari->hide();

    m_webView = ConsentViews::create(webViewContainer);
    // Without an embedded view the window still works: the note sends the seller to the browser
    // button, and the pasted address takes the place of the page callbacks.
    if (m_webView) {
        ConsentView::Delegate delegate;
        delegate.didFinishNavigation = [this](const QUrl& address) { webView_didFinishNavigation(address); };
        delegate.didFailNavigation = [this](const QString& error) { webView_didFailNavigation_withError(error); };
        delegate.didFailProvisionalNavigation = [this](const QString& error) {
            webView_didFailProvisionalNavigation_withError(error);
        };
        m_webView->setDelegate(std::move(delegate));
        m_containerLayout->addWidget(m_webView->widget());
    } else {
        m_noViewNote = new QLabel(QStringLiteral("Open the Amazon consent page in your web browser to connect your "
                                                 "seller account."),
                                  webViewContainer);
        m_noViewNote->setObjectName(QStringLiteral("noWebViewNote"));
        m_noViewNote->setAlignment(Qt::AlignCenter);
        m_noViewNote->setWordWrap(true);
        m_containerLayout->addWidget(m_noViewNote);
    }

    // The job can fire after the window is gone. The QPointer is then null, and it is tested
    // inside the asyncMain call, right before the window is used, not when the job fires.
    QPointer<AuthenticateController> self(this);
    m_consentJob = Clock::instance().schedule(kConsentDelay, [self] {
        Dispatch::asyncMain([self] {
            if (!self) return;
            // The job has run, so its id is forgotten and cancelScheduledConsent will not cancel a
            // spent one.
            self->m_consentJob = 0;
            self->showConsence();
        });
    });
}

// An id of 0 means that no job is waiting, so this may be called repeatedly; unloadme and the
// destructor both do.
void AuthenticateController::cancelScheduledConsent() {
    if (m_consentJob != 0) {
        Clock::instance().cancel(m_consentJob);
        m_consentJob = 0;
    }
}

QUrl AuthenticateController::getConsenseURL() const {
    return ConsentNavigation::consentAddress(account ? account->marketplaceid : QString(), applicationId());
}

void AuthenticateController::showConsence() {
    // Also reached from a marketplace switch, so it checks for itself that there is a view and
    // that the window is not closing.
    if (!m_webView || m_unloaded) return;
    const QUrl address = getConsenseURL();
    // An empty address means that no consent page is known for the marketplace; the view keeps
    // what it shows.
    if (address.isEmpty()) {
        Log::write(QStringLiteral("No seller site is known for marketplace %1").arg(account ? account->marketplaceid : QString()));
        return;
    }
    m_webView->load(address);
}

void AuthenticateController::maximize() {
    // The available geometry leaves out task bars and docks, unlike the full geometry used to
    // centre the window.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());
    cmdSafari->hide();
}

void AuthenticateController::webView_didFinishNavigation(const QUrl& address) {
    if (address.isEmpty() || m_unloaded) return;
    using Action = ConsentNavigation::PageStep::Action;
    // The page step carries two independent answers: whether to enlarge the window, and what to do
    // next. Both can apply to the same page.
    const ConsentNavigation::PageStep step = ConsentNavigation::afterPageLoad(address, redirectPageAddress());
    if (step.maximize) maximize();
    switch (step.action) {
        case Action::SwitchMarketplace:
            // Changes the shared credential at once, before any consent is given, then loads the
            // consent page again for the new marketplace. This is the change that showFor and
            // AuthAPI::showAuthenticate look for after the window has closed.
            if (account) account->marketplaceid = step.marketplaceId;
            showConsence();
            return;
        case Action::RefuseMarketplace:
            // The credential keeps its marketplace and the page stays as it is.
            Log::write(QStringLiteral("The consent page chose marketplace %1, which Orvanta does not know")
                           .arg(step.marketplaceId));
            return;
        case Action::RedirectPage: {
            const QString code = extractAuthCode(address);
            // A redirect page without a code starts no exchange, and the window stays open.
            if (!code.isEmpty()) processAuthCode(code);
            return;
        }
        case Action::None:
            return;
    }
}

void AuthenticateController::webView_didFailNavigation_withError(const QString& error) {
    Log::write(QStringLiteral("WK Error: %1").arg(error));
    Utilities::LogError_showMsg(error, true);
}

void AuthenticateController::webView_didFailProvisionalNavigation_withError(const QString& error) {
    Log::write(QStringLiteral("WK Provisional Error: %1").arg(error));
    Utilities::LogError_showMsg(error, true);
}

QString AuthenticateController::extractAuthCode(const QUrl& address) {
    const ConsentNavigation::RedirectReading reading = ConsentNavigation::readRedirect(address, redirectPageAddress());
    // The seller id is taken as soon as the address carries one, even if the code turns out empty;
    // an address without one leaves the old id in place.
    if (reading.sellerId && account) account->sellerid = *reading.sellerId;
    return reading.code;
}

void AuthenticateController::processAuthCode(const QString& code) {
    // A code that arrives while an exchange is running is dropped, so two exchanges never overlap
    // in one window.
    if (m_exchanging || !account) return;
    m_exchanging = true;
    const std::optional<GetAccessTokenResponse> reply = AuthToken::GetAccessToken(code);
    // Reached after failures too, because the token service catches exceptions and answers
    // nullopt; a stuck flag would block further tries.
    m_exchanging = false;

    // Three outcomes count as failure: no reply object, a reply carrying an error, and a reply
    // without an access token.
    if (reply && !reply->hasError() && !reply->access_token.isEmpty()) {
        account->access_token = reply->access_token;
        account->refresh_token = reply->refresh_token;
        // Turns a lifetime in seconds into a point in time: 3600 received at 10:00 gives 11:00.
        // AuthAPI::shouldGetToken tests this date.
        account->totenExpireDateUTC = Clock::instance().now().addSecs(reply->expires_in);
        QString keyringError;
        QString storeError;
        // Two failures are told apart: a false answer comes with storeError and keeps the window
        // open, while a true one may still carry a keyringError, which only changes the message.
        if (!SPAPIUpgrade::Save(account, &keyringError, &storeError)) {
            // Not stored, the account would be gone at the next start: the
            // seller is told, and the window stays for another try.
            Utilities::LogError_showMsg(storeError, true);
            return;
        }
        if (keyringError.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("Orvanta is connected to your Amazon account successfully!"), QStringLiteral("Connect"),
                false);
        } else {
            // Connected all the same, but only until the program quits.
            Utilities::ShowMessage_title_isError(keyringFailedText(keyringError), QStringLiteral("Connect"), true);
        }
        unloadme();
        return;
    }
    // A missing reply was already logged where the exception was caught, so only an error carried
    // by the reply is logged here.
    if (reply && reply->hasError()) Log::write(QStringLiteral("Connect error: %1").arg(reply->errorText()));
    Utilities::ShowMessage_title_isError(
        QStringLiteral("There is an error when connect to your account. Please contact us for support."),
        QStringLiteral("Connect Error"), true);
}

void AuthenticateController::cmdAuthorizeSafari() {
    try {
        const QUrl address = getConsenseURL();
        // A browser that does not open is only logged; the paste panel is shown either way.
        if (!Browser::open(address)) {
            Log::write(QStringLiteral("Cannot open the consent page in the web browser: %1").arg(address.toString()));
        }
        // The change to the paste panel is one-way: nothing in this class enables the button or
        // shows the view again.
        cmdSafari->setEnabled(false);
        pnSafari->show();
        webViewContainer->hide();
        txtURLSafari->setFocus();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), true);
    }
}

void AuthenticateController::cmdConnectViaURL() {
    try {
        const QString text = Utilities::TrimString(txtURLSafari->text());
        if (text.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral(
                    "Please copy the URL in the 'Thank you' page on your browser then paste it into the textbox above"),
                QStringLiteral("Connect"), true);
            return;
        }
        // Pasted text is read by the same function as a page load, so it sets the seller id too.
        const QString code = extractAuthCode(ConsentNavigation::pastedAddress(text));
        if (code.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The URL you enter is not valid. Please ensure you copy the URL on the 'Thank you' "
                               "page in your browser"),
                QStringLiteral("Connect"), true);
            return;
        }
        processAuthCode(code);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), true);
    }
}

void AuthenticateController::cmdClose() { unloadme(); }

// Escape and the title bar's close button reach QDialog::reject; sending them through cmdClose
// makes them run the same teardown as the Close button.
void AuthenticateController::reject() { cmdClose(); }

void AuthenticateController::unloadme() {
    if (m_unloaded) return;
    // Set before anything is stopped, so that a page load finishing during the teardown is ignored
    // and a second call returns at once.
    m_unloaded = true;
    cancelScheduledConsent();
    if (m_webView) {
        m_webView->stopLoading();
        m_webView->setDelegate({});
        if (QWidget* view = m_webView->widget()) {
            m_containerLayout->removeWidget(view);
            view->hide();
            // A dialog deletes its child widgets when it is destroyed; without a parent, the
            // view's widget is no longer one of them.
            view->setParent(nullptr);
        }
        // The view may be in the middle of reporting to us: it goes once
        // control is back in the event loop.
        std::shared_ptr<ConsentView> dropped(std::move(m_webView));
        // The empty function is there for its capture: it keeps the view alive until the queued
        // call has run and been released.
        Dispatch::asyncMain([dropped] {});
    }
    // The result says whether the credential now holds a refresh token, not which button closed
    // the window.
    const int result = (account && !account->refresh_token.isEmpty()) ? QDialog::Accepted : QDialog::Rejected;
    // Queued because this may be running inside a callback of the view; the dialog ends once that
    // callback has returned. With this as the context object, Qt drops the call if the window is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this, result] { QDialog::done(result); }, Qt::QueuedConnection);
}

ConnectionWindowResult AuthenticateController::showFor(const CredentialRef& credential) {
    ConnectionWindowResult result;
    if (!credential) return result;
    Dispatch::syncMain([&] {
        // Set before the window runs, so the early return for a missing refresh token leaves the
        // right outcome.
        result.outcome = ConnectionWindowResult::Outcome::NotConnected;
        // Copied now, since a marketplace switch in the window overwrites the credential's own
        // value.
        result.requestedMarketplaceId = credential->marketplaceid;
        {
            // Over the window the seller is working in (a preferences window
            // that is itself modal, say), so that it comes up in front and
            // takes the seller's input.
            QWidget* over = QApplication::activeModalWidget();
            if (!over) over = QApplication::activeWindow();
            // Lives only in this inner block, so the window is destroyed before the credential is
            // read for the result.
            AuthenticateController window(credential, over);
            Modal::run(window);
        }
        if (credential->refresh_token.isEmpty()) return;
        result.connectedMarketplaceId = credential->marketplaceid;
        // Letter case does not count: a1b2 and A1B2 are the same marketplace here.
        const bool same =
            credential->marketplaceid.compare(result.requestedMarketplaceId, Qt::CaseInsensitive) == 0;
        result.outcome = same ? ConnectionWindowResult::Outcome::Connected
                              : ConnectionWindowResult::Outcome::ConnectedForAnotherMarketplace;
    });
    return result;
}

// Has to run before the first connection is needed; with no opener installed,
// AuthAPI::showAuthenticate logs that the window is not available and answers with the
// cannot-connect text.
void installAccountConnection() {
    AuthAPI::setConnectionWindowOpener(
        [](const CredentialRef& credential) { return AuthenticateController::showFor(credential).shown(); });
}
