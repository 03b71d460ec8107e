/*
 * Shows the server's tickets in a table and lets the seller search, filter, sort, delete, reprint,
 * move, import, export and purge them. A search fills mTickets with the full answer; m_index
 * filters over that list, and filteredData holds the rows that the table model reads by pointer. A
 * change of mTickets therefore needs m_index.reset(), and a change of filteredData needs
 * m_model->reload(). Searches, deletions and the purge itself run on the calling thread between
 * controlStatus(true) and controlStatus(false), with a pause first so that the busy state can be
 * drawn.
 */
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/WarehouseButtons.h"

#include "app/Utilities.h"
#include "app/UtilitiesFiles.h"
#include "app/store/StoreEntities.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/MFMoveTicket.h"
#include "mfwarehouse/ServerTicketTableModel.h"
#include "mfwarehouse/TicketDeletion.h"
#include "platform/BusyPanel.h"
#include "mfwarehouse/WarehouseColumns.h"
#include "mfwarehouse/WarehouseText.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/ScannerBurstGuard.h"
#include "scanlist/MFInventoryWindowClosed.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QFileInfo>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMapDrawPauseMs = 500;
constexpr int kMapShortPauseMs = 200;
}  // namespace

MFInventoryMap::MFInventoryMap(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MFInventoryMap"));
    setWindowTitle(tr("Inventory Map"));
    // Closing destroys the window, so work put off until later has to check that it still exists,
    // as the shelf loading below does with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // One pattern serves the table and the export, and it must be set before the model is given it
    // below.
    mDestDateFormat = WarehouseText::displayPattern(Utilities::isEUMetric(), true);

    auto button = [this](const char* name, const QString& title) { return warehouseToolButton(this, name, title); };
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    cboSearchBy = new QComboBox(this);
    cboSearchBy->setObjectName(QStringLiteral("cboSearchBy"));
    // Each item's text is sent as the server's search field.
    cboSearchBy->addItems({QStringLiteral("SKU"), QStringLiteral("Ticket"), QStringLiteral("ASIN"),
                           QStringLiteral("Title"), QStringLiteral("Location")});
    lblSearchValue = new QLabel(this);
    lblSearchValue->setObjectName(QStringLiteral("lblSearchValue"));
    txtSearchValue = new QLineEdit(this);
    txtSearchValue->setObjectName(QStringLiteral("txtSearchValue"));
    txtSearchValue->setProperty("identifier", QStringLiteral("searchvalue"));
    cboLocation = new QComboBox(this);
    cboLocation->setObjectName(QStringLiteral("cboLocation"));
    cmdSearch = button("cmdSearch", tr("Search"));
    cmdImport = button("cmdImport", tr("Import"));
    cmdExport = button("cmdExport", tr("Export"));
    cmdPurge = button("cmdPurge", tr("Purge"));
    cmdClose = button("cmdClose", tr("Close"));
    searchRow->addWidget(cboSearchBy);
    searchRow->addWidget(lblSearchValue);
    searchRow->addWidget(txtSearchValue, 1);
    searchRow->addWidget(cboLocation, 1);
    searchRow->addWidget(cmdSearch);
    searchRow->addWidget(cmdImport);
    searchRow->addWidget(cmdExport);
    searchRow->addWidget(cmdPurge);
    searchRow->addWidget(cmdClose);
    layout->addLayout(searchRow);

    auto* filterRow = new QHBoxLayout;
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Filter"));
    txtSearch->setClearButtonEnabled(true);
    cmdDelete = button("cmdDelete", tr("Delete"));
    cmdPrint = button("cmdPrint", tr("Reprint"));
    cmdMove = button("cmdMove", tr("Move"));
    lblNumberOfTickets = new QLabel(this);
    lblNumberOfTickets->setObjectName(QStringLiteral("lblNumberOfTickets"));
    filterRow->addWidget(txtSearch, 1);
    filterRow->addWidget(cmdDelete);
    filterRow->addWidget(cmdPrint);
    filterRow->addWidget(cmdMove);
    filterRow->addWidget(lblNumberOfTickets);
    layout->addLayout(filterRow);

    m_model = new ServerTicketTableModel(warehouseTicketColumns(), &filteredData, this);
    m_model->setDatePattern(mDestDateFormat);
    // The header's choice is kept in m_sortKey and m_sortAscending, so the next search comes up in
    // the same order.
    m_model->onSort = [this](const QString& id, bool ascending) {
        m_sortKey = id;
        m_sortAscending = ascending;
        sortData();
    };
    tbTickets = new QTableView(this);
    tbTickets->setObjectName(QStringLiteral("tbTickets"));
    tbTickets->setModel(m_model);
    tbTickets->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbTickets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbTickets->horizontalHeader()->setStretchLastSection(true);
    tbTickets->verticalHeader()->hide();
    layout->addWidget(tbTickets, 1);
    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);

    connect(cboSearchBy, &QComboBox::currentTextChanged, this, [this] { cboSearchByChanged(); });
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchFieldChanged(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearchClicked(); });
    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImportClicked(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExportclicked(); });
    connect(cmdPurge, &QPushButton::clicked, this, [this] { cmdPurgeClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDeleteClicked(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClicked(); });
    connect(cmdMove, &QPushButton::clicked, this, [this] { cmdMoveClicked(); });
    txtSearchValue->installEventFilter(this);
    // A value scanned while the window searches is dropped whole, never searched in part.
    new ScannerBurstGuard(this, [this] { return !cmdSearch->isEnabled(); }, this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    cboSearchBy->setCurrentIndex(0);
    // addItems() already selected the first entry, before the signal was connected, and setting
    // index 0 again emits nothing. The label and the visible field therefore have to be set by
    // hand once.
    controlSearchMode(cboSearchBy->currentText());
    controlStatus(false);
    asignControls();
    // Sorted by SKU.
    tbTickets->setSortingEnabled(true);
    // Columns count from 0, so this is the third one. It comes after onSort is set, so that the
    // first sort can already record its key.
    tbTickets->sortByColumn(2, Qt::AscendingOrder);
    lblNumberOfTickets->setText(QStringLiteral("Tickets:"));
    // The shelves come from the server 2 s after opening.
    cboLocation->clear();
    QPointer<MFInventoryMap> self(this);
    // The timer can fire after the window was closed and deleted; the QPointer is then null and
    // the load is skipped.
    Dispatch::after(std::chrono::milliseconds(2000), [self] {
        Dispatch::asyncMain([self] {
            if (self) self->loadShelfList();
        });
    });
}

MFInventoryMap::~MFInventoryMap() = default;

void MFInventoryMap::showWindowModeless() {
    show();
    raise();
    activateWindow();
}

// The delegate is told once, and only after the close was accepted. m_delegate is emptied before
// the call, so a call back into this window cannot inform it a second time.
void MFInventoryMap::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_delegate) {
        MFInventoryWindowClosed* delegate = m_delegate;
        m_delegate = nullptr;
        delegate->InventoryMapClosed();
    }
}

