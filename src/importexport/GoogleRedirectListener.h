#pragma once
#include <QOAuthHttpServerReplyHandler>

class QNetworkReply;

// The loopback listener of the Google sign-in: answers the browser's redirect
// and reads the token service's reply. Besides what QtNetworkAuth does, it
// reports how the token exchange ended: QtNetworkAuth drops a failed exchange
// (an HTTP error, a reply without a token) with a warning only. The reply is
// read by the token service's model first; one that does not read is refused.
class GoogleRedirectListener : public QOAuthHttpServerReplyHandler {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 only, on a free port.
    explicit GoogleRedirectListener(QObject* parent = nullptr);

signals:
    // The token service's reply was handled: failed is true when it was an
    // HTTP or transport error (nothing was taken from it).
    void tokenReplyHandled(bool failed);

protected:
    void networkReplyFinished(QNetworkReply* reply) override;
};
