#pragma once
#include "importexport/GoogleAuthorization.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The Google Drive client of the backup (Drive API v3 over Http): finds the
// backup folder, creates it, and uploads an archive into it. One per process;
// its authorizer is the account's authorization.
//
// The requests block, so they run on worker threads; each takes the
// authorization to use and renews its access token through Google's token
// service when it is about to expire, or once when Drive refuses it, writing
// the renewed tokens back into it for the caller to keep. Failed requests
// (no connection, 429, 5xx) are tried again up to three times, 1, 2 and 4 s
// apart. Every address is https (or loopback), and the bearer token never
// follows a redirect or goes to another host.
class GoogleDriveClient {
public:
    static GoogleDriveClient& shared();

    // The authorization that requests carry (any thread).
    std::optional<GoogleAuthorization> authorizer() const;
    void setAuthorizer(std::optional<GoogleAuthorization> authorization);

    struct Result {
        bool ok = false;
        // Google's token service refused the authorization: the account has to sign in again.
        bool tokenRefused = false;
        QString error;    // what went wrong, for the seller
        QStringList ids;  // the folders found, or the file or folder made
    };

    static constexpr const char* kFolderMimeType = "application/vnd.google-apps.folder";
    // Archives up to this size go in one multipart request; larger ones in a
    // resumable upload, as Drive asks.
    static constexpr qint64 kMultipartLimit = 5 * 1024 * 1024;

    // Folders named `name` that are not in the trash, in the order Drive
    // lists them (every page).
    static Result findFolders(GoogleAuthorization& authorization, const QString& name);
    // The files of a Drive search expression (every page).
    static Result findFiles(GoogleAuthorization& authorization, const QString& expression);
    // A new folder named `name`; its id in ids. When an attempt goes
    // unanswered (no connection, 5xx), a folder of that name found before the
    // next attempt is taken as the one it made.
    static Result createFolder(GoogleAuthorization& authorization, const QString& name);
    // A new file with the archive's file name and content ("application/zip")
    // in the folder `parentId`; its id in ids. When an attempt goes
    // unanswered, an archive of that name that the folder did not hold before
    // the upload is taken as the one it made, never sent a second time.
    static Result uploadFile(GoogleAuthorization& authorization, const QString& archivePath, const QString& parentId);

private:
    GoogleDriveClient() = default;
    mutable std::mutex m_mutex;
    std::optional<GoogleAuthorization> m_authorizer;
};
