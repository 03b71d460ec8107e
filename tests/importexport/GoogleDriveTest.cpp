// The Google Drive backup against the sandbox's sign-in page, token service
// and Drive: the browser sign-in (state and PKCE), the authorization kept in
// the keyring, the backup folder found or made, the upload, and a refused
// authorization that signs in again.
#include "BackupTestSupport.h"
#include "SignInBrowser.h"

#include "app/SettingsRegistry.h"
#include "importexport/GoogleAuthorization.h"
#include "importexport/GoogleDrive.h"
#include "importexport/GoogleDriveClient.h"

#include <QRandomGenerator>
#include <QUrlQuery>

using namespace backuptest;

namespace {
// Compared character for character with the alert's text, so the wording here and the wording the
// backup shows have to change together.
const QString kSuccess = QStringLiteral("Data was backup to OrvantaBackup folder on your Google Drive successfully !");
// folders() and archives() split the sandbox's files on this type, so each file lands in exactly
// one of the two lists.
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
}  // namespace

class DriveBackup : public BackupTest {
protected:
    // The client is reached through shared(), so an authorizer set by one test would still be
    // there for the next. It is cleared on both sides of each test, which makes a test's first
    // backup start without one whatever ran before it.
    DriveBackup() { GoogleDriveClient::shared().setAuthorizer(std::nullopt); }
    ~DriveBackup() override { GoogleDriveClient::shared().setAuthorizer(std::nullopt); }

    // Backs up under `name` and waits for the upload's closing alert.
    bool backUp(const QString& name) {
        // Counted before the call, so an alert raised before doBackup2GoogleDrive returns still
        // counts as new. An error alert ends the wait just as success does, which is why callers
        // go on to check the message. A backup that ends silently would run into the timeout, so
        // tests of that case call doBackup2GoogleDrive themselves.
        const size_t before = alerts.count();
        BackupRestore::doBackup2GoogleDrive(name);
        return waitFor([&] { return alerts.count() > before; });
    }
    // Trashed folders are included: after one is trashed and another made, the size is 2. Tests
    // read last() as the folder made most recently.
    QList<Sandbox::DriveFile> folders() const {
        QList<Sandbox::DriveFile> out;
        for (const auto& f : fx.sandbox.driveFiles()) {
            if (f.mimeType == kFolderType) out.append(f);
        }
        return out;
    }
    // Keeps the sandbox's order, which tests rely on when they compare the list of names or take
    // last() as the newest upload.
    QList<Sandbox::DriveFile> archives() const {
        QList<Sandbox::DriveFile> out;
        for (const auto& f : fx.sandbox.driveFiles()) {
            if (f.mimeType != kFolderType) out.append(f);
        }
        return out;
    }
    // Takes the full file name with its .orvanta ending, whereas backUp() takes the bare backup
    // name.
    static QString workArchive(const QString& name) { return BackupRestore::workFolder() + QLatin1Char('/') + name; }
};