bool MFInventoryMap::eventFilter(QObject* watched, QEvent* event) {
    // Return in the search value searches.
    if (watched == txtSearchValue && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad's Enter count. A blank value is passed on, so
        // listing all tickets takes the Search button itself.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            txtSearchValue->property("identifier").toString() == QLatin1String("searchvalue") &&
            !Utilities::TrimString(txtSearchValue->text()).isEmpty()) {
            // click() does nothing on a disabled button, so Return during a search starts no
            // second one; the key is used up either way.
            cmdSearch->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MFInventoryMap::asignControls() {
    // The layout places the buttons after the search value, the shelf
    // pop-up in the value's place (only one of the two is shown).
}

// The combo box entry is Location, and the comparison ignores case. performSearch() later looks at
// which field is hidden here to know where the value comes from.
void MFInventoryMap::controlSearchMode(const QString& searchBy) {
    lblSearchValue->setText(QStringLiteral("%1:").arg(searchBy));
    const bool byShelf = searchBy.compare(QLatin1String("location"), Qt::CaseInsensitive) == 0;
    cboLocation->setVisible(byShelf);
    txtSearchValue->setVisible(!byShelf);
}

void MFInventoryMap::cboSearchByChanged() { controlSearchMode(cboSearchBy->currentText()); }

// A plain switch, not a counter: calling it twice with false does no harm, which the early calls
// before a message rely on. Disabling cmdSearch also makes the scanner guard drop input.
void MFInventoryMap::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    for (QWidget* w : {static_cast<QWidget*>(cmdSearch), static_cast<QWidget*>(cboSearchBy),
                       static_cast<QWidget*>(cmdImport), static_cast<QWidget*>(cmdExport),
                       static_cast<QWidget*>(cmdPurge), static_cast<QWidget*>(cmdClose),
                       static_cast<QWidget*>(tbTickets)}) {
        w->setEnabled(!busy);
    }
}

// Fills the location box and `locations` in the same order, since performSearch() uses the box's
// index to look up the shelf. The box is emptied before the server is asked; if that fails, its
// index is -1 and a search by location asks for a choice.
void MFInventoryMap::loadShelfList() {
    try {
        Dispatch::pumpFor(kMapShortPauseMs);
        cboLocation->clear();
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        GetShelfLocationResult result = api.getShelfLocations();
        if (!result.error.isEmpty()) {
            Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Shelf Location"), false);
            return;
        }
        locations = std::move(result.locations);
        for (const auto& shelf : locations) cboLocation->addItem(shelf->code());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

QString MFInventoryMap::convertDateString(const QString& text) const {
    return WarehouseText::displayTime(text, mDestDateFormat);
}

// ---------------------------------------------------------------- search, filter, sort

void MFInventoryMap::cmdSearchClicked() { performSearch(true); }

// Replaces the table with the server's answer for the chosen field. `ask` is false for the refresh
// after a move or an import, where the seller should not have to confirm listing all tickets once
// more.
void MFInventoryMap::performSearch(bool ask) {
    const QString field = cboSearchBy->currentText();
    QString value;
    // isHidden() tells what controlSearchMode() chose, even while the window itself is not shown;
    // isVisible() would be false then as well.
    if (txtSearchValue->isHidden()) {
        const int chosen = cboLocation->currentIndex();
        if (chosen < 0 || chosen >= int(locations.size())) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please select a location to search"),
                                                 QStringLiteral("Invalid"), true);
            cboLocation->setFocus();
            return;
        }
        value = locations[size_t(chosen)]->code();
    } else {
        value = Utilities::TrimString(txtSearchValue->text());
        // An empty value lists every ticket, so it is confirmed first. Only the answer 1000 goes
        // on.
        if (ask && value.isEmpty() &&
            Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to list all tickets?"),
                                                QStringLiteral("Search MF Tickets"), true) != 1000) {
            return;
        }
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Search tickets ..."));
        controlStatus(true);
        Dispatch::pumpFor(kMapDrawPauseMs);
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const std::optional<SearchTicketsResult> result = api.searchTickets_searchValue(field, value);
        // No result at all is taken as an empty answer: the table is cleared without a message. On
        // a status text the old rows stay.
        if (result && !result->status.isEmpty()) {
            controlStatus(false);
            Utilities::ShowMessage_title_isError(result->status, QStringLiteral("Error"), true);
        } else {
            {
                const QSignalBlocker quiet(txtSearch);
                txtSearch->clear();
            }
            mTickets.clear();
            if (result) {
                // The times stay as the server wrote them: the table shows
                // them in the display form and sorts them by the instant.
                for (const ServerMFTicket& t : result->tickets) mTickets.append(t);
            }
            // The filter was emptied above, so all the tickets are shown, in the sort order last
            // chosen. The index is rebuilt from the same list, because a later filter uses its
            // positions in mTickets.
            m_index.reset(mTickets);
            filteredData = mTickets;
            sortData();
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}

void MFInventoryMap::searchFieldChanged() { filterTableData(txtSearch->text()); }

void MFInventoryMap::filterTableData(const QString& text) {
    const QList<int> kept = m_index.filter(text);
    filteredData.clear();
    filteredData.reserve(kept.size());
    // An index older than mTickets would pick wrong rows here or reach past the end.
    for (const int i : kept) filteredData.append(mTickets[i]);
    m_model->reload();
    showRowCount();
}

// Orders filteredData in place; mTickets keeps the server's order, as m_index counts on its
// positions.
void MFInventoryMap::sortData() {
    ServerTicketTableModel::sortRows(filteredData, m_sortKey, m_sortAscending);
    m_model->reload();
    showRowCount();
}

void MFInventoryMap::showRowCount() {
    lblNumberOfTickets->setText(QStringLiteral("Tickets: %1").arg(filteredData.size()));
}

// Gives copies in table order, so callers can go on using them after the lists change.
// selectedRows() answers in no set order, hence the sort: rows picked as 7, 2, 5 come back as 2,
// 5, 7.
QList<ServerMFTicket> MFInventoryMap::selectedTickets() const {
    QList<int> rows;
    for (const QModelIndex& index : tbTickets->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<ServerMFTicket> selected;
    for (const int row : rows) {
        if (row < filteredData.size()) selected.append(filteredData[row]);
    }
    return selected;
}

// ---------------------------------------------------------------- actions on the selection

void MFInventoryMap::cmdDeleteClicked() {
    const QList<ServerMFTicket> selected = selectedTickets();
    if (selected.isEmpty()) return;
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to delete %1 tickets?").arg(selected.size()),
                                            QStringLiteral("Delete Ticket"), true) != 1000) {
        return;
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Delete tickets ..."));
        controlStatus(true);
        Dispatch::pumpFor(kMapDrawPauseMs);
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const TicketDeletion::Outcome outcome = TicketDeletion::run(
            selected, ShelfLocationUtils::mainContext(),
            [&api](const QString& number, const QString& sku) { return api.DeleteTicket_sku(number, sku); });
        // The tickets deleted leave the table, also when a later one failed.
        if (outcome.deleted > 0) {
            // Counts on the deletions following the order of `selected`: the first outcome.deleted
            // entries are the ones gone. With 5 selected and the third failing, deleted is 2, and
            // selected[0] and selected[1] leave the table.
            for (int i = 0; i < outcome.deleted; ++i) {
                const ServerMFTicket& gone = selected[i];
                // Both the id and the number must agree. Each may be missing, and two missing
                // values compare equal, so one alone could remove other tickets.
                mTickets.removeIf([&](const ServerMFTicket& t) {
                    return t.ticketid == gone.ticketid && t.ticket_number == gone.ticket_number;
                });
            }
            m_index.reset(mTickets);
            // The seller's filter text is applied again, so the remaining rows and the count match
            // what was shown.
            filterTableData(txtSearch->text());
            tbTickets->clearSelection();
        }
        controlStatus(false);
        if (!outcome.failure.isEmpty()) {
            Utilities::LogException_showMsg(ExceptionInfo{QStringLiteral("Delete Ticket"), outcome.failure}, true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}

void MFInventoryMap::cmdPrintClicked() {
    const QList<ServerMFTicket> selected = selectedTickets();
    if (selected.isEmpty()) return;
    try {
        // No preview; the ticket-label settings choose the size and the
        // printer. Each ticket is made as its label prints.
        PrintTicketUtils::printTickets_count_window_preview(
            selected.size(),
            [&selected](qint64 i) {
                // `selected` is captured by reference: the callback is good only while this
                // function runs. Missing fields of the server's ticket turn into empty texts.
                const ServerMFTicket& t = selected[i];
                auto ticket = std::make_shared<Tickets>();
                ticket->setAsin(t.asin.value_or(QString()));
                ticket->setId(t.ticketid.value_or(QString()));
                ticket->setProductname(t.productname.value_or(QString()));
                ticket->setSku(t.sku.value_or(QString()));
                ticket->setTicket_number(t.ticket_number.value_or(QString()));
                ticket->setLocationid(t.locationid.value_or(QString()));
                ticket->setCondition(t.condition.value_or(QString()));
                return ticket;
            },
            this, false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void MFInventoryMap::cmdMoveClicked() {
    const QList<ServerMFTicket> selected = selectedTickets();
    if (selected.isEmpty()) return;
    int action = 0;
    {
        // The inner block destroys the dialog before the search below; its action has to be read
        // while it still exists.
        MFMoveTicket dialog(selected, locations, this);
        Modal::run(dialog);
        action = dialog.action();
    }
    Dispatch::pumpFor(kMapShortPauseMs);
    if (action == 1) performSearch(false);
}

void MFInventoryMap::cmdImportClicked() {
    int action = 0;
    {
        MFImportTickets dialog(this);
        Modal::run(dialog);
        action = dialog.action();
    }
    Dispatch::pumpFor(kMapShortPauseMs);
    // action() is 1 also when the server refused part of an import, as some groups may be stored
    // by then.
    if (action == 1) performSearch(false);
}

// Writes the rows the table shows, filtered and in their order, with times in the window's
// pattern. mTickets is not used, so rows hidden by the filter are left out.
void MFInventoryMap::cmdExportclicked() {
    if (filteredData.isEmpty()) return;
    const QString path = FileDialogs::saveFile(this, tr("Export"), QString(), QString(), QStringLiteral("Text files (*.txt)"),
                                               QStringLiteral("txt"));
    if (path.isEmpty()) return;
    if (!UtilitiesFiles::writeWholeFileShowingFailure(path, TicketFilterIndex::exportText(filteredData, mDestDateFormat))) return;
    Utilities::ShowMessage_title_isError(QStringLiteral("Rows are exported successfully!"), QStringLiteral("Export"), false);
}

// Counts first, so the question can name the number, then empties the local outbox, the server and
// the shelves in that order. Nothing is touched before the seller agrees.
void MFInventoryMap::cmdPurgeClicked() {
    try {
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const CountTicketsResult count = api.countMFTicket();
        if (!count.status.isEmpty()) {
            Utilities::ShowMessage_title_isError(count.status, QStringLiteral("MF Tickets"), false);
            return;
        }
        if (Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Are you sure you want to DELETE %1 tickets?\n\nNote: your data cannot be recovered.")
                    .arg(count.count),
                QStringLiteral("Purge MF Tickets"), true) != 1000) {
            return;
        }
        boxInprogress->setStatus(QStringLiteral("Purge tickets ..."));
        controlStatus(true);
        Dispatch::pumpFor(kMapShortPauseMs);
        // The outbox is emptied (and saved) before the server purges: emptied
        // after, a program stopped between the two would send its records
        // again at the next start, and purged tickets would be back on the
        // server. A purge that then fails leaves the outbox empty, as the
        // seller asked, and the server's tickets for another try.
        PrintTicketUtils::purgeTickets();
        const DeleteRowsResult purged = api.purgeTicket();
        if (!purged.status.isEmpty()) {
            controlStatus(false);
            Utilities::ShowMessage_title_isError(purged.status, QStringLiteral("MF Ticket"), false);
            return;
        }
        // Done only once the server has purged: reset before, the local shelves would no longer
        // agree with tickets the server still holds.
        ShelfLocationUtils::resetShelf();
        mTickets.clear();
        {
            // mTickets is empty by now while m_index still has the old positions. Without the
            // blocker, clearing the text would run filterTableData(), which would index into the
            // empty list.
            const QSignalBlocker quiet(txtSearch);
            txtSearch->clear();
        }
        m_index.reset(mTickets);
        filteredData.clear();
        m_model->reload();
        showRowCount();
        controlStatus(false);
        Utilities::ShowMessage_title_isError(QStringLiteral("All tickets were removed successfully!"),
                                             QStringLiteral("Empty Tickets"), false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Ends the busy state on the exception path; after the earlier calls it changes nothing.
    controlStatus(false);
}

void MFInventoryMap::cmdCloseClicked() { close(); }
