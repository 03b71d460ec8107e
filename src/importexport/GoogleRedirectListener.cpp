#include "importexport/GoogleRedirectListener.h"

#include "platform/Log.h"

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
    QOAuthHttpServerReplyHandler::networkReplyFinished(reply);
    emit tokenReplyHandled(false);
}
