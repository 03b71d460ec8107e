#include "importexport/GoogleRedirectListener.h"

#include "platform/Log.h"
#include "spapi/json/ReplyModels.h"

#include <QHostAddress>
#include <QNetworkReply>

GoogleRedirectListener::GoogleRedirectListener(QObject* parent)
    : QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, parent) {}

void GoogleRedirectListener::networkReplyFinished(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Log::write(QStringLiteral("The Google sign-in could not be completed: the token service answered %1 (%2)")
                       .arg(status)
                       .arg(int(reply->error())));
        emit tokenReplyHandled(true);
        return;
    }
    // Read by the token service's model before the flow takes anything from
    // it: a token the flow would take with a part of the wrong type (an
    // expiry given as text, a refresh token as a number) is not a token.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->peek(reply->bytesAvailable());
    if (!ReplyModels::shared().reads(QStringLiteral("refreshGoogleToken"), status, body, QStringLiteral("Google sign-in"))) {
        Log::write(QStringLiteral("The Google sign-in could not be completed: the token service's reply could not be read"));
        emit tokenReplyHandled(true);
        return;
    }
    QOAuthHttpServerReplyHandler::networkReplyFinished(reply);
    emit tokenReplyHandled(false);
}
