#pragma once
// The scan-sold window: the seller scans the ticket labels of sold units;
// each number is looked up on the ticket server ("RemoveSold") and listed;
// Commit deletes every listed ticket on the server, each deletion lowering
// the local balance of its shelf. Modeless; everything on the GUI thread,
// every server wait keeps the window drawn (Dispatch).
#include "mftickets/MFTicketModels.h"

#include <QList>
#include <QWidget>

class MFInventoryWindowClosed;
class QLineEdit;
class QPushButton;
class QTableView;
class ServerTicketTableModel;
class BusyPanel;

class MFScanSold : public QWidget {
    Q_OBJECT
public:
    explicit MFScanSold(QWidget* parent = nullptr);
    ~MFScanSold() override;

    void showWindowModeless();
    // Told MFScanClosed when the window closes (not owned).
    void setMfwindowcloseddelegate(MFInventoryWindowClosed* delegate) { m_delegate = delegate; }

    void cmdAddClicked();
    void cmdCommitClicked();
    void mnuRemoveRows();
    void cmdCloseClicked();

    void performSearch();
    void focusRow(const ServerMFTicket& ticket);
    void sortData(const QString& identifier, bool ascending);
    void controlStatus(bool busy);
    QString convertDateString(const QString& text) const;

    const QList<ServerMFTicket>& tickets() const { return mTickets; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The ticket field takes the focus; a code it keeps is selected.
    void keepScannedCodeSelected();

    QList<ServerMFTicket> mTickets;
    QString mDestDateFormat;
    MFInventoryWindowClosed* m_delegate = nullptr;

    QLineEdit* txtTicketNumber = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdCommit = nullptr;
    QPushButton* cmdClose = nullptr;
    QTableView* tbData = nullptr;
    BusyPanel* boxInprogress = nullptr;
    ServerTicketTableModel* m_model = nullptr;
};
