/*
 * Collects tickets by scanned number and, on confirmation, deletes them through the ticket server.
 * A scan goes from the field through eventFilter() and the Add button to performSearch(), which
 * appends what the server finds to mTickets; cmdCommitClicked() later hands that list to
 * TicketDeletion. The table model works on the same mTickets through a pointer, so a change to the
 * list is followed by a reload of the model. Both server operations run between
 * controlStatus(true) and controlStatus(false), which lock and release the controls.
 */
#include "mfwarehouse/MFScanSold.h"
#include "mfwarehouse/WarehouseButtons.h"

#include "app/Utilities.h"
#include "mfwarehouse/ServerTicketTableModel.h"
#include "mfwarehouse/TicketDeletion.h"
#include "platform/SteadyWindows.h"
#include "platform/BusyPanel.h"
#include "mfwarehouse/WarehouseColumns.h"
#include "mfwarehouse/WarehouseText.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/Dispatch.h"
#include "platform/ScannerBurstGuard.h"
#include "scanlist/MFInventoryWindowClosed.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Time, in milliseconds, that events are pumped after the busy panel is switched on and before the
// server is called, so the panel can be drawn first.
constexpr int kScanDrawPauseMs = 500;
}

// The window deletes itself once closed, so a pointer kept to it is invalid after that.
MFScanSold::MFScanSold(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MFScanSold"));
    setWindowTitle(tr("Scan Sold Tickets"));
    setAttribute(Qt::WA_DeleteOnClose);
    mDestDateFormat = WarehouseText::displayPattern(Utilities::isEUMetric(), false);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    txtTicketNumber = new QLineEdit(this);
    txtTicketNumber->setObjectName(QStringLiteral("txtTicketNumber"));
    // eventFilter() reads this property back and lets Return act as Add when it holds exactly this
    // text.
    txtTicketNumber->setProperty("identifier", QStringLiteral("scan_ticket_number"));
    txtTicketNumber->setPlaceholderText(tr("Scan a ticket number"));
    txtTicketNumber->installEventFilter(this);
    auto button = [this](const char* name, const QString& title) { return warehouseToolButton(this, name, title); };
    cmdAdd = button("cmdAdd", tr("Add"));
    cmdCommit = button("cmdCommit", tr("Commit"));
    cmdClose = button("cmdClose", tr("Close"));
    bar->addWidget(txtTicketNumber, 1);
    bar->addWidget(cmdAdd);
    bar->addWidget(cmdCommit);
    bar->addWidget(cmdClose);
    layout->addLayout(bar);

    // The model is given the address of mTickets, not a copy. Sorting comes back through onSort,
    // which has to be set before the first sort below.
    m_model = new ServerTicketTableModel(warehouseTicketColumns(), &mTickets, this);
    m_model->setDatePattern(mDestDateFormat);
    m_model->onSort = [this](const QString& id, bool ascending) { sortData(id, ascending); };
    tbData = new QTableView(this);
    tbData->setObjectName(QStringLiteral("tbData"));
    tbData->setModel(m_model);
    // mnuRemoveRows() asks for selected rows, which Qt reports when a row is selected across all
    // its columns; selecting by row ensures that.
    tbData->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbData->horizontalHeader()->setStretchLastSection(true);
    tbData->verticalHeader()->hide();
    tbData->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* remove = new QAction(tr("Remove Rows"), tbData);
    remove->setObjectName(QStringLiteral("mnuRemoveRows"));
    tbData->addAction(remove);
    layout->addWidget(tbData, 1);
    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);

    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAddClicked(); });
    connect(cmdCommit, &QPushButton::clicked, this, [this] { cmdCommitClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    connect(remove, &QAction::triggered, this, [this] { mnuRemoveRows(); });

    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    // Touches the panel, the buttons, the field and the table, so it has to come after all of them
    // are created.
    controlStatus(false);
    // The ticket-number column is the table's sort (the list is empty yet).
    tbData->setSortingEnabled(true);
    tbData->sortByColumn(0, Qt::AscendingOrder);
    cmdCommit->setEnabled(false);
    txtTicketNumber->setFocus();
    // A number begun while the window searches is dropped whole, never searched in part.
    new ScannerBurstGuard(this, [this] { return !txtTicketNumber->isEnabled(); }, this);
}

MFScanSold::~MFScanSold() = default;

void MFScanSold::showWindowModeless() {
    show();
    raise();
    activateWindow();
    txtTicketNumber->setFocus();
}

// Return with a number in the field is consumed here; with an empty or blank field it goes on to
// normal handling. Going through click() means a disabled Add button ignores the key.
bool MFScanSold::eventFilter(QObject* watched, QEvent* event) {
    // Return in the ticket field adds the scanned number at once.
    if (watched == txtTicketNumber && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            txtTicketNumber->property("identifier").toString() == QLatin1String("scan_ticket_number") &&
            !Utilities::TrimString(txtTicketNumber->text()).isEmpty()) {
            cmdAdd->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MFScanSold::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_delegate) {
        MFInventoryWindowClosed* delegate = m_delegate;
        // Cleared before the call, so a further close event, even one caused by the delegate
        // itself, does not report the closing twice.
        m_delegate = nullptr;
        delegate->MFScanClosed();
    }
}

void MFScanSold::cmdAddClicked() { performSearch(); }

void MFScanSold::cmdCloseClicked() { close(); }

QString MFScanSold::convertDateString(const QString& text) const {
    return WarehouseText::displayTime(text, mDestDateFormat);
}

// Looks a number up and appends all the tickets found. The field is emptied once the server has
// answered without an error status, found or not; after an error status or an exception the code
// stays, so it can be tried again.
void MFScanSold::performSearch() {
    const QString number = Utilities::TrimString(txtTicketNumber->text());
    if (number.isEmpty()) return;
    // A number already listed: its row, and no call. The code stays in the
    // field, selected, so the scanner's next code replaces it.
    for (const ServerMFTicket& t : mTickets) {
        // A ticket without a number compares as empty text and cannot match, because an empty
        // `number` has already returned above.
        if (t.ticket_number.value_or(QString()) == number) {
            focusRow(t);
            keepScannedCodeSelected();
            return;
        }
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Search tickets ..."));
        controlStatus(true);
        Dispatch::pumpFor(kScanDrawPauseMs);
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const std::optional<SearchTicketsResult> result =
            api.searchTickets_searchValue(QStringLiteral("RemoveSold"), number);
        // A non-empty status counts as an error, even if tickets came with it. A missing result
        // goes to the other branch and is reported as not found.
        if (result && !result->status.isEmpty()) {
            Utilities::ShowMessage_title_isError(result->status, QStringLiteral("Error"), true);
        } else {
            txtTicketNumber->clear();
            if (result && !result->tickets.isEmpty()) {
                // The old size is the index of the first ticket appended: with 3 listed and 2
                // found, row 3 is focused. New tickets go to the end, whatever the current sort.
                const qsizetype first = mTickets.size();
                // The times stay as the server wrote them: the table shows
                // them in the display form and sorts them by the instant.
                for (const ServerMFTicket& t : result->tickets) mTickets.append(t);
                m_model->reload();
                focusRow(mTickets[first]);
                Utilities::playSoundOK();
            } else {
                Utilities::ShowMessage_title_isError(QStringLiteral("Ticket #%1 Not Found!").arg(number),
                                                     QStringLiteral("Invalid"), true);
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Reached after success, error status and exception alike. It has to run before the focus is
    // returned, since a disabled field cannot take it.
    controlStatus(false);
    // A code the look-up left in the field (it failed) is selected, so the
    // next scan replaces it rather than joining it.
    keepScannedCodeSelected();
}

void MFScanSold::keepScannedCodeSelected() {
    // A click held from before this return wins no focus from the field.
    FocusKeeper::returnTo(txtTicketNumber);
    if (!txtTicketNumber->text().isEmpty()) txtTicketNumber->selectAll();
}

// Finds the row by ticket id and number together, because its position depends on the sort. The
// first match is selected and scrolled into view; without a match the selection stays as it is.
void MFScanSold::focusRow(const ServerMFTicket& ticket) {
    for (int i = 0; i < mTickets.size(); ++i) {
        const ServerMFTicket& t = mTickets[i];
        if (t.ticketid == ticket.ticketid && t.ticket_number == ticket.ticket_number) {
            tbData->selectRow(i);
            tbData->scrollTo(m_model->index(i, 0));
            return;
        }
    }
}

// Reorders mTickets itself, so table row n is mTickets[n]. focusRow() and mnuRemoveRows() depend
// on that.
void MFScanSold::sortData(const QString& identifier, bool ascending) {
    ServerTicketTableModel::sortRows(mTickets, identifier, ascending);
    m_model->reload();
}

// Takes the selected rows off the list without any call to the server.
void MFScanSold::mnuRemoveRows() {
    QList<int> rows;
    for (const QModelIndex& index : tbData->selectionModel()->selectedRows()) rows << index.row();
    // Highest row first, so a removal does not shift the rows still to go. For rows 1 and 3,
    // removing 1 first would move row 3 to 2 and the wrong ticket would be dropped.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        if (row < mTickets.size()) mTickets.removeAt(row);
    }
    m_model->reload();
    cmdCommit->setEnabled(!mTickets.isEmpty());
}

void MFScanSold::cmdCommitClicked() {
    if (mTickets.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter tickets to remove"), QStringLiteral("Invalid"),
                                             true);
        txtTicketNumber->setFocus();
        return;
    }
    // Any answer other than 1000 leaves both the list and the server untouched.
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to remove %1 tickets?").arg(mTickets.size()),
                                            QStringLiteral("Remove Ticket"), true) != 1000) {
        return;
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Remove tickets ..."));
        controlStatus(true);
        Dispatch::pumpFor(kScanDrawPauseMs);
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const TicketDeletion::Outcome outcome = TicketDeletion::run(
            mTickets, ShelfLocationUtils::mainContext(),
            [&api](const QString& number, const QString& sku) { return api.DeleteTicket_sku(number, sku); });
        // The tickets deleted leave the list, also when a later one failed.
        if (outcome.deleted > 0) {
            // The count is taken from the front of the list: with 10 tickets and 4 deleted, rows 0
            // to 3 go and 6 stay for another commit. The list must therefore keep its order from
            // the start of the run to this point, and the table is disabled meanwhile.
            mTickets.erase(mTickets.begin(), mTickets.begin() + outcome.deleted);
            m_model->reload();
        }
        // Comes after the erase, because the Commit button's state depends on what is left, and
        // before the message, so the controls are released while it shows. The call at the end
        // covers the exception path; repeating it changes nothing.
        controlStatus(false);
        if (!outcome.failure.isEmpty()) {
            Utilities::LogException_showMsg(ExceptionInfo{QStringLiteral("Remoe Ticket"), outcome.failure}, true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}

// Commit also needs a non-empty list, so call this after mTickets has changed. The field's
// disabled state is also what the ScannerBurstGuard checks to tell that a search is running.
void MFScanSold::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    cmdAdd->setEnabled(!busy);
    txtTicketNumber->setEnabled(!busy);
    cmdClose->setEnabled(!busy);
    tbData->setEnabled(!busy);
    cmdCommit->setEnabled(!busy && !mTickets.isEmpty());
}
