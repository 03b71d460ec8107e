#pragma once
#include "importexport/GoogleAuthorization.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class GoogleRedirectListener;
class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;

// One sign-in with Google in the seller's browser (QtNetworkAuth's
// authorization-code flow): a redirect listener on 127.0.0.1 and a free port,
// the sign-in page opened through Browser, then the code exchanged at
// Google's token service. The request carries a random `state`, which the
// redirect must bring back, and a PKCE challenge (S256) whose verifier goes
// with the exchange. The listener takes one redirect and then closes.
//
// A sign-in ends once: with the authorization, or without one (the seller
// declined, the redirect was wrong, the exchange failed). A sign-in that the
// seller leaves (closing the browser) never ends; the next sign-in replaces
// it. GUI thread.
class GoogleSignIn : public QObject {
    Q_OBJECT
public:
    using Finished = std::function<void(std::optional<GoogleAuthorization>)>;

    struct Config {
        QString clientID;
        QString clientSecret;
        QString authorizationURL;  // the sign-in page
        QString tokenURL;          // the token service's exchange address
        QString successURL;        // where the browser goes once the redirect arrived (empty: a page of our own)
        QString scope;             // space-separated
    };

    // Starts a sign-in in place of the process's current one. False (and
    // "Unexpected error starting redirect handler %@" in the log) when the
    // listener cannot start; `finished` is not called then.
    static bool start(const Config& config, Finished finished);
    // The sign-in under way, if any.
    static GoogleSignIn* current();
    // Ends the sign-in under way without calling its handler (at exit).
    static void cancel();

    // The authorization code as the exchange's form takes it: the flow's
    // value with every layer of percent-encoding taken off (QtNetworkAuth 6.4
    // passes a code that came encoded in the redirect on encoded, and then
    // encodes it again).
    static QString codeForExchange(const QString& fromFlow);

    ~GoogleSignIn() override;

private:
    GoogleSignIn(const Config& config, Finished finished);
    bool listen();
    void begin();
    void finish(std::optional<GoogleAuthorization> authorization);
    GoogleAuthorization authorizationOfFlow() const;

    Config m_config;
    Finished m_finished;
    bool m_ended = false;
    QString m_verifier;
    GoogleRedirectListener* m_listener = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QOAuth2AuthorizationCodeFlow* m_flow = nullptr;
};
