/*
 * Handles the controls for backing data up and restoring it. A backup goes to a local archive or
 * to Google Drive, by the chosen destination; a restore checks the path, asks for confirmation and
 * then replaces the data. The work itself is done by callables held in the shared BackupService,
 * each tested before its call because it may be unset. A restore also sets the shared restore-mode
 * flag before the service runs and clears it again unless the restore succeeds.
 */
#include "preferences/BackupPane.h"

#include "app/AppState.h"
#include "app/Utilities.h"
#include "platform/Alerts.h"
#include "platform/FileDialogs.h"
#include "preferences/BackupService.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace {

const QString kArchiveFilter = QStringLiteral("Orvanta backup (*.orvanta)");

// The address of a path the seller chose or typed; empty for a path that
// names no place on this computer (a relative one).
QUrl archiveAddress(const QString& text) {
    if (!QDir::isAbsolutePath(text)) return QUrl();
    // cleanPath folds "." and ".." segments, so /home/a/../b becomes /home/b. Whether the file
    // exists is not checked here.
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(text));
    return url.isValid() ? url : QUrl();
}

}  // namespace

// The widgets are handed in already built and must outlive their use here: the handlers call them
// without a null check.
BackupPane::BackupPane(QComboBox* destination, QLineEdit* backupFileName, QPushButton* selectBackupFile,
                       QLineEdit* restoreFileName, QObject* parent)
    : QObject(parent),
      cboBackupDestination(destination),
      txtBackupFileName(backupFileName),
      cmdSelectBackupFile(selectBackupFile),
      lblRestoreFileName(restoreFileName) {}

void BackupPane::cboBackupDestinationChanged() {
    // The field holds a full path for a local backup but a plain name for Google Drive, so the old
    // text must not carry over to the other destination.
    txtBackupFileName->clear();
    txtBackupFileName->setEnabled(true);
    const bool local = cboBackupDestination->currentIndex() == kLocal;
    cmdSelectBackupFile->setVisible(local);
    // A local path comes from the save dialog only; a Google Drive name is typed.
    txtBackupFileName->setReadOnly(local);
    txtBackupFileName->update();
}

void BackupPane::SelectBackupFile() {
    const QString path = FileDialogs::saveFile(txtBackupFileName->window(), tr("Back Up Orvanta Data"), QString(),
                                               QString(), kArchiveFilter, QStringLiteral("orvanta"));
    // A cancelled dialog gives an empty path, and the earlier choice stays.
    if (path.isEmpty()) return;
    txtBackupFileName->setText(path);
}

void BackupPane::doBackUpClick() {
    try {
        switch (cboBackupDestination->currentIndex()) {
        case kLocal:
            doBackupLocal();
            break;
        case kGoogleDrive:
            backupGoogleDrive();
            break;
        // With nothing selected the index is -1, and the click does nothing.
        default:
            break;
        }
    } catch (const std::exception& e) {
        // Standard exceptions from either kind of backup end here, logged and shown, instead of
        // passing on to the caller.
        Utilities::LogException_showMsg(e, true);
    }
}

void BackupPane::doBackupLocal() {
    const QString text = txtBackupFileName->text();
    if (text.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select backup file name"), QStringLiteral("Backup"),
                                             true);
        return;
    }
    const QUrl archive = archiveAddress(text);
    // Edits are stored before the archive is written, and a false result ends the backup without a
    // further message. A path with no usable address skips this step and goes straight to the
    // failure message below.
    if (!archive.isEmpty() && storeWindowEdits && !storeWindowEdits()) return;
    BackupService& service = BackupService::shared();
    // An unusable path, an unset callable and a false result all count as a failed backup.
    const bool written = !archive.isEmpty() && service.backupLocal && service.backupLocal(archive);
    if (written) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Data was backup to %1 successfully !").arg(text),
                                             QStringLiteral("Backup"), false);
    } else {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot backup data"), QStringLiteral("Backup"), true);
    }
}

void BackupPane::backupGoogleDrive() {
    const QString name = txtBackupFileName->text();
    if (name.isEmpty()) {
        txtBackupFileName->setFocus();
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter backup file name"), QStringLiteral("Backup"),
                                             true);
        return;
    }
    // The name is not a local path, so it is passed on as typed, without archiveAddress; the edits
    // are stored first here too.
    if (storeWindowEdits && !storeWindowEdits()) return;
    if (BackupService::shared().backupGoogleDrive) BackupService::shared().backupGoogleDrive(name);
}

void BackupPane::cmdSelectRestoreFile() {
    const QString path =
        FileDialogs::openFile(lblRestoreFileName->window(), tr("Restore Orvanta Data"), QString(), kArchiveFilter);
    if (!path.isEmpty()) lblRestoreFileName->setText(path);
}

void BackupPane::cmdRestoreFileClick() {
    const QString text = lblRestoreFileName->text();
    if (text.isEmpty()) {
        lblRestoreFileName->setFocus();
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select file you want to restore"),
                                             QStringLiteral("Restore"), true);
        return;
    }
    const QUrl archive = archiveAddress(text);
    if (archive.isEmpty()) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("Cannot read the file. Please check your file name if it contains invalid characters ?"),
            QStringLiteral("Restore"), true);
        return;
    }

    // Asked before the flag is set, so a refusal leaves everything as it was.
    if (!confirmRestore(text)) return;

    BackupService& service = BackupService::shared();
    // Background jobs pause and a quit leaves the store alone while the files change.
    AppState::shared().setIsInRestoreMode(true);
    try {
        // An unset callable is treated like a failed restore and falls through to the reset below.
        if (service.restore && service.restore(archive)) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("Data were restore successfully!\nOrvanta needs to close to take effect.\n\nPlease "
                               "click OK to close Orvanta now"),
                QStringLiteral("Restore"), false);
            // The flag stays set: the quit must not save the old store or settings over the restored ones.
            if (service.terminate) service.terminate();
            return;
        }
    } catch (...) {
        // The flag has to be cleared before the exception goes on to the caller, or the program
        // would stay in restore mode after a restore that failed.
        AppState::shared().setIsInRestoreMode(false);
        throw;
    }
    AppState::shared().setIsInRestoreMode(false);
    Utilities::ShowMessage_title_isError(QStringLiteral("Cannot restore data"), QStringLiteral("Restore"), true);
}

// Names the archive as the user entered it and returns true only for YES.
bool BackupPane::confirmRestore(const QString& archivePath) const {
    AlertRequest question;
    question.windowTitle = QStringLiteral("Restore");
    question.message = QStringLiteral("Restore the backup %1?").arg(archivePath);
    question.informative = QStringLiteral(
        "The current data will be replaced: every row of the scan list, every setting and every supplier become the "
        "backup's, and what you have now cannot be brought back. Orvanta closes after the restore.");
    question.warning = true;
    question.buttons = {QStringLiteral("YES"), QStringLiteral("NO")};
    // YES is recognised by its place, as the first button of the list above, so the order of the
    // two must not change. Any other answer means no.
    return Alerts::run(question) == kAlertFirstButton;
}
