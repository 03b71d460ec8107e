#pragma once
// Inside the sandbox: what Google's sign-in, token service and Drive share
// (GoogleAccountsService.cpp, GoogleDriveService.cpp). Guarded by the
// sandbox's mutex.
#include "SandboxState.h"

#include <QDateTime>
#include <QStringList>

#include <map>

struct Sandbox::State::Google {
    QString clientId = QString::fromLatin1(Sandbox::kDefaultGoogleClientId);
    QString clientSecret = QString::fromLatin1(Sandbox::kDefaultGoogleClientSecret);
    QString account = QString::fromLatin1(Sandbox::kDefaultGoogleAccount);

    // A sign-in page shown, waiting for the seller's answer.
    struct Request {
        QString clientId, redirectUri, state, scope, challenge, challengeMethod;
    };
    std::map<QString, Request> requests;  // by request id
    // A code handed out by the redirect: exchanged once, within 10 minutes.
    struct Code {
        Request request;
        QDateTime expiry;
    };
    std::map<QString, Code> codes;
    // One consent of the account to the client, with its tokens.
    struct Grant {
        QString scope;
        bool revoked = false;
    };
    std::map<int, Grant> grants;
    std::map<QString, int> refreshTokens;  // token -> grant
    struct AccessToken {
        int grant = 0;
        QDateTime expiry;
    };
    std::map<QString, AccessToken> accessTokens;
    int serial = 0;

    // Drive's files, folders included, in creation order.
    QList<Sandbox::DriveFile> files;
    // Resumable upload sessions: id -> the file's metadata and announced size.
    struct Session {
        QJsonObject metadata;
        QString contentType;
        qint64 length = -1;
    };
    std::map<QString, Session> sessions;

    // The grant of a valid access token (known, not expired, not revoked); 0 when none.
    int grantOf(const QString& accessToken) const;
    // A new file with the next id.
    Sandbox::DriveFile& addFile(const QString& name, const QString& mimeType, const QStringList& parents);
};

namespace SandboxGoogle {
// A form value (application/x-www-form-urlencoded): "+" is a blank, then percent-decoded.
QString formValue(const QByteArray& raw);
// The fields of a form body, by name (the first value of each).
std::map<QString, QString> formFields(const QByteArray& body);
// Google's error shape for the APIs: {"error": {"code", "message", "errors": [...], "status"}}.
void apiError(httplib::Response& res, int code, const QString& status, const QString& reason, const QString& message);
}  // namespace SandboxGoogle
