/*
 * Downloads the unshipped merchant orders, matches them with the seller's tickets and lists them
 * for export and printing. performSearch leads: downloadOrders and Matching each start a worker
 * and wait for it in waitForWorker, which keeps events running and gives up when the window
 * closes. mData holds the rows in download order, while filteredData holds indexes into mData for
 * the rows shown, so the two must be replaced together. Filtering and sorting change the indexes,
 * and the selection marks stay with the rows. cmdPrintClicked prints the marked rows and, once the
 * seller confirms, saves the tickets to the orders on the ticket server.
 */
#include "mfwarehouse/MFPickList.h"
#include "mfwarehouse/WarehouseButtons.h"

#include "app/Utilities.h"
#include "app/UtilitiesFiles.h"
#include "mfwarehouse/MFPrintPicklist.h"
#include "mfwarehouse/OrderV26API.h"
#include "mfwarehouse/PickListRows.h"
#include "mfwarehouse/PickListTableModel.h"
#include "mfwarehouse/PickMatching.h"
#include "platform/BusyPanel.h"
#include "mfwarehouse/WarehouseText.h"
#include "mftickets/MFTicketAPI.h"
#include "printing/PrintingUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Printing.h"
#include "platform/SteadyWindows.h"
#include "scanlist/MFInventoryWindowClosed.h"
#include "spapi/PageTokenGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QFileInfo>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

namespace {
// Milliseconds of running events before the download starts, so the busy panel gets drawn.
constexpr int kDrawPauseMs = 500;
constexpr std::chrono::milliseconds kBetweenPages{10000};
const QString kDownloadText = QStringLiteral("Download Unshipped MFN orders from Amazon...");
}  // namespace

