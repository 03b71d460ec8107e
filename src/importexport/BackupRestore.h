#pragma once
#include <QString>
#include <QUrl>


// The backup of the seller's data to one archive, locally or on Google
// Drive, and its restore. Class-level; every operation runs on the GUI thread
// and blocks it until it ends (the Drive upload goes on afterwards).
//
// The archive is a zip file with its members at the root, in this order
// (BackupMembers):
//   1. "OSXCoreDataObjC.storedata": a consistent snapshot of the store;
//   2. each sent-list file of the data folder, in name order;
//   3. "supplier.txt" and 4.-9. "Note1.txt" to "Note6.txt" of the product
//      folder, each when it exists;
//   10. "Orvanta.conf": the settings.
// A backup for a support ticket holds no secret: its settings leave out every
// key the settings registry marks secret, its store snapshot has every token
// column of the Amazon rows emptied, and the sent-list files older than 15
// days are left out. Keyring items are never archived.
//
// A restore checks the whole archive and proves the store and settings it
// holds before anything is replaced, and puts every file back or none
// (RestoreTransaction), also across a kill: what it replaces is kept and
// journaled first, and the next start finishes or undoes it. The caller holds the application in restore mode
// around it, and ends the application after a success.
class BackupRestore {
public:
    BackupRestore() = delete;

    // The work folder: the product folder's "Temp" (Drive archives, and the
    // scratch folders of a backup or restore).
    static QString workFolder();

    // Writes the archive at the location's path (a temporary file, renamed
    // into place once complete). True when the archive was written. Shows
    // nothing: callers report the outcome.
    static bool doBackup_forSupport(const QUrl& archive, bool forSupport);
    // Writes "<name>.orvanta" in the work folder and uploads it to Google
    // Drive. Failures before the upload are shown here; the upload reports
    // its own outcome once it ends.
    static void doBackup2GoogleDrive(const QString& fileName);
    // Puts the archive back. True when every member it holds is in place;
    // false with everything as it was (the caller shows the failure).
    static bool doRestore(const QUrl& archive);
    // Replaces the settings with those of a settings file (the archive's
    // member) and writes them to disk; answers the result of that write. A
    // file that cannot be read changes nothing and answers false.
    static bool restoreSettings(const QUrl& settingsFile);

    // Registers the backup with the preferences window (its backup pane) and
    // makes the pane's command available; uninstall() takes both back.
    static void install();
    static void uninstall();

    // The folder a restore works in (its members, the files it replaces kept
    // aside, its journal); inside the work folder.
    static QString restoreFolder();
    // At start-up, before the store or the settings are read: the last
    // restore is settled and the seller told how it ended. One whose every
    // member was in place is finished (the normal end of a restore, which the
    // program's quit follows); one cut short (the program killed or the power
    // lost during it) is undone from what it kept. Nothing happens when no
    // restore ran since the last start.
    static void settleUnfinishedRestore();

    // Tests: putting back the n-th member of the next restores fails (store
    // 1, settings 2, then supplier, notes and sent-list files); 0: none.
    static void failPutBackForTests(int nth);
};