TEST_F(DriveBackup, TheFirstBackupSignsInThroughTheBrowserThenUploadsIntoANewFolder) {
    // Set up before the backup starts, so that it is in place when the sign-in opens its page.
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("May backup")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Backup"));
    EXPECT_FALSE(alerts.last().warning);

    // The sign-in page: the client, a loopback redirect, both scopes, a state and an S256 challenge.
    ASSERT_EQ(browser.opened().size(), 1);
    const QUrl page = browser.opened().first();
    EXPECT_TRUE(page.toString().startsWith(fx.sandbox.googleAccountsUrl() + QStringLiteral("/o/oauth2/v2/auth")));
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), fx.sandbox.googleClientId());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    // The address sits percent-encoded inside the query, so it is fully decoded before it is
    // compared. Only the part up to the port's colon is checked, since the port is not fixed.
    EXPECT_TRUE(QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded))
                    .toString()
                    .startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://www.googleapis.com/auth/drive.file email"));
    EXPECT_GE(query.queryItemValue(QStringLiteral("state")).size(), 30);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // An S256 challenge is a SHA-256 digest in base64url without padding: 32 bytes are 256 bits,
    // and at 6 bits a character that takes 43 characters.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);

    // The exchange carried the verifier; the secret never went to the browser.
    const auto exchange = fx.sandbox.lastRequest(QStringLiteral("/google/oauth2/token"));
    // Stops the test here when no exchange was made, because the lines below dereference the
    // request.
    ASSERT_TRUE(exchange);
    EXPECT_TRUE(exchange->body.contains("code_verifier="));
    // The code goes back encoded once, as a form value.
    EXPECT_FALSE(exchange->body.contains("%25")) << exchange->body.toStdString();
    EXPECT_FALSE(page.toString().contains(fx.sandbox.googleClientSecret()));

    // One folder, and the archive in it as it was written.
    ASSERT_EQ(folders().size(), 1);
    EXPECT_EQ(folders().first().name, QStringLiteral("OrvantaBackup"));
    ASSERT_EQ(archives().size(), 1);
    const Sandbox::DriveFile uploaded = archives().first();
    EXPECT_EQ(uploaded.name, QStringLiteral("May backup.orvanta"));
    // Equality with a one-element list also rules out a second parent.
    EXPECT_EQ(uploaded.parents, QStringList{folders().first().id});
    EXPECT_EQ(uploaded.mimeType, QStringLiteral("application/zip"));
    EXPECT_EQ(uploaded.uploadType, QStringLiteral("multipart"));
    // The work folder still holds the archive after the upload, so the stored bytes can be
    // compared with the file they came from.
    EXPECT_EQ(uploaded.content, readFile(workArchive(QStringLiteral("May backup.orvanta"))));

    // The authorization is in the keyring, with the account's address.
    const std::optional<GoogleAuthorization> kept = GoogleAuthorization::load();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->email, fx.sandbox.googleAccount());
    EXPECT_FALSE(kept->refreshToken.isEmpty());
    EXPECT_EQ(GoogleDrive::signedInUsername(), fx.sandbox.googleAccount());
}

// Uses no fixture, since codeForExchange is called directly on a string and needs neither sandbox
// nor browser.
TEST(GoogleSignIn, TheCodeGoesToTheExchangeWithEveryLayerOfEncodingTakenOff) {
    // As the redirect brought it, as the flow encodes that once more, and already plain.
    for (const char* fromFlow : {"4/0Asbx2-Ab_c", "4%2F0Asbx2-Ab_c", "4%252F0Asbx2-Ab_c"}) {
        // The third input carries two layers: 4%252F0 becomes 4%2F0, then 4/0. The first has none
        // and has to come through unchanged.
        EXPECT_EQ(GoogleSignIn::codeForExchange(QLatin1String(fromFlow)), QStringLiteral("4/0Asbx2-Ab_c")) << fromFlow;
    }
}

TEST_F(DriveBackup, AKeptAuthorizationOpensNoBrowserAndTheFolderIsFoundAgain) {
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("first")));
    ASSERT_TRUE(backUp(QStringLiteral("second")));
    // The same name again: a second file of that name, never a replacement.
    ASSERT_TRUE(backUp(QStringLiteral("second")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    // One page for three backups: the first signed in, and the other two used the authorization it
    // left.
    EXPECT_EQ(browser.opened().size(), 1);
    ASSERT_EQ(folders().size(), 1);
    QStringList names;
    for (const auto& f : archives()) {
        names.append(f.name);
        EXPECT_EQ(f.parents, QStringList{folders().first().id});
    }
    EXPECT_EQ(names, (QStringList{"first.orvanta", "second.orvanta", "second.orvanta"}));
}

// Drive lets two folders share a name, so a search by name can return more than one. Both exist
// before the backup, and the count staying at 2 shows that no third was made.
TEST_F(DriveBackup, TheFirstOfTwoBackupFoldersTakesTheArchive) {
    const QString first = fx.sandbox.addDriveFolder(QStringLiteral("OrvantaBackup"));
    fx.sandbox.addDriveFolder(QStringLiteral("OrvantaBackup"));
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("two folders")));
    EXPECT_EQ(folders().size(), 2);
    ASSERT_EQ(archives().size(), 1);
    EXPECT_EQ(archives().first().parents, QStringList{first});
}