MFPickList::MFPickList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MFPickList"));
    setWindowTitle(tr("Pick List"));
    // The window deletes itself once closed, which is why the workers hold shared state and a
    // guarded panel pointer instead of this object.
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed when the window is built, so a change of the metric setting shows only in a newly
    // opened window.
    mDestDateFormat = WarehouseText::displayPattern(Utilities::isEUMetric(), false);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Search"));
    txtSearch->setClearButtonEnabled(true);
    auto button = [this](const char* name, const QString& title) { return warehouseToolButton(this, name, title); };
    cmdReload = button("cmdReload", tr("Reload"));
    cmdExport = button("cmdExport", tr("Export"));
    cmdPrint = button("cmdPrint", tr("Print"));
    cmdClose = button("cmdClose", tr("Close"));
    bar->addWidget(txtSearch, 1);
    bar->addWidget(cmdReload);
    bar->addWidget(cmdExport);
    bar->addWidget(cmdPrint);
    bar->addWidget(cmdClose);
    layout->addLayout(bar);

    m_model = new PickListTableModel(this);
    tbData = new QTableView(this);
    tbData->setObjectName(QStringLiteral("tbData"));
    tbData->setModel(m_model);
    tbData->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbData->horizontalHeader()->setStretchLastSection(true);
    tbData->verticalHeader()->hide();
    // With this policy Qt builds the context menu from the table's own actions, so the two actions
    // added below need no menu code.
    tbData->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* select = new QAction(tr("Select Rows"), tbData);
    select->setObjectName(QStringLiteral("mnuSelectRows"));
    auto* deselect = new QAction(tr("Deselect Rows"), tbData);
    deselect->setObjectName(QStringLiteral("mnuDeselectRows"));
    tbData->addAction(select);
    tbData->addAction(deselect);
    layout->addWidget(tbData, 1);

    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);

    connect(txtSearch, &QLineEdit::textChanged, this, [this](const QString& text) { filterTableData(text); });
    connect(cmdReload, &QPushButton::clicked, this, [this] { cmdSearchClicked(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExportclicked(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    connect(select, &QAction::triggered, this, [this] { mnuSelectRowsClicked(); });
    connect(deselect, &QAction::triggered, this, [this] { mnuDeselectRowsClicked(); });

    // The whole frame of the main screen; sorted by order id.
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    // Turning sorting on makes Qt sort at once by whatever the header holds, so the wanted column
    // is set after it.
    tbData->setSortingEnabled(true);
    tbData->sortByColumn(1, Qt::AscendingOrder);
    controlStatus(false);
}

MFPickList::~MFPickList() = default;

// Activating the window also starts the first download, through event().
void MFPickList::showWindowModeless() {
    show();
    raise();
    activateWindow();
}

bool MFPickList::event(QEvent* event) {
    // The orders are downloaded once, when the window first becomes active.
    if (event->type() == QEvent::WindowActivate && !m_searchedOnce) {
        // Set before the timer fires, so a second activation in the meantime does not queue
        // another download.
        m_searchedOnce = true;
        Log::write(QStringLiteral("Window is now key (visible and active)"));
        // Put off until this handler has returned, because performSearch runs a nested event loop
        // of its own.
        QTimer::singleShot(0, this, [this] { performSearch(); });
    }
    return QWidget::event(event);
}

void MFPickList::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close tells the delegate nothing.
    if (event->isAccepted() && m_delegate) {
        MFInventoryWindowClosed* delegate = m_delegate;
        // Cleared before the call, so the delegate hears of the closing once even if another close
        // event follows.
        m_delegate = nullptr;
        delegate->MFPickupClosed();
    }
}

// ---------------------------------------------------------------- search

void MFPickList::performSearch(bool) {
    // A search started by the Reload button before the first activation counts too, so event()
    // does not start a second one.
    m_searchedOnce = true;
    try {
        boxInprogress->setStatus(kDownloadText);
        controlStatus(true);
        Dispatch::pumpFor(kDrawPauseMs);

        // A failed first page leaves the list shown before as it was.
        QList<PickModel> rows;
        QString error, incomplete;
        // downloadOrders only ever sets this flag, so it is reset for each run.
        m_downloadLeft = false;
        if (!downloadOrders(rows, error, incomplete)) {
            controlStatus(false);
            // A window closed during the download says nothing more.
            if (!m_downloadLeft) Utilities::LogException_showMsg(ExceptionInfo{QStringLiteral("Get Order"), error}, true);
            return;
        }
        boxInprogress->setStatus(QStringLiteral("Matching with MF Tickets ..."));
        controlStatus(true);
        // Matching returns nothing, so it cannot report that its wait was cut short. This watcher
        // spans the whole call and tells a closed window from a finished match.
        SteadyWindows::StopOnClose closing(this);
        Matching(rows);
        if (closing.stopped()) {
            controlStatus(false);
            return;  // closed meanwhile: the list is not shown
        }

        // The old list stays in mData up to here, so a failed or abandoned run leaves it whole.
        // From here to the rebuilding of filteredData the old indexes do not fit the new rows, and
        // no events may run.
        mData = std::move(rows);
        {
            // Clearing the field would otherwise emit textChanged and run filterTableData in the
            // middle of the exchange.
            const QSignalBlocker quiet(txtSearch);
            txtSearch->clear();
        }
        filteredData.clear();
        // Starts with every row shown: three rows give the indexes 0, 1 and 2.
        for (int i = 0; i < mData.size(); ++i) filteredData.append(i);
        // Also reloads the model, so the new rows need no reload of their own.
        sortData();
        controlStatus(false);
        // A pick list missing the orders of a failed page is never taken for whole.
        if (!incomplete.isEmpty()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("The order list is incomplete: %1").arg(incomplete),
                                                 QStringLiteral("Get Order"), true);
        }
    } catch (const std::exception& e) {
        controlStatus(false);
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}

namespace {

// What the download shares with the window while it runs on a worker. A
// window closed meanwhile leaves it behind: the worker ends on its own (its
// pause between pages cut short) and nothing of it is used.
struct OrderDownload {
    // Guards rows, seenLines, error, incomplete and firstPageRead once the worker runs. dateFormat
    // is written before the start and only read afterwards.
    std::mutex mutex;
    QList<PickModel> rows;
    // Order item ids already in rows, handed to appendOrder along with each order.
    QSet<QString> seenLines;
    QString dateFormat;
    QString error;
    QString incomplete;
    // Tells a download that got nothing from one that merely broke off later: without it the run
    // fails with error, with it the rows count and incomplete may hold a reason.
    bool firstPageRead = false;
    // Set last by the worker, after the results are in place.
    std::atomic<bool> done{false};
    // Opened by the window to cut the pause between pages short.
    SleepGate stop;
};

}  // namespace

// Returns false when the first page failed, with error set, or when the window closed, with
// m_downloadLeft set; rows is untouched in both cases. It returns true with text in incomplete
// when a later page failed, and rows then holds the pages read before it.
bool MFPickList::downloadOrders(QList<PickModel>& rows, QString& error, QString& incomplete) {
    // Shared with the worker, so whichever side finishes last frees it.
    auto download = std::make_shared<OrderDownload>();
    // Rows passed in are kept and their item ids count as seen, so new orders are added to them.
    // performSearch passes an empty list.
    download->rows = rows;
    for (const PickModel& row : rows) download->seenLines.insert(row.orderitemid);
    download->dateFormat = mDestDateFormat;
    QPointer<BusyPanel> panel(boxInprogress);
    const auto status = [panel](const QString& text) {
        // The text is set on the GUI thread, and the pointer is tested there too, because the
        // panel may be gone by the time the call runs.
        Dispatch::asyncMain([panel, text] {
            if (panel) panel->setStatus(text);
        });
    };
    Dispatch::asyncBackground([download, status] {
        OrderV26API api = OrderV26API::InitUsingDefaultAccount();
        const QString channel = QStringLiteral("MERCHANT");
        const QString statuses = QStringLiteral("UNSHIPPED,PARTIALLY_SHIPPED");
        // Worked out once, so all pages ask for the same period. The C locale keeps the digits
        // plain whatever the system language: 08:05:09.007 UTC on 31 March gives 1 March, ending
        // in T08:05:09.007Z.
        const QString createdAfter = QLocale::c().toString(Clock::instance().now().toUTC().addDays(-30),
                                                           QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        // Holds the lock just while adding rows; the requests and the pauses run without it.
        const auto take = [&](const searchOrdersRespose& page) {
            std::lock_guard lock(download->mutex);
            for (const Order2026& order : page.orders) {
                PickListRows::appendOrder(download->rows, download->seenLines, order, download->dateFormat);
            }
        };
        std::optional<searchOrdersRespose> page =
            api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken(channel, statuses, createdAfter, QString());
        // A missing page and a page with an error are treated alike; only the text differs.
        if (!page || page->hasError()) {
            std::lock_guard lock(download->mutex);
            download->error = page ? page->errorText() : SPAPIClient::unreadableReplyText();
            download->done = true;
            return;
        }
        take(*page);
        {
            std::lock_guard lock(download->mutex);
            download->firstPageRead = true;
        }
        PageTokenGuard guard;
        // A page without orders ends the download even if it carries a token.
        QString next = page->orders.isEmpty() ? QString() : page->nextToken();
        while (guard.follow(next)) {
            // Pages at least 10 s apart.
            status(QStringLiteral("Waiting for the next page of orders ..."));
            // A pause that reports false ends the loop without marking the list incomplete; the
            // window opens stop only when it has given up waiting.
            if (!Clock::instance().sleepFor(kBetweenPages, download->stop)) break;
            status(kDownloadText);
            page = api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken(channel, statuses, createdAfter,
                                                                             guard.current());
            next.clear();
            if (!page || page->hasError()) {
                // Rows of the earlier pages are kept; the reason travels back so the seller learns
                // that orders are missing.
                std::lock_guard lock(download->mutex);
                download->incomplete = page ? page->errorText() : SPAPIClient::unreadableReplyText();
                break;
            }
            if (page->orders.isEmpty()) break;
            next = page->nextToken();
            take(*page);
        }
        download->done = true;
    });
    // The worker may still be in a request here, so it is told to stop but not waited for, and its
    // rows are left alone.
    if (!waitForWorker(download->done)) {
        download->stop.open();
        m_downloadLeft = true;
        return false;
    }
    std::lock_guard lock(download->mutex);
    if (!download->firstPageRead) {
        error = download->error;
        return false;
    }
    // Can be moved out since the worker has set done and adds nothing more.
    rows = std::move(download->rows);
    // Kept in the window so that processOrderItem goes on from the same set of item ids.
    m_seenLines = std::move(download->seenLines);
    incomplete = download->incomplete;
    return true;
}

// Adds a single order the way the download does, but with the window's own seen ids.
void MFPickList::processOrderItem(const Order2026& order, QList<PickModel>& rows) {
    PickListRows::appendOrder(rows, m_seenLines, order, mDestDateFormat);
}

bool MFPickList::waitForWorker(const std::atomic<bool>& done) {
    // The window waits, drawn; a close asked meanwhile ends the wait at once
    // and the worker is left to end on its own.
    SteadyWindows::StopOnClose closing(this);
    Dispatch::waitUntil([&] { return done.load() || closing.stopped(); });
    // The wait can end for either reason, so both are tested again. A close wins even if the
    // worker has finished.
    return done.load() && !closing.stopped();
}

namespace {

// The ticket search of the matching, asked on a worker. A window closed
// meanwhile leaves it behind: the reply comes to nothing.
struct TicketSearch {
    // Needs no mutex: the worker writes it before setting done, and the window reads it only after
    // seeing done.
    std::optional<SearchTicketsResult> reply;
    std::atomic<bool> done{false};
};

}  // namespace

// Works on the rows in place. When the search fails or finds no tickets they stay unmatched, and
// performSearch still shows them.
void MFPickList::Matching(QList<PickModel>& rows) {
    auto search = std::make_shared<TicketSearch>();
    Dispatch::asyncBackground([search] {
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        search->reply = api.searchTickets_searchValue(QStringLiteral("Matching"), QString());
        search->done = true;
    });
    if (!waitForWorker(search->done)) return;
    std::optional<SearchTicketsResult>& reply = search->reply;
    // Text in status is a failure, shown before the list appears; a missing reply or an empty
    // ticket list passes quietly below.
    if (reply && !reply->status.isEmpty()) {
        Utilities::ShowMessage_title_isError(reply->status, QStringLiteral("Error"), true);
        return;
    }
    if (!reply || reply->tickets.isEmpty()) return;
    QList<ServerMFTicket> tickets = reply->tickets;
    PickMatching::match(rows, tickets);
}

QString MFPickList::convertDateString(const QString& text) const {
    return WarehouseText::displayTime(text, mDestDateFormat);
}

void MFPickList::filterTableData(const QString& text) {
    // Starts from all of mData rather than from the rows shown, so shortening the search text
    // brings rows back.
    filteredData = PickListRows::filter(mData, text);
    m_model->reload();
}

void MFPickList::sortData() {
    // Moves the indexes, not the rows: order ids C, A, B in mData, sorted ascending by order id,
    // give the indexes 1, 2, 0. Printing relies on mData keeping its download order.
    PickListRows::sort(filteredData, mData, m_sortKey, m_sortAscending);
    m_model->reload();
}

void MFPickList::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    // The casts give the list one element type. The search field is not in it, so typing during a
    // download filters the list still shown.
    for (QWidget* w : {static_cast<QWidget*>(cmdReload), static_cast<QWidget*>(cmdExport),
                       static_cast<QWidget*>(cmdPrint), static_cast<QWidget*>(cmdClose),
                       static_cast<QWidget*>(tbData)}) {
        w->setEnabled(!busy);
    }
}

// ---------------------------------------------------------------- actions

void MFPickList::cmdSearchClicked() { performSearch(); }

void MFPickList::cmdCloseClicked() { close(); }

// Turns the table's highlight into the lasting mark that printing goes by. The mark lives in
// mData, so it survives filtering and sorting but not a new download.
void MFPickList::setSelectedOfHighlighted(bool selected) {
    for (const QModelIndex& index : tbData->selectionModel()->selectedRows()) {
        if (index.row() >= filteredData.size()) continue;
        // A table row is a position in filteredData: with the indexes 4 and 1 shown, highlighting
        // the first row marks mData[4].
        mData[filteredData[index.row()]].isselected = selected;
    }
    m_model->redraw();
}

void MFPickList::mnuSelectRowsClicked() { setSelectedOfHighlighted(true); }
void MFPickList::mnuDeselectRowsClicked() { setSelectedOfHighlighted(false); }

void MFPickList::cmdExportclicked() {
    // With no rows shown the button does nothing, not even asking for a file.
    if (filteredData.isEmpty()) return;
    const QString path = FileDialogs::saveFile(this, tr("Export"), QString(), QString(), QStringLiteral("Text files (*.txt)"),
                                               QStringLiteral("txt"));
    if (path.isEmpty()) return;
    // A failed write ends here, so the success message is never shown for it.
    if (!UtilitiesFiles::writeWholeFileShowingFailure(path, PickListRows::exportText(mData, filteredData))) return;
    Utilities::ShowMessage_title_isError(QStringLiteral("Rows are exported successfully!"), QStringLiteral("Export"), false);
}

const QMap<QString, QString>& MFPickList::printTitles() {
    // A QMap runs in key order, which would put locations first, so the column order comes
    // separately from printKeys.
    static const QMap<QString, QString> titles = {
        {QStringLiteral("orderid"), QStringLiteral("Order#")},     {QStringLiteral("orderdate"), QStringLiteral("Date")},
        {QStringLiteral("sku"), QStringLiteral("SKU")},            {QStringLiteral("quantity"), QStringLiteral("Qty.")},
        {QStringLiteral("ticket_number"), QStringLiteral("Ticket#")}, {QStringLiteral("locations"), QStringLiteral("Locations")},
        {QStringLiteral("productname"), QStringLiteral("Title")}};
    return titles;
}

const QStringList& MFPickList::printKeys() {
    // Left to right order of the printed columns. A key added here needs its entry in printTitles
    // and printWidths as well.
    static const QStringList keys = {QStringLiteral("orderid"),       QStringLiteral("orderdate"),
                                     QStringLiteral("sku"),           QStringLiteral("quantity"),
                                     QStringLiteral("ticket_number"), QStringLiteral("locations"),
                                     QStringLiteral("productname")};
    return keys;
}

QMap<QString, double> MFPickList::printWidths() {
    // The widths add up to 410; widening one column means checking that sum against the page.
    // Returned by value, so each print run has its own map.
    return {{QStringLiteral("orderid"), 85},   {QStringLiteral("orderdate"), 45},     {QStringLiteral("sku"), 110},
            {QStringLiteral("quantity"), 20},  {QStringLiteral("ticket_number"), 50}, {QStringLiteral("locations"), 50},
            {QStringLiteral("productname"), 50}};
}

void MFPickList::cmdPrintClicked() {
    // The selected rows in download order, whatever the table shows.
    QList<PickModel> selected;
    // Goes by the mark set through the context menu, not by the highlight, so marked rows that the
    // filter hides are printed too.
    for (const PickModel& row : mData) {
        if (row.isselected) selected.append(row);
    }
    if (selected.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select orders you want to print pick list"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    try {
        QMap<QString, double> widths = printWidths();
        const MFPrintPicklist view(selected, printTitles(), printKeys(), widths);
        // The pages go through the print dialog to the printer it settles
        // on, as one job handed to the printing system like every label job.
        const QSizeF letter(MFPrintPicklist::pageWidth, MFPrintPicklist::pageHeight);
        // The printing side counts pages from 0 and drawPage from 1, so page 0 is drawn as page 1.
        // The callback refers to view, which has to live until this call returns.
        const std::optional<Printing::Job> job = Printing::printDocument(
            PrintingUtils::applicationPrinter(), letter, view.totalPages(),
            Printing::Paper{letter, Printing::Orientation::Portrait}, true, this, QStringLiteral("Order Pick List"),
            [&view](QPainter& painter, qint64 page) { view.drawPage(painter, int(page) + 1); });
        // A cancelled print dialog ends the action quietly; a job the
        // printer did not accept is shown. Either way nothing is bound.
        const bool refused = !job || !PrintingUtils::reportIfRefused(*job);

        // After a cancelled or refused print the list is empty, which skips both the question and
        // the update below.
        const QList<UpdatePickListModel> commit =
            refused ? QList<UpdatePickListModel>() : PickListRows::commitList(mData);
        if (!commit.isEmpty()) {
            const long long answer = Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Was the pick list printed successfully?") +
                    QStringLiteral("\nIf you answer Yes then Orvanta will save these tickets to orders permanently."),
                QStringLiteral("Print Pick List"), false);
            // Only the answer 1000 sends the list to the ticket server; after any other the orders
            // keep no tickets from this print, and the seller can print again.
            if (answer == 1000) {
                MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
                const UpdatePickListResult result = api.updatePickList(commit);
                // A failure here is shown, but the pages are already printed and the marks stay
                // set.
                if (!result.status.isEmpty()) {
                    Utilities::ShowMessage_title_isError(result.status, QStringLiteral("Invalid"), true);
                }
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}
