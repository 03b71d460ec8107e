#include "importexport/GoogleDrive.h"

#include "app/Utilities.h"
#include "importexport/GoogleDriveSettings.h"
#include "importexport/GoogleSignIn.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

namespace {

// The application comes to the front, all of its windows, when the sign-in
// in the browser ends; a modal window (the preferences) stays on top of the rest.
void bringApplicationToFront() {
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != modal) window->raise();
    }
    QWidget* front = modal ? modal : QApplication::activeWindow();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

}  // namespace

std::shared_ptr<GoogleDrive> GoogleDrive::create() { return std::shared_ptr<GoogleDrive>(new GoogleDrive); }

GoogleDriveClient& GoogleDrive::driveService() {
    GoogleDriveClient& client = GoogleDriveClient::shared();
    if (std::optional<GoogleAuthorization> kept = GoogleAuthorization::load()) client.setAuthorizer(*kept);
    return client;
}

QString GoogleDrive::signedInUsername() {
    const std::optional<GoogleAuthorization> authorizer = driveService().authorizer();
    if (!authorizer || !authorizer->canAuthorize()) return QString();
    return authorizer->email;
}

bool GoogleDrive::isSignedIn() { return !signedInUsername().isEmpty(); }

void GoogleDrive::doUpload(const QString& archivePath) {
    if (isSignedIn()) {
        uploadFile(archivePath);
        return;
    }
    auto self = shared_from_this();
    runSigninThenHandler([self, archivePath] { self->uploadFile(archivePath); });
}

void GoogleDrive::keepAuthorization(const GoogleAuthorization& authorization) {
    GoogleDriveClient::shared().setAuthorizer(authorization);
    QString error;
    if (!GoogleAuthorization::save(authorization, &error)) {
        // The account stays signed in for this run.
        Log::write(QStringLiteral("The Google Drive authorization could not be kept in the keyring: %1").arg(error));
    }
}

void GoogleDrive::runDriveStep(std::function<GoogleDriveClient::Result(GoogleAuthorization&)> request,
                               std::function<void(const GoogleDriveClient::Result&)> then) {
    auto self = shared_from_this();
    const GoogleAuthorization before = driveService().authorizer().value_or(GoogleAuthorization());
    Dispatch::asyncBackground([self, before, request = std::move(request), then = std::move(then)] {
        GoogleAuthorization authorization = before;
        const GoogleDriveClient::Result result = request(authorization);
        Dispatch::asyncMain([self, before, authorization, result, then] {
            if (!(authorization == before) && !result.tokenRefused) keepAuthorization(authorization);
            then(result);
        });
    });
}

void GoogleDrive::uploadFile(const QString& archivePath) {
    auto self = shared_from_this();
    runDriveStep([](GoogleAuthorization& a) { return GoogleDriveClient::findFolders(a, kFolderName); },
                 [self, archivePath](const GoogleDriveClient::Result& result) {
                     if (result.tokenRefused) {
                         // The stored authorization no longer counts: sign in again, then upload.
                         GoogleAuthorization::remove();
                         GoogleDriveClient::shared().setAuthorizer(std::nullopt);
                         self->doUpload(archivePath);
                         return;
                     }
                     if (!result.ok) {
                         Utilities::LogError_showMsg(result.error, true);
                         return;
                     }
                     if (!result.ids.isEmpty()) {
                         self->uploadFile_parentId(archivePath, result.ids.first());
                     } else {
                         self->createFolder(archivePath);
                     }
                 });
}

void GoogleDrive::createFolder(const QString& archivePath) {
    auto self = shared_from_this();
    runDriveStep([](GoogleAuthorization& a) { return GoogleDriveClient::createFolder(a, kFolderName); },
                 [self, archivePath](const GoogleDriveClient::Result& result) {
                     if (!result.ok) {
                         Utilities::LogError_showMsg(result.error, true);
                         return;
                     }
                     self->uploadFile_parentId(archivePath, result.ids.first());
                 });
}

void GoogleDrive::uploadFile_parentId(const QString& archivePath, const QString& parentId) {
    runDriveStep(
        [archivePath, parentId](GoogleAuthorization& a) { return GoogleDriveClient::uploadFile(a, archivePath, parentId); },
        [](const GoogleDriveClient::Result& result) {
            if (!result.ok) {
                Utilities::LogError_showMsg(result.error, true);
                return;
            }
            Utilities::ShowMessage_title_isError(
                QStringLiteral("Data was backup to OrvantaBackup folder on your Google Drive successfully !"),
                QStringLiteral("Backup"), false);
        });
}

void GoogleDrive::runSigninThenHandler(std::function<void()> handler) {
    const GoogleDriveSettings settings;
    GoogleSignIn::Config config;
    config.clientID = settings.clientID();
    config.clientSecret = settings.clientSecret();
    config.authorizationURL = settings.accountsURL() + QStringLiteral("/o/oauth2/v2/auth");
    config.tokenURL = settings.tokenServiceURL() + QStringLiteral("/token");
    config.successURL = settings.successURL();
    config.scope = kScopes;
    // Without the application's Google registration, or with an address that
    // is not https (loopback aside), no sign-in can work.
    if (config.clientID.isEmpty() || !Http::isAllowedAddress(QUrl(config.authorizationURL)) ||
        !Http::isAllowedAddress(QUrl(config.tokenURL))) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Google Drive backup is not configured in this build."),
                                             QStringLiteral("Error"), true);
        return;
    }
    auto self = shared_from_this();
    GoogleSignIn::start(config, [self, handler = std::move(handler)](std::optional<GoogleAuthorization> authorization) {
        bringApplicationToFront();
        if (!authorization) return;
        keepAuthorization(*authorization);
        if (handler) handler();
    });
}
