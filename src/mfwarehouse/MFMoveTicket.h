#pragma once
// The move-tickets dialog: moves the inventory map's selected tickets to
// another shelf on the ticket server in one request, then moves the local
// shelf balances with them (one up on the target, one down on each former
// shelf, not below 0, both marked for the counter upload). The shelves'
// ticket counters never move: a counter is the last number issued there.
// Modal; `action` is 1 once tickets were moved.
#include "mftickets/MFTicketModels.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <vector>

class QComboBox;
class QPushButton;
class BusyPanel;

class MFMoveTicket : public QDialog {
    Q_OBJECT
public:
    // `locations` are the shelves offered (copied; records of no store).
    MFMoveTicket(QList<ServerMFTicket> tickets, const std::vector<std::unique_ptr<ShelfLocation>>& locations,
                 QWidget* parent = nullptr);
    ~MFMoveTicket() override;

    int action() const { return m_action; }

    void cmdMoveClicked();
    void cmdCloseClicked();
    void loadShelfList();
    void controlStatus(bool busy);

    // Title bar close: Close.
    void reject() override;

private:
    QList<ServerMFTicket> m_tickets;
    QStringList m_codes;  // the offered shelves' codes, in order
    int m_action = 0;

    QComboBox* cboLocation = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;
    BusyPanel* boxInprogress = nullptr;
};
