#pragma once
#include "importexport/GoogleDriveClient.h"

#include <QString>

#include <functional>
#include <memory>

// Uploads one backup archive into the folder "OrvantaBackup" of the seller's
// Google Drive, signing the seller in through the browser when no usable
// authorization is kept (GoogleSignIn). The authorization lives in the
// keyring (GoogleAuthorization) and is the Drive client's authorizer.
//
// Everything starts on the GUI thread and never blocks it: the Drive requests
// run on workers and each step goes on in a callback on the GUI thread. Each
// pending callback holds the object, so it lives until its last callback has
// run although its maker lets go of it at once:
//
//   GoogleDrive::create()->doUpload(archivePath);
//
// The upload ends with an alert: success, or the error. A refused
// authorization is removed and the seller signs in again; a sign-in that does
// not end with an authorization ends silently.
class GoogleDrive : public std::enable_shared_from_this<GoogleDrive> {
public:
    static inline const QString kFolderName = QStringLiteral("OrvantaBackup");
    // Requested scopes: the files Orvanta makes, and the account's e-mail address.
    static inline const QString kScopes = QStringLiteral("https://www.googleapis.com/auth/drive.file email");

    static std::shared_ptr<GoogleDrive> create();

    // Signs in first when no usable authorization is kept, then uploads.
    void doUpload(const QString& archivePath);

    // The process's Drive client, with the authorization kept in the
    // keyring (when there is one) set as its authorizer.
    static GoogleDriveClient& driveService();
    // The e-mail address of the account whose authorization can authorize
    // requests; empty otherwise.
    static QString signedInUsername();
    static bool isSignedIn();

    // Looks for the backup folder, then uploads into it or creates it first.
    void uploadFile(const QString& archivePath);
    void createFolder(const QString& archivePath);
    void uploadFile_parentId(const QString& archivePath, const QString& parentId);
    // The browser sign-in; keeps the authorization and calls `handler` (may
    // be empty) once it is had.
    void runSigninThenHandler(std::function<void()> handler);

private:
    GoogleDrive() = default;
    // Runs `request` on a worker with the current authorization, then `then`
    // on the GUI thread with its result; a renewed authorization is kept.
    void runDriveStep(std::function<GoogleDriveClient::Result(GoogleAuthorization&)> request,
                      std::function<void(const GoogleDriveClient::Result&)> then);
    static void keepAuthorization(const GoogleAuthorization& authorization);
};
