#include "importexport/BackupRestore.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "importexport/BackupArchive.h"
#include "importexport/BackupMembers.h"
#include "importexport/BackupSettingsFile.h"
#include "importexport/GoogleDrive.h"
#include "importexport/GoogleSignIn.h"
#include "importexport/RestoreTransaction.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "preferences/BackupService.h"
#include "preferences/PreferencesCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Sent-list files older than this stay out of a backup for support.
constexpr qint64 kSupportSentFilesAge = 1296000;  // 15 days, in seconds

std::atomic<int> g_failPutBackAt{0};

// The program's store; a store of its own where no application delegate
// exists (a tool run without the main window).
PersistentStore* programStore(std::unique_ptr<PersistentStore>& own) {
    if (AppDelegate* app = AppDelegate::shared()) return app->persistentStoreCoordinator();
    own = std::make_unique<PersistentStore>();
    return own.get();
}

// The token columns of the stored seller accounts, emptied in a support backup.
QList<PersistentStore::Column> accountTokenColumns() {
    QList<PersistentStore::Column> columns;
    for (const char* column : {"access_token", "refresh_token", "session_access_token", "session_AccessId",
                               "session_Secret", "mwsauthtoken"}) {
        columns.append({QStringLiteral("Amazon"), QLatin1String(column)});
    }
    return columns;
}

// Creates the folder with its parents; the platform's reason in *error.
bool makeFolder(const QString& path, QString* error) {
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), code);
    if (code) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(code.message().c_str()));
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        if (error) error->clear();
        return false;
    }
    return true;
}

// The work folder exists, or the failure was shown.
bool workFolderShown() {
    QString error;
    if (makeFolder(BackupRestore::workFolder(), &error)) return true;
    if (!error.isEmpty()) {
        Utilities::LogError_showMsg(error, true);
    } else {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot create Temp folder"), QStringLiteral("Error"), true);
    }
    return false;
}

// A member that cannot be put back: the platform's reason, or the Part's text.
void showPutBackFailure(const QString& why) {
    if (!why.isEmpty()) {
        Utilities::LogError_showMsg(why, true);
    } else {
        Utilities::ShowMessage_title_isError(QStringLiteral("Failed to restore Orvanta data"), QStringLiteral("Error"), true);
    }
}

bool failsForTests(const QString& destination, QString* why) {
    const int at = g_failPutBackAt.load();
    if (at <= 0) return false;
    g_failPutBackAt = at - 1;
    if (at != 1) return false;
    *why = QStringLiteral("%1: a failure made for a test").arg(destination);
    return true;
}

}  // namespace

QString BackupRestore::workFolder() { return Paths::productFolder() + QStringLiteral("/Temp"); }

void BackupRestore::failPutBackForTests(int nth) { g_failPutBackAt = nth; }

bool BackupRestore::doBackup_forSupport(const QUrl& archive, bool forSupport) {
    const QString target = archive.toLocalFile();
    if (target.isEmpty()) return false;
    QString why;
    if (!makeFolder(workFolder(), &why)) {
        Log::write(QStringLiteral("Backup: the work folder cannot be made: %1").arg(why));
        return false;
    }
    QTemporaryDir scratch(workFolder() + QStringLiteral("/backup-XXXXXX"));
    if (!scratch.isValid()) {
        Log::write(QStringLiteral("Backup: no scratch folder: %1").arg(scratch.errorString()));
        return false;
    }
    QList<BackupArchive::Member> members;

    // 1. The store, as one consistent file (without the account tokens for support).
    std::unique_ptr<PersistentStore> own;
    PersistentStore* store = programStore(own);
    const QString snapshot = scratch.filePath(BackupMembers::kStore);
    StoreError error;
    if ((!store->isOpen() && !store->open(&error)) ||
        !store->snapshotTo(snapshot, forSupport ? accountTokenColumns() : QList<PersistentStore::Column>(), &error)) {
        Log::write(QStringLiteral("Backup: the store could not be copied: %1").arg(error.toString()));
        return false;
    }
    members.append({BackupMembers::kStore, snapshot});

    // 2. The sent-list files; for support only those of the last 15 days (or without a date).
    const QDateTime cut = Clock::instance().now().addSecs(-kSupportSentFilesAge);
    const QDir data(Paths::dataFolder());
    for (const QFileInfo& file : data.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        if (!BackupMembers::isSentListFile(file.fileName())) continue;
        if (forSupport) {
            const QDateTime modified = file.lastModified();
            if (modified.isValid() && modified.toUTC() < cut) continue;
        }
        members.append({file.fileName(), file.absoluteFilePath()});
    }

    // 3.-9. The supplier list and the note files, those that exist.
    QStringList productFiles{BackupMembers::kSupplier};
    productFiles += BackupMembers::noteFiles();
    for (const QString& name : productFiles) {
        const QFileInfo file(Paths::productFolder() + QLatin1Char('/') + name);
        if (file.isFile()) members.append({name, file.absoluteFilePath()});
    }

    // 10. The settings (without the secret ones for support).
    const QString settings = scratch.filePath(BackupMembers::kSettings);
    if (!BackupSettingsFile::write(settings, forSupport, &why)) {
        Log::write(QStringLiteral("Backup: the settings could not be written: %1").arg(why));
        return false;
    }
    members.append({BackupMembers::kSettings, settings});

    if (!BackupArchive::write(target, members, &why)) {
        Log::write(QStringLiteral("Backup: the archive %1 could not be written: %2").arg(target, why));
        return false;
    }
    Log::write(QStringLiteral("Backup: %1 members written to %2").arg(members.size()).arg(target));
    return true;
}