TEST_F(DriveBackup, ABackupFolderInTheTrashIsNotUsed) {
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("first")));
    ASSERT_EQ(folders().size(), 1);
    const QString trashed = folders().first().id;
    ASSERT_TRUE(fx.sandbox.trashDriveFile(trashed));

    ASSERT_TRUE(backUp(QStringLiteral("second")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    ASSERT_EQ(folders().size(), 2) << "a new backup folder, outside the trash";
    // The trashed folder is still listed ahead of the new one, so last() picks the new one.
    const Sandbox::DriveFile made = folders().last();
    EXPECT_NE(made.id, trashed);
    EXPECT_FALSE(made.trashed);
    ASSERT_EQ(archives().size(), 2);
    EXPECT_EQ(archives().last().name, QStringLiteral("second.orvanta"));
    EXPECT_EQ(archives().last().parents, QStringList{made.id});
    for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/google/apis/drive/v3/files"))) {
        // Creating a folder goes to the same path with another method and has no search query, so
        // only the GET requests are checked. A GET without a q reads as an empty string and fails
        // the check instead of slipping past it.
        if (r.method == QLatin1String("GET")) {
            EXPECT_TRUE(r.queryValue(QStringLiteral("q")).value_or(QString()).contains(QStringLiteral("trashed = false")));
        }
    }
}

// Drive makes the folder or the archive, but its reply is lost on the way:
// the client finds what was made instead of making a second one.
TEST_F(DriveBackup, ACreateWhoseReplyWasLostIsFoundNotMadeTwice) {
    SignInBrowser browser;
    // This backup supplies what the direct client calls below need: a signed-in authorizer and an
    // archive in the work folder.
    ASSERT_TRUE(backUp(QStringLiteral("first")));
    std::optional<GoogleAuthorization> authorization = GoogleDriveClient::shared().authorizer();
    ASSERT_TRUE(authorization);

    // Armed only after the backup is finished, so that the backup's own requests to this path
    // cannot use up the dropped connection.
    fx.sandbox.dropConnectionNext(1, QStringLiteral("/google/apis/drive/v3/files"));
    const GoogleDriveClient::Result folder = GoogleDriveClient::createFolder(*authorization, QStringLiteral("Other"));
    ASSERT_TRUE(folder.ok) << folder.error.toStdString();
    int named = 0;
    // Counted by name, because folders() also holds the OrvantaBackup folder from the first
    // backup.
    for (const auto& f : folders()) named += f.name == QLatin1String("Other") ? 1 : 0;
    EXPECT_EQ(named, 1);
    ASSERT_EQ(folder.ids.size(), 1);
    EXPECT_EQ(folder.ids.first(), folders().last().id);

    ASSERT_EQ(archives().size(), 1);
    fx.sandbox.dropConnectionNext(1, QStringLiteral("/google/apis/upload/"));
    const GoogleDriveClient::Result upload =
        GoogleDriveClient::uploadFile(*authorization, workArchive(QStringLiteral("first.orvanta")), folder.ids.first());
    ASSERT_TRUE(upload.ok) << upload.error.toStdString();
    ASSERT_EQ(archives().size(), 2) << "the archive sent once";
    // The id reported to the caller has to be that of the file Drive really stored, although the
    // reply naming it never arrived.
    EXPECT_EQ(upload.ids, QStringList{archives().last().id});
    EXPECT_EQ(archives().last().parents, QStringList{folder.ids.first()});
    // Shows that both dropped connections really happened. With a fault left unused, the checks
    // above would pass without any reply having been lost.
    EXPECT_EQ(fx.sandbox.pendingFaults(), 0);
}

