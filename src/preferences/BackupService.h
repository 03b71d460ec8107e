#pragma once
#include <QString>
#include <QUrl>

#include <functional>

// What the backup pane of the preferences window asks of the backup
// subsystem, which builds on this one: that subsystem fills these at start-up
// and makes the pane's command (PreferencesCommands::kBackup) available.
// Every function runs on the GUI thread.
struct BackupService {
    // Writes a backup archive at `archive` (a file address); true when it was written.
    std::function<bool(const QUrl& archive)> backupLocal;
    // Writes an archive of that name and uploads it to Google Drive; reports
    // its own outcome, also after it has returned.
    std::function<void(const QString& name)> backupGoogleDrive;
    // Puts the archive at `archive` back; true when every member is in place.
    std::function<bool(const QUrl& archive)> restore;
    // Ends the application after a successful restore, with the restore flag set.
    std::function<void()> terminate;

    bool isInstalled() const { return backupLocal && backupGoogleDrive && restore && terminate; }

    static BackupService& shared();
};
