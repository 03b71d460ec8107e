#pragma once
// The ticket import dialog: loads the tickets of a tab-separated text file
// (TicketImportFile) straight into the ticket server, in groups of 50, with
// or without leave to overwrite the tickets the server holds already. The
// local store is not changed. Modal; `action` is 1 once an import ran to
// its end, 0 when the dialog was closed.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class BusyPanel;

class MFImportTickets : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGroupSize = 50;

    explicit MFImportTickets(QWidget* parent = nullptr);
    ~MFImportTickets() override;

    int action() const { return m_action; }

    void cmdSelectFileClicked();
    void cmdImportLicked();
    void cmdCloseClicked();
    void controlStatus(bool busy);

    // Title bar close: Close.
    void reject() override;

    // The closing note of an import where every ticket was taken.
    static QString successText();

private:
    int m_action = 0;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdSelectFile = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdClose = nullptr;
    BusyPanel* boxInprogress = nullptr;
};