TEST_F(DriveBackup, ARevokedAuthorizationIsRemovedAndTheSellerSignsInAgain) {
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("before")));
    // Read before access is revoked, because the second sign-in replaces what load() returns.
    const std::optional<GoogleAuthorization> first = GoogleAuthorization::load();
    ASSERT_TRUE(first);
    fx.sandbox.revokeGoogleAccess();

    ASSERT_TRUE(backUp(QStringLiteral("after")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    EXPECT_EQ(browser.opened().size(), 2);
    const std::optional<GoogleAuthorization> second = GoogleAuthorization::load();
    ASSERT_TRUE(second);
    // A different refresh token shows that the kept authorization was replaced, not merely used
    // again.
    EXPECT_NE(second->refreshToken, first->refreshToken);
    EXPECT_EQ(archives().size(), 2);
    // The new authorization finds the folder made under the old one, so the refused attempt leaves
    // no second folder behind.
    EXPECT_EQ(folders().size(), 1);
}

TEST_F(DriveBackup, AnExpiredAccessTokenIsRenewedWithoutTheBrowser) {
    SignInBrowser browser;
    // Installed before the first backup, so that the token is issued and later judged expired by
    // the same clock.
    TestClock& clock = fx.useTestClock();
    ASSERT_TRUE(backUp(QStringLiteral("one")));
    clock.advance(std::chrono::hours(2));
    ASSERT_TRUE(backUp(QStringLiteral("two")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    EXPECT_EQ(browser.opened().size(), 1);
    const auto renewals = fx.sandbox.requests(QStringLiteral("/google/oauth2/token"));
    // The first request is the sign-in's code exchange and the second is the renewal, which is why
    // last() is examined.
    ASSERT_EQ(renewals.size(), 2);
    EXPECT_TRUE(renewals.last().body.contains("grant_type=refresh_token"));
}

TEST_F(DriveBackup, ARedirectWithAnotherStateGetsNoTokenAndEndsSilently) {
    SignInBrowser browser(SignInBrowser::Act::ChangeState);
    BackupRestore::doBackup2GoogleDrive(QStringLiteral("tampered"));
    // Both conditions are needed: current() can also be empty before a sign-in has begun, so the
    // delivered redirect proves that one took place and the empty current() that it is over.
    ASSERT_TRUE(waitFor([&] { return browser.redirectsDelivered() == 1 && !GoogleSignIn::current(); }));
    // Nothing was exchanged, nothing uploaded, nothing kept, nothing shown.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/google/oauth2/token")), 0);
    EXPECT_TRUE(fx.sandbox.driveFiles().isEmpty());
    EXPECT_FALSE(GoogleAuthorization::load());
    EXPECT_EQ(alerts.count(), 0u);
}

// The token service's answer to the sign-in's exchange is read by its model:
// a token whose expiry is text, or whose parts have the wrong types, signs
// no one in, keeps nothing and uploads nothing, as a refused exchange does.
TEST_F(DriveBackup, AnExchangeReplyThatDoesNotReadAsATokenSignsNoOneIn) {
    for (const QByteArray body : {QByteArray(R"({"access_token":"tok","expires_in":"3600","refresh_token":"r"})"),
                                  QByteArray(R"({"access_token":"tok","expires_in":3600,"refresh_token":7})"),
                                  QByteArray(R"({"access_token":null,"refresh_token":"r"})"),
                                  QByteArray(R"(["tok"])")}) {
        SCOPED_TRACE(body.toStdString());
        // The sandbox's count runs on from one body to the next, so each pass expects one more
        // than it found at its start.
        const int exchanges = fx.sandbox.requestCount(QStringLiteral("/google/oauth2/token"));
        fx.sandbox.reshapeNext(1, QStringLiteral("/google/oauth2/token"), [body](const QByteArray&) { return body; });
        // A new browser for each body, so that redirectsDelivered() is back at zero and can be
        // awaited as exactly 1.
        SignInBrowser browser;
        BackupRestore::doBackup2GoogleDrive(QStringLiteral("unread"));
        ASSERT_TRUE(waitFor([&] {
            return browser.redirectsDelivered() == 1 && !GoogleSignIn::current() &&
                   fx.sandbox.requestCount(QStringLiteral("/google/oauth2/token")) == exchanges + 1;
        }));
        // The condition is never true, so this runs for the whole timeout and gives a late upload
        // or alert the chance to appear before the checks that expect none. The result is ignored
        // on purpose.
        waitFor([] { return false; }, 300);
        EXPECT_FALSE(GoogleAuthorization::load());
        EXPECT_TRUE(fx.sandbox.driveFiles().isEmpty());
        EXPECT_EQ(alerts.count(), 0u);
    }
}

TEST_F(DriveBackup, DecliningOrLeavingTheSignInShowsNothingAndUploadsNothing) {
    {
        // The inner scope ends this browser before the next one is built, so each half of the test
        // has its own count of pages and redirects.
        SignInBrowser browser(SignInBrowser::Act::Deny);
        BackupRestore::doBackup2GoogleDrive(QStringLiteral("declined"));
        ASSERT_TRUE(waitFor([&] { return browser.redirectsDelivered() == 1 && !GoogleSignIn::current(); }));
    }
    {
        // The page is opened but no redirect ever comes back, as when the seller closes the tab.
        // There is no end to wait for, so a fixed pause is used.
        SignInBrowser browser(SignInBrowser::Act::Nothing);
        BackupRestore::doBackup2GoogleDrive(QStringLiteral("left"));
        waitFor([] { return false; }, 300);
        EXPECT_EQ(browser.opened().size(), 1);
        // The listener still waits; the archive stays in the work folder.
        EXPECT_TRUE(GoogleSignIn::current());
        EXPECT_TRUE(QFileInfo::exists(workArchive(QStringLiteral("left.orvanta"))));
    }
    // Checked after both halves, so it covers the declined sign-in and the abandoned one together.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/google/oauth2/token")), 0);
    EXPECT_TRUE(fx.sandbox.driveFiles().isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DriveBackup, AnArchiveLargerThanFiveMegabytesGoesInAResumableUpload) {
    // 6 * 1024 * 1024 is 6,291,456 bytes, past five megabytes. The size is a multiple of four, as
    // filling the buffer in 32-bit words requires.
    QByteArray noise(6 * 1024 * 1024, '\0');
    // Random bytes hardly compress, so the zip stays above the limit; a file of zeros would shrink
    // far below it. The fixed seed gives the same content on every run.
    QRandomGenerator(7).generate(reinterpret_cast<quint32*>(noise.data()),
                                 reinterpret_cast<quint32*>(noise.data() + noise.size()));
    writeFile(productFile(QStringLiteral("Note3.txt")), noise);
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("large")));
    EXPECT_EQ(alerts.last().message, kSuccess);
    ASSERT_EQ(archives().size(), 1);
    // The small archive of the first test reports multipart here, so this value shows that the
    // size changed the way of sending.
    EXPECT_EQ(archives().first().uploadType, QStringLiteral("resumable"));
    EXPECT_EQ(archives().first().content, readFile(workArchive(QStringLiteral("large.orvanta"))));
}

TEST_F(DriveBackup, DriveErrorsAreShownAndEndTheBackup) {
    SignInBrowser browser;
    // Signs in and makes the folder first, so the refusal below meets nothing but the upload.
    ASSERT_TRUE(backUp(QStringLiteral("ok")));
    fx.sandbox.answerNext(1, 403,
                          R"({"error":{"code":403,"message":"The user's Drive storage quota has been exceeded.",)"
                          R"("status":"PERMISSION_DENIED"}})",
                          QStringLiteral("/google/apis/upload/"));
    ASSERT_TRUE(backUp(QStringLiteral("full drive")));
    // The text comes from error.message inside the JSON reply and is shown as Drive worded it.
    EXPECT_EQ(alerts.last().message, QStringLiteral("The user's Drive storage quota has been exceeded."));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(archives().size(), 1);
}

// A folder list that lacks its `files` says nothing about the folders
// there are: the backup ends with the error shown once, and no second
// backup folder is made.
TEST_F(DriveBackup, AFolderListWithoutItsFilesMakesNoNewFolder) {
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("first")));
    ASSERT_EQ(folders().size(), 1);
    // Four ways for the list to be unusable: files absent, files null, files an object instead of
    // an array, and an entry with no id to upload into.
    for (const QByteArray body : {QByteArray(R"({"kind":"drive#fileList"})"), QByteArray(R"({"files":null})"),
                                  QByteArray(R"({"files":{"id":"x"}})"), QByteArray(R"({"files":[{"name":"OrvantaBackup"}]})")}) {
        SCOPED_TRACE(body.toStdString());
        // Replaces the reply to the next request on this path, which is the search for the folder.
        // The upload has a path of its own and is never reached.
        fx.sandbox.reshapeNext(1, QStringLiteral("/google/apis/drive/v3/files"), [body](const QByteArray&) { return body; });
        const size_t before = alerts.count();
        ASSERT_TRUE(backUp(QStringLiteral("second")));
        EXPECT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("Google Drive sent a reply that could not be read"));
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        // Reading such a reply as an empty list would look like "no folder yet" and create another
        // one.
        EXPECT_EQ(folders().size(), 1) << "no second backup folder";
        EXPECT_EQ(archives().size(), 1);
    }
}

TEST_F(DriveBackup, WithoutTheApplicationsGoogleRegistrationTheSellerIsTold) {
    // An empty client ID stands for a build without a registration, and is set before the backup
    // reads it.
    Settings::shared().setValue(QLatin1String(SettingKeys::GoogleDriveClientID), QString());
    SignInBrowser browser;
    ASSERT_TRUE(backUp(QStringLiteral("unregistered")));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Google Drive backup is not configured in this build."));
    // The check comes ahead of the sign-in, so no page is opened without a client ID to put in it.
    EXPECT_TRUE(browser.opened().isEmpty());
}
