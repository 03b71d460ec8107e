/*
 * Runs a modal dialog that asks the ticket server to move a fixed set of tickets to one shelf and
 * then brings the local store in line. The constructor copies what it needs, so the caller's shelf
 * records are not touched later; cmdMoveClicked does the whole job in one pass. Its order matters:
 * settle the open follow-ups, ask the server, drop the guards, then change outbox records and
 * balances and save them together. controlStatus brackets the work, and each early return in that
 * pass after it has switched to busy switches back, leaving the dialog open for another try.
 */
#include "mfwarehouse/MFMoveTicket.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/BusyPanel.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketFollowUps.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Milliseconds during which events run before the work starts, so the busy panel gets drawn.
constexpr int kMoveDrawPauseMs = 500;
}

MFMoveTicket::MFMoveTicket(QList<ServerMFTicket> tickets, const std::vector<std::unique_ptr<ShelfLocation>>& locations,
                           QWidget* parent)
    : QDialog(parent), m_tickets(std::move(tickets)) {
    setObjectName(QStringLiteral("MFMoveTicket"));
    setModal(true);
    // Null entries are skipped here, so a position in m_codes need not match the position in the
    // caller's list. The combo box is filled from m_codes, and that is the pairing cmdMoveClicked
    // relies on.
    for (const auto& shelf : locations) {
        if (shelf) m_codes.append(shelf->code());
    }
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("New location:"), this));
    cboLocation = new QComboBox(this);
    cboLocation->setObjectName(QStringLiteral("cboLocation"));
    row->addWidget(cboLocation, 1);
    layout->addLayout(row);
    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdOK = new QPushButton(tr("Move"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdMoveClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    Modal::keepReturnOnDefaultButton(*this);

    cboLocation->clear();
    // Has to follow the creation of the panel, the buttons and the combo box, because
    // controlStatus uses their pointers unchecked.
    controlStatus(false);
    setWindowTitle(QStringLiteral("Move %1 Tickets").arg(m_tickets.size()));
    loadShelfList();
}

MFMoveTicket::~MFMoveTicket() = default;

void MFMoveTicket::loadShelfList() {
    // Every shelf, the tickets' own included; none chosen until the seller picks.
    cboLocation->addItems(m_codes);
    // With no shelves the index is -1, which cmdMoveClicked turns away with a message.
    cboLocation->setCurrentIndex(m_codes.isEmpty() ? -1 : 0);
}

void MFMoveTicket::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    cmdOK->setEnabled(!busy);
    cboLocation->setEnabled(!busy);
    cmdClose->setEnabled(!busy);
}

// Ends the dialog through done() rather than reject(), since reject() calls back into this method.
void MFMoveTicket::cmdCloseClicked() {
    m_action = 0;
    done(QDialog::Rejected);
}

void MFMoveTicket::reject() { cmdCloseClicked(); }

void MFMoveTicket::cmdMoveClicked() {
    const int chosen = cboLocation->currentIndex();
    // An index taken from the combo box is good for m_codes only because both hold the same codes
    // in the same order.
    if (chosen < 0 || chosen >= m_codes.size()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select the new location to move"),
                                             QStringLiteral("Invalid"), true);
        cboLocation->setFocus();
        return;
    }
    const QString target = m_codes[chosen];
    try {
        boxInprogress->setStatus(QStringLiteral("Moving ..."));
        controlStatus(true);
        Dispatch::pumpFor(kMoveDrawPauseMs);

        QList<MoveTicketModel> request;
        // One entry per ticket, all with the same target; a ticket without an id goes in with an
        // empty string.
        for (const ServerMFTicket& t : m_tickets) request.append(MoveTicketModel(t.ticketid.value_or(QString()), target));
        QList<TicketFollowUps::Guard> guards;
        // When this returns false nothing has been sent to the server. On success the guards it
        // filled in are kept until the server has answered.
        if (!TicketFollowUps::settleListed(ShelfLocationUtils::mainContext(), m_tickets, target, &guards)) {
            controlStatus(false);
            return;
        }
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const MoveTicketResults result = api.moveTickets(request);
        // An empty status means the server did the move; any text is the reason it did not, and is
        // shown to the seller below.
        if (!result.status.isEmpty()) {
            StoreContext* main = ShelfLocationUtils::mainContext();
            // The answer settles the move here: the guards go with it.
            TicketFollowUps::dropGuards(main, guards);
            // An answer lost on its way: the server may have moved them, so
            // their outbox records follow the move all the same (an upload
            // sent again then never moves them back); the seller is told.
            // A refusal moved nothing: the records stay as they are.
            if (result.outcomeUnknown) {
                for (const ServerMFTicket& t : m_tickets) {
                    TicketFollowUps::settleMove(main, t.ticket_number.value_or(QString()),
                                                t.ticketid.value_or(QString()), target);
                }
            }
            {
                StoreError error;
                // Saves only when dropping the guards or settling the moves left something
                // unsaved. The balances are not touched on this path.
                if (main && main->hasChanges() && !main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
                    Utilities::LogError_showMsg(error.description, true);
                }
            }
            controlStatus(false);
            Utilities::ShowMessage_title_isError(result.status, QStringLiteral("Error"), true);
            return;
        }

        // The balances follow the tickets; the counters stay.
        StoreContext* main = ShelfLocationUtils::mainContext();
        // Can be null when the local store has no shelf with this code; the former shelves are
        // still counted down then.
        ShelfLocation* to = ShelfLocationUtils::getShelfLocationByCode_context(target, main);
        TicketFollowUps::dropGuards(main, guards);
        // Read after dropGuards, so that changes made there are saved even if no ticket in the
        // loop adds any.
        bool changed = main && main->hasChanges();
        for (const ServerMFTicket& t : m_tickets) {
            // The number's outbox record follows the ticket in the same save.
            TicketFollowUps::settleMove(main, t.ticket_number.value_or(QString()), t.ticketid.value_or(QString()),
                                        target);
            if (main && main->hasChanges()) changed = true;
            if (to) {
                to->setBalance(to->balance() + 1);
                to->setCountingchanged(true);
                changed = true;
            }
            // Three tickets leaving shelf A with balance 2 for shelf B with balance 5 take B to 8
            // and A to 1, 0 and 0. If both lookups give the same record, the step up and the step
            // down cancel out.
            if (ShelfLocation* from =
                    ShelfLocationUtils::getShelfLocationByCode_context(t.locationid.value_or(QString()), main)) {
                from->setBalance(std::max<qint64>(0, from->balance() - 1));
                from->setCountingchanged(true);
                changed = true;
            }
        }
        // One save covers all tickets. If it fails the error is shown, but the move still counts
        // as done because the server has already carried it out.
        if (changed && main) {
            StoreError error;
            if (!main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
                Utilities::LogError_showMsg(error.description, true);
            }
        }
        controlStatus(false);
        Utilities::ShowMessage_title_isError(QStringLiteral("Tickets moved successfully!"),
                                             QStringLiteral("Import Ticket"), false);
        // Set before done(), so a caller reading action() once the dialog has ended sees the move.
        m_action = 1;
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Frees the controls after an exception, so the seller can try again or close.
    controlStatus(false);
}
