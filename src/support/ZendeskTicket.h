#pragma once
#include "support/ZendeskResponse.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class ProgressSpinner;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The support-ticket window: the seller's name and e-mail address, a
// description, up to two files and, when ticked, a backup of the data made
// for support (no secret in it) are sent to the maker's help desk
// (HelpDeskClient): the files are uploaded first, then the ticket is created
// with their tokens. A created ticket is confirmed in ZenDeskTicketSuccess,
// after which this window closes; after a refusal or a failure it stays open
// with everything entered.
//
// A new window per opening, run modally:
//
//   ZendeskTicket ticket(parent);
//   ticket.addFile(spreadsheetPath);   // optional, before it loads
//   ticket.runModal();
//
// The help-desk calls run on a worker while the window waits (G1); while it
// is busy its four buttons are disabled.
class ZendeskTicket : public QDialog {
    Q_OBJECT
public:
    explicit ZendeskTicket(QWidget* parent = nullptr);

    // A file the caller presets in the first file field.
    void addFile(const QString& path);
    QString defaultFile1;

    // Fills the window (windowDidLoad) and runs it modally (Modal); returns once it has closed.
    int runModal();

    void windowDidLoad();
    // The help link and the hidden busy box.
    void STAWatchVideo();
    void controlStatus(bool busy);
    // The form's checks, in order; the first that fails shows its message.
    bool isValid();
    static bool isValidEmail(const QString& text);
    static bool isValidFileAtPath(const QString& path);
    // A new support backup in the temporary folder; its path, or empty when
    // none could be made (shown).
    QString getOrvantaData();
    ZendeskResponse uploadOrvantaFile(const QString& path);
    ZendeskResponse createTicket(const QStringList& tokens);
    static void deleteFile(const QString& path);
    // Stores the name and e-mail fields as typed.
    void saveSetting();

    void cmdSubmitClicked();
    void cmdCancelClick();
    void clickFile1();
    void clickFile2();

protected:
    void reject() override;

private:
    // Keeps the window drawn for `ms` before a long step.
    void drawPause(int ms);
    bool uploadInto(const QString& path, QStringList& tokens);
    void chooseFile(QLineEdit* field);
    void focus(QWidget* field);

    QLabel* lblVisitHelp = nullptr;
    QLineEdit* txtYourName = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPlainTextEdit* txtContent = nullptr;
    QLineEdit* txtFile1 = nullptr;
    QLineEdit* txtFile2 = nullptr;
    QCheckBox* chkConfirm = nullptr;
    QPushButton* cmdSelect1 = nullptr;
    QPushButton* cmdSelect2 = nullptr;
    QPushButton* cmdSubmit = nullptr;
    QPushButton* cmdCancel = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QFrame* boxInprogress = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    bool m_busy = false;
};