void BackupRestore::doBackup2GoogleDrive(const QString& fileName) {
    if (!workFolderShown()) return;
    // Only the last path component: the archive stays in the work folder.
    QString name = fileName.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter backup file name"), QStringLiteral("Backup"), true);
        return;
    }
    if (!name.contains(QLatin1String(".orvanta"))) name += QStringLiteral(".orvanta");
    const QString path = workFolder() + QLatin1Char('/') + name;

    const QFileInfo old(path);
    if (old.exists() || old.isSymLink()) {
        QFile file(path);
        if (!file.remove()) {
            if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty()) {
                Utilities::LogError_showMsg(QStringLiteral("%1: %2").arg(path, file.errorString()), true);
            } else {
                Utilities::ShowMessage_title_isError(QStringLiteral("Cannot remove old fole"), QStringLiteral("Error"), true);
            }
            return;
        }
    }
    if (!doBackup_forSupport(QUrl::fromLocalFile(path), false)) {
        Utilities::ShowMessage_title_isError(QStringLiteral("CCannot backup file"), QStringLiteral("Error"), true);
        return;
    }
    GoogleDrive::create()->doUpload(path);
}

bool BackupRestore::restoreSettings(const QUrl& settingsFile) {
    return BackupSettingsFile::replaceSettings(settingsFile.toLocalFile(), BackupSettingsFile::Mode::Restore);
}

