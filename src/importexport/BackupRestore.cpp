#include "importexport/BackupRestore.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "importexport/BackupArchive.h"
#include "importexport/BackupMembers.h"
#include "importexport/BackupSettingsFile.h"
#include "importexport/GoogleDrive.h"
#include "importexport/GoogleSignIn.h"
#include "importexport/RestoreTicketNumbers.h"
#include "importexport/RestoreTransaction.h"
#include "inbound/UnsettledConfirmations.h"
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

QString BackupRestore::restoreFolder() { return workFolder() + QStringLiteral("/restore"); }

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

    // The members into the restore's own folder; every other entry is skipped.
    RestoreTransaction transaction(restoreFolder(), path);
    if (!transaction.isValid(&why)) return refused(why);
    const QDir unpacked(transaction.unpackedFolder());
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
    bool schemaRefused = false;
    if (hasStore && !PersistentStore::isUsableStoreFile(unpacked.filePath(BackupMembers::kStore), &why, &schemaRefused)) {
        // A store of a newer version, or one with SQL or table definitions of
        // its own, may be the seller's own data: say why it is not taken.
        if (schemaRefused) Utilities::ShowMessage_title_isError(why, QStringLiteral("Restore"), true);
        return refused(QStringLiteral("the store: %1").arg(why));
    }
    if (hasSettings && !BackupSettingsFile::isReadable(unpacked.filePath(BackupMembers::kSettings), &why)) {
        return refused(why);
    }

    // Where each member goes: the store and its write-ahead files, the
    // supplier list and notes, the sent-list files in name order (others of
    // the data folder stay).
    std::unique_ptr<PersistentStore> own;
    PersistentStore* store = programStore(own);
    struct Placed {
        QString member;  // empty: a file that only goes
        QString folder;
    };
    QList<Placed> placed;
    if (hasStore) placed.append({BackupMembers::kStore, store->folder()});
    QStringList productFiles{BackupMembers::kSupplier};
    productFiles += BackupMembers::noteFiles();
    for (const QString& name : productFiles) {
        if (members.contains(name)) placed.append({name, Paths::productFolder()});
    }
    QStringList sentFiles;
    for (const QString& name : members) {
        if (BackupMembers::isSentListFile(name)) sentFiles.append(name);
    }
    sentFiles.sort();
    for (const QString& name : sentFiles) placed.append({name, Paths::dataFolder()});
    const QString storePath = store->storePath();
    const QStringList storeLogs{storePath + QStringLiteral("-wal"), storePath + QStringLiteral("-shm")};

    bool storeClosed = false;
    auto undo = [&] {
        transaction.rollback();
        if (storeClosed) store->open();
        return false;
    };
    // A step that fails: everything goes back first (no alert's event loop
    // runs while the store is closed), then the reason is shown.
    auto failed = [&](const QString& name, const QString& reason) {
        Log::write(QStringLiteral("Restore: %1 could not be put back: %2").arg(name, reason));
        undo();
        showPutBackFailure(reason);
        return false;
    };

    // What the running program knows of its ticket numbers, read while its
    // store is open: the restore never takes them back (step 3).
    const RestoreTicketNumbers::Running tickets = RestoreTicketNumbers::read(store->isOpen() ? store->mainContext() : nullptr);
    // The confirmations whose outcome the marketplace alone knows: kept the same way.
    const QList<UnsettledConfirmations::Mark> marks =
        UnsettledConfirmations::marksOf(store->isOpen() ? store->mainContext() : nullptr);

    // 1. Everything the restore replaces is kept, and the journal marked,
    // before anything is replaced: a restore cut short is undone from these.
    if (hasStore) {
        store->close();
        storeClosed = true;
    }
    for (const Placed& p : std::as_const(placed)) {
        QString reason;
        if (!makeFolder(p.folder, &reason) || !transaction.keep(p.folder + QLatin1Char('/') + p.member, &reason)) {
            return failed(p.member, reason);
        }
    }
    if (hasStore) {
        for (const QString& log : storeLogs) {
            if (!transaction.keep(log, &why)) return failed(log, why);
        }
    }
    if (hasSettings && !transaction.keepSettings(&why)) return failed(BackupMembers::kSettings, why);
    if (!transaction.begin(&why)) return failed(QStringLiteral("the restore's journal"), why);

    // 2. The store, its old write-ahead files gone with it.
    if (hasStore) {
        for (const QString& log : storeLogs) {
            if (!transaction.removeKept(log, &why)) return failed(log, why);
        }
    }
    auto putBack = [&](const Placed& p) {
        const QString destination = p.folder + QLatin1Char('/') + p.member;
        QString reason;
        if (failsForTests(destination, &reason) ||
            !transaction.putBack(unpacked.filePath(p.member), destination, &reason)) {
            return failed(p.member, reason);
        }
        return true;
    };
    if (hasStore && !putBack(placed.first())) return false;

    // 3. The settings (keys, not a file); the ones before were kept.
    if (hasSettings) {
        QString reason;
        if (failsForTests(BackupMembers::kSettings, &reason) ||
            !restoreSettings(QUrl::fromLocalFile(unpacked.filePath(BackupMembers::kSettings)))) {
            Log::write(QStringLiteral("Restore: the settings could not be restored: %1").arg(reason));
            undo();
            Utilities::ShowMessage_title_isError(QStringLiteral("Failed to restore Orvanta settings"),
                                                 QStringLiteral("Error"), true);
            return false;
        }
    }
    if (!RestoreTicketNumbers::keep(tickets, store->folder(), hasStore, &why)) {
        return failed(QStringLiteral("the ticket numbers"), why);
    }
    if (hasStore && !marks.isEmpty()) {
        PersistentStore restored(store->folder());
        StoreError error;
        if (!restored.open(&error)) return failed(QStringLiteral("the unsettled confirmations"), error.toString());
        if (!UnsettledConfirmations::keepMarks(restored.mainContext(), marks, &why)) {
            return failed(QStringLiteral("the unsettled confirmations"), why);
        }
    }

    // 4. The supplier list and the note files, then the sent-list files.
    for (qsizetype i = hasStore ? 1 : 0; i < placed.size(); ++i) {
        if (!putBack(placed[i])) return false;
    }

    if (!transaction.commit(&why)) {
        if (storeClosed) store->open();
        showPutBackFailure(why);
        return false;
    }
    Log::write(QStringLiteral("Restore: %1 members of %2 put back").arg(members.size()).arg(path));
    return true;
}

void BackupRestore::settleUnfinishedRestore() {
    QString archive;
    switch (RestoreTransaction::settle(restoreFolder(), &archive)) {
    case RestoreTransaction::Outcome::None:
        return;
    case RestoreTransaction::Outcome::Finished:
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The backup %1 was restored: your data and settings are the backup's.").arg(archive),
            QStringLiteral("Restore"), false);
        return;
    case RestoreTransaction::Outcome::Undone:
        Utilities::ShowMessage_title_isError(
            QStringLiteral("%1 did not finish: Orvanta was stopped during it. It was undone, and your data and "
                           "settings are as they were before it. Restore the backup again to bring its data back.")
                .arg(archive.isEmpty() ? QStringLiteral("The last restore")
                                       : QStringLiteral("The restore of the backup %1").arg(archive)),
            QStringLiteral("Restore"), true);
        return;
    }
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
