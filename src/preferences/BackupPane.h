#pragma once
#include <QObject>
#include <QPointer>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The backup pane of the preferences window: backs the data up to a local
// archive or to Google Drive, and restores a local archive, through the
// backup subsystem (BackupService). The window's controller owns the
// controls and forwards its named actions here. GUI thread.
class BackupPane : public QObject {
    Q_OBJECT
public:
    // Destinations of cboBackupDestination.
    static constexpr int kLocal = 0;
    static constexpr int kGoogleDrive = 1;

    BackupPane(QComboBox* destination, QLineEdit* backupFileName, QPushButton* selectBackupFile,
               QLineEdit* restoreFileName, QObject* parent = nullptr);

    // Empties the name field and adapts it to the destination: a chosen path
    // (not editable) with its Choose button for the local archive, a typed
    // name for Google Drive.
    void cboBackupDestinationChanged();
    // The save panel of the local archive.
    void SelectBackupFile();
    // Backs up to the selected destination; any other selection does nothing.
    void doBackUpClick();
    void doBackupLocal();
    void backupGoogleDrive();
    // The open panel of the archive to restore.
    void cmdSelectRestoreFile();
    // Restores the chosen archive in restore mode; success ends the
    // application, any other way out clears the restore flag again.
    void cmdRestoreFileClick();

    // Runs before every backup (local or Google Drive) once the archive's
    // name is given: the window stores its edits, so the archive holds what
    // it shows. False stops the backup (the reason was shown).
    std::function<bool()> storeWindowEdits;

private:
    // Asks whether the archive may replace every row, setting and supplier.
    bool confirmRestore(const QString& archivePath) const;

    QPointer<QComboBox> cboBackupDestination;
    QPointer<QLineEdit> txtBackupFileName;
    QPointer<QPushButton> cmdSelectBackupFile;
    QPointer<QLineEdit> lblRestoreFileName;
};