bool BackupRestore::doRestore(const QUrl& archive) {
    const QString path = archive.toLocalFile();
    if (!workFolderShown()) return false;
    auto refused = [](const QString& why) {
        Log::write(QStringLiteral("Restore refused: %1").arg(why));
        return false;
    };

    // The whole archive is checked before anything is unpacked.
    QString why;
    BackupArchive::Reader reader;
    if (!reader.open(path, &why)) return refused(why);

    // The members into a new folder; every other entry is skipped.
    QTemporaryDir unpacked(workFolder() + QStringLiteral("/restore-XXXXXX"));
    if (!unpacked.isValid()) return refused(unpacked.errorString());
    QStringList members;
    for (const BackupArchive::Entry& entry : reader.entries()) {
        if (!BackupMembers::isMember(entry.name)) {
            Log::write(QStringLiteral("Restore: \"%1\" is no member of a backup; skipped").arg(entry.name));
            continue;
        }
        if (!reader.extract(entry, unpacked.filePath(entry.name), BackupMembers::sizeLimit(entry.name), &why)) {
            return refused(why);
        }
        members.append(entry.name);
    }

    // The new store and settings are proved before anything is replaced.
    const bool hasStore = members.contains(BackupMembers::kStore);
    const bool hasSettings = members.contains(BackupMembers::kSettings);
    bool newer = false;
    if (hasStore && !PersistentStore::isUsableStoreFile(unpacked.filePath(BackupMembers::kStore), &why, &newer)) {
        // A backup of a newer version is the seller's own data: say why it is not taken.
        if (newer) Utilities::ShowMessage_title_isError(why, QStringLiteral("Restore"), true);
        return refused(QStringLiteral("the store: %1").arg(why));
    }
    if (hasSettings && !BackupSettingsFile::isReadable(unpacked.filePath(BackupMembers::kSettings), &why)) {
        return refused(why);
    }

    // Everything that is replaced is kept aside until every member is in place.
    QTemporaryDir keep(workFolder() + QStringLiteral("/keep-XXXXXX"));
    if (!keep.isValid()) return refused(keep.errorString());
    std::unique_ptr<PersistentStore> own;
    PersistentStore* store = programStore(own);
    RestoreTransaction transaction(keep.path());
    bool storeClosed = false;
    QString settingsBefore;
    auto undo = [&] {
        transaction.rollback();
        if (!settingsBefore.isEmpty() &&
            !BackupSettingsFile::replaceSettings(settingsBefore, BackupSettingsFile::Mode::Exact)) {
            Log::write(QStringLiteral("Restore: the settings could not be put back"));
        }
        if (storeClosed) store->open();
        return false;
    };
    // A member that cannot be put back: everything goes back first (no
    // alert's event loop runs while the store is closed), then the reason is shown.
    auto putBack = [&](const QString& name, const QString& folder) {
        QString reason;
        if (!makeFolder(folder, &reason) || failsForTests(folder + QLatin1Char('/') + name, &reason) ||
            !transaction.putBack(unpacked.filePath(name), folder + QLatin1Char('/') + name, &reason)) {
            Log::write(QStringLiteral("Restore: %1 could not be put back: %2").arg(name, reason));
            undo();
            showPutBackFailure(reason);
            return false;
        }
        return true;
    };

    // 1. The store, its old write-ahead files gone with it.
    if (hasStore) {
        store->close();
        storeClosed = true;
        const QString storePath = store->storePath();
        for (const char* suffix : {"-wal", "-shm"}) {
            if (!transaction.removeAside(storePath + QLatin1String(suffix), &why)) {
                undo();
                showPutBackFailure(why);
                return false;
            }
        }
        if (!putBack(BackupMembers::kStore, store->folder())) return false;
    }

    // 2. The settings (keys, not a file); the ones before are kept for an undo.
    if (hasSettings) {
        settingsBefore = keep.filePath(QStringLiteral("settings-before.conf"));
        QString reason;
        if (!BackupSettingsFile::write(settingsBefore, false, &reason) ||
            failsForTests(BackupMembers::kSettings, &reason) ||
            !restoreSettings(QUrl::fromLocalFile(unpacked.filePath(BackupMembers::kSettings)))) {
            Log::write(QStringLiteral("Restore: the settings could not be restored: %1").arg(reason));
            undo();
            Utilities::ShowMessage_title_isError(QStringLiteral("Failed to restore Orvanta settings"),
                                                 QStringLiteral("Error"), true);
            return false;
        }
    }

    // 3. The supplier list and the note files.
    QStringList productFiles{BackupMembers::kSupplier};
    productFiles += BackupMembers::noteFiles();
    for (const QString& name : productFiles) {
        if (members.contains(name) && !putBack(name, Paths::productFolder())) return false;
    }

    // 4. The sent-list files, in name order; others of the data folder stay.
    QStringList sentFiles;
    for (const QString& name : members) {
        if (BackupMembers::isSentListFile(name)) sentFiles.append(name);
    }
    sentFiles.sort();
    for (const QString& name : sentFiles) {
        if (!putBack(name, Paths::dataFolder())) return false;
    }

    transaction.commit();
    Log::write(QStringLiteral("Restore: %1 members of %2 put back").arg(members.size()).arg(path));
    return true;
}

void BackupRestore::install() {
    BackupService& service = BackupService::shared();
    service.backupLocal = [](const QUrl& archive) { return doBackup_forSupport(archive, false); };
    service.backupGoogleDrive = [](const QString& name) { doBackup2GoogleDrive(name); };
    service.restore = [](const QUrl& archive) { return doRestore(archive); };
    // The quit runs once the pane's action has returned; windows close as at
    // any quit, and the restore flag keeps the old data from being saved.
    service.terminate = [] {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    };
    Commands::setAvailable(QLatin1String(PreferencesCommands::kBackup), true);
}

void BackupRestore::uninstall() {
    GoogleSignIn::cancel();
    BackupService::shared() = BackupService();
    Commands::setAvailable(QLatin1String(PreferencesCommands::kBackup), false);
}
