#include "importexport/GoogleSignIn.h"

#include "importexport/GoogleRedirectListener.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace {

QPointer<GoogleSignIn> g_current;

// `bytes` random bytes, base64url without padding.
QString randomText(int bytes) {
    QByteArray data(bytes, '\0');
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString challengeOf(const QString& verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The page the browser shows once the redirect has reached Orvanta.
QString callbackPage(const QString& successURL) {
    const QString text = QStringLiteral("Orvanta has your Google sign-in. You may close this window.");
    const QUrl success(successURL);
    if (successURL.isEmpty() || !success.isValid() || !Http::isAllowedAddress(success)) return text;
    const QString address = success.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\"><p>%2 <a href=\"%1\">Continue</a></p>")
        .arg(address, text);
}

}  // namespace

GoogleSignIn::GoogleSignIn(const Config& config, Finished finished)
    : m_config(config), m_finished(std::move(finished)) {}

GoogleSignIn::~GoogleSignIn() = default;

GoogleSignIn* GoogleSignIn::current() { return g_current.data(); }

QString GoogleSignIn::codeForExchange(const QString& fromFlow) {
    // Google's codes hold "/" and never "%": what the flow hands over may
    // already be encoded once or twice (depending on how the browser sent
    // the redirect), and the form encodes it again.
    QString code = fromFlow;
    for (int i = 0; i < 3 && code.contains(QLatin1Char('%')); ++i) code = QUrl::fromPercentEncoding(code.toUtf8());
    return code;
}

void GoogleSignIn::cancel() {
    if (!g_current) return;
    g_current->m_finished = nullptr;
    g_current->m_ended = true;
    delete g_current.data();
}

bool GoogleSignIn::start(const Config& config, Finished finished) {
    // A new sign-in replaces the listener of the one before.
    cancel();
    auto* signIn = new GoogleSignIn(config, std::move(finished));
    if (!signIn->listen()) {
        delete signIn;
        return false;
    }
    g_current = signIn;
    signIn->begin();
    return true;
}

bool GoogleSignIn::listen() {
    m_listener = new GoogleRedirectListener(this);
    if (!m_listener->isListening()) {
        Log::write(QStringLiteral("Unexpected error starting redirect handler %1")
                       .arg(QStringLiteral("cannot listen on 127.0.0.1")));
        return false;
    }
    m_listener->setCallbackText(callbackPage(m_config.successURL));
    return true;
}

void GoogleSignIn::begin() {
    m_network = new QNetworkAccessManager(this);
    const QUrl tokenURL(m_config.tokenURL);
    if (Http::isLoopbackHost(tokenURL)) m_network->setProxy(QNetworkProxy::NoProxy);

    m_flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    m_flow->setAuthorizationUrl(QUrl(m_config.authorizationURL));
    m_flow->setAccessTokenUrl(tokenURL);
    m_flow->setClientIdentifier(m_config.clientID);
    m_flow->setClientIdentifierSharedKey(m_config.clientSecret);
    m_flow->setScope(m_config.scope);
    m_flow->setReplyHandler(m_listener);
    // A state of our own making (QtNetworkAuth's is short), checked by the flow on the redirect.
    m_flow->setState(randomText(24));

    // Proof key for the code exchange (S256): the challenge goes with the
    // sign-in page, the verifier only with the exchange.
    m_verifier = randomText(48);
    const QString challenge = challengeOf(m_verifier);
    const QString verifier = m_verifier;
    const QString secret = m_config.clientSecret;
    m_flow->setModifyParametersFunction(
        [challenge, verifier, secret](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), challenge);
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), verifier);
                if (parameters->contains(QStringLiteral("code"))) {
                    parameters->replace(QStringLiteral("code"),
                                        codeForExchange(parameters->value(QStringLiteral("code")).toString()));
                }
                // The flow sends the secret as it is; a form value is encoded.
                if (parameters->contains(QStringLiteral("client_secret"))) {
                    parameters->replace(QStringLiteral("client_secret"), QString::fromLatin1(QUrl::toPercentEncoding(secret)));
                }
            }
        });

    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [](const QUrl& address) {
        if (!Browser::open(address)) Log::write(QStringLiteral("The browser could not be opened for the Google sign-in"));
    });
    // One redirect only: the listener closes after the first. Looked at once
    // the flow has taken it: a redirect it did not accept (a wrong state, no
    // code, the seller declined) ends the sign-in.
    connect(m_listener, &QAbstractOAuthReplyHandler::callbackReceived, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_listener) m_listener->close();
            if (m_flow->status() != QAbstractOAuth::Status::TemporaryCredentialsReceived &&
                m_flow->status() != QAbstractOAuth::Status::Granted) {
                Log::write(QStringLiteral("The Google sign-in was not completed"));
                finish(std::nullopt);
            }
        });
    });
    connect(m_flow, &QAbstractOAuth::granted, this, [this] { finish(authorizationOfFlow()); });
    connect(m_listener, &GoogleRedirectListener::tokenReplyHandled, this, [this](bool) {
        if (m_flow->status() != QAbstractOAuth::Status::Granted) finish(std::nullopt);
    });
    m_flow->grant();
}

GoogleAuthorization GoogleSignIn::authorizationOfFlow() const {
    GoogleAuthorization a;
    a.accessToken = m_flow->token();
    a.refreshToken = m_flow->refreshToken();
    a.scope = m_flow->scope();
    const QVariantMap extra = m_flow->extraTokens();
    a.tokenType = extra.value(QStringLiteral("token_type"), QStringLiteral("Bearer")).toString();
    a.email = GoogleAuthorization::emailOfIdToken(extra.value(QStringLiteral("id_token")).toString());
    // The flow keeps the expiry on the wall clock; the program's clock decides.
    const QDateTime expiry = m_flow->expirationAt();
    if (expiry.isValid()) a.expiresAt = Clock::instance().now().addSecs(QDateTime::currentDateTime().secsTo(expiry));
    return a;
}

void GoogleSignIn::finish(std::optional<GoogleAuthorization> authorization) {
    if (m_ended) return;
    m_ended = true;
    if (m_listener) m_listener->close();
    Finished finished = std::move(m_finished);
    m_finished = nullptr;
    // Done before the handler runs: it may start the next sign-in.
    if (g_current == this) g_current = nullptr;
    deleteLater();
    if (finished) finished(std::move(authorization));
}
