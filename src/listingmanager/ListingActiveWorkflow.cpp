/*
 * Lists the account's active inbound plans in a searchable table and runs the actions of their
 * rows. LoadData() starts a background cycle that reads the plans, hands each to the GUI thread as
 * a row, then counts the items plan by plan and redraws the row. m_data holds the rows in order of
 * arrival; m_filteredData holds those that match the search, newest first, and its indexes are the
 * table's row numbers, so the two must change together. The lists and widgets are touched on the
 * GUI thread only, and m_isClosed or a stop request keeps late results out.
 */
#include "listingmanager/ListingActiveWorkflow.h"

#include "app/Utilities.h"
#include "app/store/Predicate.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/InboundPlanModels.h"
#include "inbound/OperationStatus.h"
#include "listingmanager/ActiveWorkFlowCell.h"
#include "platform/BackgroundJob.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/SteadyWindows.h"
#include "spapi/PageWalker.h"
#include "spapi/SPAPIUtils.h"
#include "sta/STAUtilities.h"
#include "sta/frmSTADetails.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// The order is shared with kColumnIds and with the header titles set in the constructor; a new
// column goes in at the same place in all three, before ColumnCount.
enum Column { ColAction, ColName, ColLastUpdate, ColCreated, ColItems, ColSkus, ColumnCount };
const char* const kColumnIds[ColumnCount] = {"action", "name", "lastupdate", "created", "items", "skus"};

// The action column holds only the row cells: each takes its cell's
// rectangle, without the text layout the default delegate works out for
// every cell widget at every layout of the table (with hundreds of plans,
// most of the time a row added took).
class ActionCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

// The page a walk is handed when a stop was asked before a further page:
// the walk ends on it as on a refused page, and the stopped download uses
// nothing it read. (The first page, once asked for, comes back on its own.)
template <class Page>
Page stoppedPage() {
    Page page;
    page.error = QStringLiteral("The download was stopped");
    return page;
}

// An invalid date becomes an empty text, so a plan without a date shows a blank cell. The C locale
// keeps the digits the same on every system, while the time is the user's local one.
QString workflowDate(const QDateTime& date) {
    return date.isValid() ? QLocale::c().toString(date.toLocalTime(), QStringLiteral("MM/dd/yyyy HH:mm")) : QString();
}

}  // namespace

ListingActiveWorkflow::ListingActiveWorkflow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListingActiveWorkflow"));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Search workflow name"));
    txtSearch->setClearButtonEnabled(true);
    cmdRefresh = new QPushButton(tr("Refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdRefresh->setAutoDefault(false);
    progressIndicator = new QProgressBar(this);
    progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    progressIndicator->setRange(0, 0);  // indeterminate
    progressIndicator->setMaximumWidth(120);
    progressIndicator->setVisible(false);
    tbTable = new QTableWidget(this);
    tbTable->setObjectName(QStringLiteral("tbTable"));
    tbTable->setColumnCount(ColumnCount);
    tbTable->setHorizontalHeaderLabels(
        {tr("Action"), tr("Name"), tr("Last Updated"), tr("Created"), tr("Units"), tr("SKUs")});
    for (int c = 0; c < ColumnCount; ++c) {
        // The untranslated id travels with the header item, as the title itself changes with the
        // language.
        tbTable->horizontalHeaderItem(c)->setData(Qt::UserRole, QString::fromLatin1(kColumnIds[c]));
    }
    tbTable->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    tbTable->setColumnWidth(ColAction, 360);
    // The view does not take ownership of a column delegate, so the table is made its parent to
    // have it freed.
    tbTable->setItemDelegateForColumn(ColAction, new ActionCellDelegate(tbTable));
    tbTable->verticalHeader()->setVisible(false);
    // Fixed heights of 29 + 4 = 33 pixels spare the table from measuring the cell widgets of each
    // row.
    tbTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbTable->verticalHeader()->setDefaultSectionSize(kRowHeight + 4);
    tbTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbTable->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* bar = new QHBoxLayout;
    bar->addWidget(txtSearch, 1);
    bar->addWidget(progressIndicator);
    bar->addWidget(cmdRefresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addSpacing(8);
    layout->addWidget(tbTable, 1);

    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(cmdRefresh, &QPushButton::clicked, this, &ListingActiveWorkflow::cmdRefreshClicked);
}

ListingActiveWorkflow::~ListingActiveWorkflow() {
    // The flag goes up before the stop because a QPointer to the tab still answers it until the
    // base class destructor runs; the job's lambdas test both.
    m_isClosed = true;
    if (m_job) m_job->stop();  // a request in flight ends on its own, its result dropped
}

void ListingActiveWorkflow::InitMe() {
    // Choosing the tab again does not download again; after the first time only the refresh button
    // or a direct LoadData() does.
    if (m_hasInit) return;
    m_hasInit = true;
    LoadData();
}

void ListingActiveWorkflow::cmdRefreshClicked() {
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("Download active workflows from your account?\nThe download speed may be slow depending on "
                           "the amount of data."),
            QStringLiteral("Confirm Download Workflow"), true) == 1000) {
        LoadData();
    }
}

// Empty or unreadable text gives an invalid QDateTime, which workflowDate() draws as blank.
QDateTime ListingActiveWorkflow::dateFromISOString(const QString& text) {
    if (text.isEmpty()) return {};
    return QDateTime::fromString(text, Qt::ISODate);
}

// Turns a plan summary into a table row, with absent fields becoming empty texts. The creation
// date is set before the name because an unnamed plan is called after it, for instance "STA
// (03/05/2025 14:30)".
FeedManagerRowPtr ListingActiveWorkflow::processWorkflow(const InboundPlan2026& plan) const {
    auto row = std::make_shared<FeedManagerRow>();
    row->uploaddate = dateFromISOString(plan.createdAt.value_or(QString()));
    row->status = plan.status.value_or(QString());
    const QString name = plan.name.value_or(QString());
    row->feedname = name.isEmpty() ? QStringLiteral("STA (%1)").arg(workflowDate(row->uploaddate)) : name;
    row->feedtype = QStringLiteral("List Fulfilled by Amazon");
    row->isfbamode = true;
    row->inboundPlanId = plan.inboundPlanId.value_or(QString());
    row->lastupdate = dateFromISOString(plan.lastUpdatedAt.value_or(QString()));
    // -1 stands for "not counted yet" and is drawn blank by fillRow(), so it cannot be confused
    // with a plan of 0 units.
    row->items = -1;
    row->skucount = -1;
    // The link to a local batch and its feed: store work, on the GUI thread.
    Dispatch::syncMain([&] {
        row->STAID = m_staMap.value(row->inboundPlanId);
        // A plan that is not in m_staMap gets an empty STAID and keeps its batch id unset;
        // DeleteWorkflow() later skips the local clean-up for such a row.
        if (!row->STAID.isEmpty()) {
            if (Feed* feed = FeedUtils::getFeedBySTA(row->STAID)) row->batchid = feed->batchid();
        }
    });
    return row;
}

// Starts a download from scratch, on the GUI thread: the map of local batches is rebuilt, the
// earlier job stopped and replaced, the table emptied, and the new cycle started. The map must be
// complete before the cycle runs, because processWorkflow() looks up each plan in it.
void ListingActiveWorkflow::LoadData() {
    try {
        m_staMap.clear();
        for (const QMap<QString, QString>& entry : STAUtilities::getBatchs()) {
            // The key is the inbound plan id and the value the local STA id. Should two entries
            // have the same plan id, the later one wins.
            for (auto it = entry.cbegin(); it != entry.cend(); ++it) m_staMap.insert(it.key(), it.value());
        }
        // A download still in flight ends on its own; nothing of it reaches the tab.
        if (m_job) m_job->stop();
        m_job = std::make_unique<BackgroundJob>(
            BackgroundJob::Options{QStringLiteral("active workflows download"), std::chrono::milliseconds(0), 5000, {}});
        m_data.clear();
        m_filteredData.clear();
        reload();
        // On a closed tab the lists are emptied but no cycle is started.
        if (m_isClosed) return;

        // The cycle may outlive the tab, so it holds a QPointer and tests it, with m_isClosed,
        // inside the lambdas that run on the owner's thread, not on the worker.
        QPointer<ListingActiveWorkflow> self(this);
        m_job->run([self](BackgroundJob::Cycle& cycle) {
            const auto open = [&] { return !cycle.stopRequested(); };
            if (!cycle.toOwner([&] { if (self && !self->m_isClosed) self->showLoading(true); })) return;
            FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
            // Every page of plans before any row is shown: a page that fails
            // is said once and nothing of the list is shown.
            const PagesRead<ListInboundPlansResponse> plans = readEveryPage<ListInboundPlansResponse>({
                .read = [&](const QString& token) {
                    if (!token.isEmpty() && !open()) return std::optional(stoppedPage<ListInboundPlansResponse>());
                    return std::optional(client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), token));
                },
                .failure = [](const ListInboundPlansResponse& page) { return page.errorText(); },
                .nextToken = paginationNextToken<ListInboundPlansResponse>,
                .what = QStringLiteral("Active workflows"),
            });
            // This test stands before the error is looked at: a stopped walk also ends with an
            // error text, and that one must not be shown to the user.
            if (!open()) return;
            // There is no return after a failure, since the cycle still has to reach its last
            // step, which turns the loading state off.
            if (!plans.whole()) {
                cycle.postToOwner([self, error = plans.error] {
                    if (self && !self->m_isClosed) Utilities::ShowMessage_title_isError(error, QStringLiteral("Error"), true);
                });
            }
            QList<FeedManagerRowPtr> rows;
            for (const ListInboundPlansResponse& page : plans.pages) {
                for (const InboundPlan2026& plan : page.inboundPlans) {
                    if (!open()) return;
                    FeedManagerRowPtr row;
                    // The row is filled through a reference and read right after the call. It
                    // stays null when the tab has gone or closed meanwhile, and the cycle ends
                    // there.
                    if (!cycle.toOwner([&] { if (self && !self->m_isClosed) row = self->processWorkflow(plan); }) || !row) return;
                    rows.append(row);
                    cycle.toOwner([&] { if (self && !self->m_isClosed) self->addRowToUI(row); });
                }
            }

            // The items of each plan, one plan at a time, 0.6 s after every
            // page. A plan's counts are shown only once every page of its
            // items was read: a page that fails leaves them blank, and the
            // first such failure is shown once the counting is over.
            QString itemsFailure;
            for (const FeedManagerRowPtr& row : rows) {
                if (!open()) return;
                const PagesRead<ListInboundPlanItemsResponse> items = readEveryPage<ListInboundPlanItemsResponse>({
                    .read = [&](const QString& token) {
                        if (!token.isEmpty() && !open()) return std::optional(stoppedPage<ListInboundPlanItemsResponse>());
                        return std::optional(client.listInboundPlanItems_nextToken(row->inboundPlanId, token));
                    },
                    .failure = [](const ListInboundPlanItemsResponse& page) { return page.errorText(); },
                    .nextToken = paginationNextToken<ListInboundPlanItemsResponse>,
                    .beforePage = [&](int) { cycle.sleepFor(std::chrono::milliseconds(kItemPagePauseMs)); },
                    .what = QStringLiteral("Plan %1 items").arg(row->inboundPlanId),
                });
                // This pause follows a plan's last page, so that the first request for the next
                // plan also keeps its distance of 600 ms. A stop during the walk or the sleep
                // leaves before a partial count could be used.
                if (!open() || !cycle.sleepFor(std::chrono::milliseconds(kItemPagePauseMs))) return;
                if (!items.whole()) {
                    // Only the first error text is kept. The plan's counts stay at -1 and the
                    // counting moves on to the next plan.
                    if (itemsFailure.isEmpty()) itemsFailure = items.error;
                    continue;
                }
                // Each item entry counts as one SKU and adds its quantity to the units: entries of
                // 10, 5 and 20, on one page or several, give 3 SKUs and 35 units.
                qint64 skus = 0;
                qint64 units = 0;
                for (const ListInboundPlanItemsResponse& page : items.pages) {
                    skus += page.items.size();
                    for (const PlanItem& item : page.items) units += item.quantity;
                }
                // The counts are written on the owner's thread because fillRow() reads them there.
                // The row object is shared with m_data, so a row hidden by the search gets its
                // counts too and shows them once it matches again.
                cycle.toOwner([&] {
                    if (!self || self->m_isClosed) return;
                    row->skucount = skus;
                    row->items = units;
                    self->refreshRow(row);
                });
            }
            if (!itemsFailure.isEmpty()) {
                cycle.postToOwner([self, itemsFailure] {
                    if (self && !self->m_isClosed) {
                        Utilities::ShowMessage_title_isError(itemsFailure, QStringLiteral("Error"), true);
                    }
                });
            }
            // Reached after failed pages as well, so m_downloadsFinished also counts downloads
            // that showed an error. A stopped cycle has returned before this point, and so cannot
            // switch off the loading state of the download that replaced it.
            cycle.toOwner([&] {
                if (!self || self->m_isClosed) return;
                self->showLoading(false);
                ++self->m_downloadsFinished;
            });
        });
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The refresh button is disabled during a download, so a second one cannot be started from it.
void ListingActiveWorkflow::showLoading(bool on) {
    m_loading = on;
    progressIndicator->setVisible(on);
    cmdRefresh->setEnabled(!on);
}

// Adds one downloaded row without rebuilding the table, unless the search text has changed since
// the last filter. The row joins m_data first in either case, so that a later filter finds it even
// when it is hidden now.
void ListingActiveWorkflow::addRowToUI(const FeedManagerRowPtr& row) {
    if (m_isClosed) return;
    m_data.append(row);
    // A search typed since the last filter is applied to every row.
    const QString search = foldedSearch(txtSearch->text());
    // This happens when a row arrives within the 250 ms that searchChanged() waits. The full
    // filter already includes the new row, hence the return: going on would insert it twice.
    if (search != m_appliedSearch) {
        filterTableData(txtSearch->text());
        return;
    }
    if (!matchesSearch(row, search)) return;
    // The new row goes where the sort puts it (after the rows of its date),
    // and only its table row is made.
    const auto at = std::upper_bound(m_filteredData.begin(), m_filteredData.end(), row, newerFirst);
    const int index = int(at - m_filteredData.begin());
    const int selected = tbTable->currentRow();
    // The list is extended before the table is filled, because fillRow() reads the row back from
    // m_filteredData by the same index.
    m_filteredData.insert(index, row);
    tbTable->insertRow(index);
    fillRow(index);
    reselect(selected);
}

// Waits for a pause in the typing before filtering. Scheduled calls are not cancelled; each
// remembers its generation and does nothing if a newer one exists. Three letters typed quickly
// give generations 1, 2 and 3, and only the third filters, with the text as it stands by then.
void ListingActiveWorkflow::searchChanged() {
    const quint64 generation = ++m_searchGeneration;
    QPointer<ListingActiveWorkflow> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(kSearchDelayMs), [self, generation] {
        Dispatch::asyncMain([self, generation] {
            // Never under a row's open dialog or wait: a shorter list would
            // take away the row, and its buttons, that the action runs from.
            if (!self) return;
            SteadyWindows::whenSteady(self, [self, generation] {
                // The generation is compared only after the wait for steady windows, since more
                // may have been typed in the meantime.
                if (self && self->m_searchGeneration == generation) self->applySearch(self->txtSearch->text());
            });
        });
    });
}

void ListingActiveWorkflow::applySearch(const QString& text) { filterTableData(text); }

// Row names and search text go through the same folding, so "CAFÉ" finds "cafe". As the ends are
// trimmed, a trailing space does not count as a new search in addRowToUI().
QString ListingActiveWorkflow::foldedSearch(const QString& text) {
    return Predicate::foldCaseAndDiacritics(Utilities::TrimString(text));
}

// An empty search matches every row; otherwise the text may stand anywhere in the name. Other
// columns are not searched.
bool ListingActiveWorkflow::matchesSearch(const FeedManagerRowPtr& row, const QString& folded) {
    return folded.isEmpty() || Predicate::foldCaseAndDiacritics(row->feedname).contains(folded);
}

// The comparison is strict, as std::stable_sort and std::upper_bound require: rows of the same
// date count as equal and keep their order of arrival.
bool ListingActiveWorkflow::newerFirst(const FeedManagerRowPtr& a, const FeedManagerRowPtr& b) {
    return a->uploaddate > b->uploaddate;
}

// Rebuilds the shown rows from m_data and records the search they were built with, which
// addRowToUI() compares against to choose between inserting one row and filtering anew.
void ListingActiveWorkflow::filterTableData(const QString& text) {
    const QString search = foldedSearch(text);
    m_appliedSearch = search;
    m_filteredData.clear();
    for (const FeedManagerRowPtr& row : m_data) {
        if (matchesSearch(row, search)) m_filteredData.append(row);
    }
    std::stable_sort(m_filteredData.begin(), m_filteredData.end(), newerFirst);
    reload();
}

void ListingActiveWorkflow::reload() {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([this] { reload(); });
        return;
    }
    const int selected = tbTable->currentRow();
    // The table's rows and cells are kept and given their new rows: only
    // rows beyond the old count are made.
    tbTable->setRowCount(static_cast<int>(m_filteredData.size()));
    for (int i = 0; i < m_filteredData.size(); ++i) fillRow(i);
    reselect(selected);
}

// The selection is restored by table position. With nothing selected (-1), or a position past the
// end of a list that became shorter, nothing is done.
void ListingActiveWorkflow::reselect(int selected) {
    if (selected >= 0 && selected < m_filteredData.size()) {
        tbTable->selectRow(selected);
        tbTable->scrollTo(tbTable->model()->index(selected, 0));
    }
}

// Draws m_filteredData's row at this index into the same table row. Cells and items are reused and
// may have shown another plan before, so each field is set again, blank ones included.
void ListingActiveWorkflow::fillRow(int index) {
    const FeedManagerRowPtr& row = m_filteredData.at(index);
    auto* cell = qobject_cast<ActiveWorkFlowCell*>(tbTable->cellWidget(index, ColAction));
    if (!cell) {
        cell = new ActiveWorkFlowCell;
        // The table takes ownership of the cell widget, as it does of the items set below, and
        // deletes them with their row.
        tbTable->setCellWidget(index, ColAction, cell);
    }
    cell->feed = row;
    // The cell's buttons report to this tab, through performAction_feed().
    cell->feedfunction_delegate = this;
    cell->showData();
    const auto set = [&](int column, const QString& text) {
        QTableWidgetItem* item = tbTable->item(index, column);
        if (!item) {
            item = new QTableWidgetItem;
            tbTable->setItem(index, column, item);
        }
        item->setText(text);
    };
    set(ColName, row->feedname);
    set(ColLastUpdate, workflowDate(row->lastupdate));
    set(ColCreated, workflowDate(row->uploaddate));
    set(ColItems, row->items < 0 ? QString() : QString::number(row->items));
    set(ColSkus, row->skucount < 0 ? QString() : QString::number(row->skucount));
}

// Looks the column up by its id rather than its title. An unknown id, a row out of range and the
// "action" column, which has a widget but no item, all give an empty text.
QString ListingActiveWorkflow::cellText(int row, const QString& column) const {
    for (int c = 0; c < ColumnCount; ++c) {
        if (column != QLatin1String(kColumnIds[c])) continue;
        const QTableWidgetItem* item = tbTable->item(row, c);
        return item ? item->text() : QString();
    }
    return {};
}

// Redraws the shown row with the same plan id. A row hidden by the search is not found, and
// nothing needs drawing then.
void ListingActiveWorkflow::refreshRow(const FeedManagerRowPtr& row) {
    if (m_isClosed || !row || row->inboundPlanId.isEmpty()) return;
    for (int i = 0; i < m_filteredData.size(); ++i) {
        if (m_filteredData.at(i)->inboundPlanId == row->inboundPlanId) {
            fillRow(i);
            return;
        }
    }
}

// Closing is final: nothing here lowers m_isClosed again. m_filteredData is left as it is, so it
// still agrees with the rows in the table.
void ListingActiveWorkflow::closeMe() {
    m_isClosed = true;
    // A page or count in flight ends on its own; nothing of it reaches the tab.
    if (m_job) m_job->stop();
    m_data.clear();
}

// Carries out what a row's buttons ask for. An action that matches none of the names is ignored.
void ListingActiveWorkflow::performAction_feed(const QString& action, const FeedManagerRowPtr& feed) {
    if (!feed) return;
    if (action == QLatin1String("Details")) {
        frmSTADetails details(this);
        details.setStaName(feed->feedname);
        details.setFeed(feed);
        Modal::run(details);
        Dispatch::pumpFor(100);
    } else if (action == QLatin1String("Delete")) {
        DeleteWorkflow(feed);
    } else if (action == QLatin1String("ContinueInOV")) {
        // Continuing a workflow is not done by the tab but passed on to its own delegate; without
        // one the click has no effect.
        if (delegate) delegate->performAction_feed(action, feed);
    } else if (action == QLatin1String("OpenInSC")) {
        openInSC(feed);
    }
}

void ListingActiveWorkflow::openInSC(const FeedManagerRowPtr& feed) {
    try {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const QString base =
            SPAPIUtils::getSellerCentralURL(client.credential ? client.credential->marketplaceid : QString());
        // The base is joined without a slash, so it has to end in one. Both values go into a
        // single arg() call, which replaces the markers in one pass: a percent sequence inside
        // either value is not mistaken for a marker, as it could be with chained calls.
        Browser::open(QUrl(QStringLiteral("%1fba/sendtoamazon?wf=%2").arg(base, SPAPIUtils::encodeValue(feed->inboundPlanId))));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Cancels the plan with Amazon first and only then removes local traces: the STA, the feeds' links
// to it, and the row. A refused question or a failed cancellation returns before anything local
// has changed, so the row stays and can be tried again.
void ListingActiveWorkflow::DeleteWorkflow(const FeedManagerRowPtr& feed) {
    try {
        const QString question =
            QStringLiteral("This will cancel the workflow %1 on Amazon Seller Central.").arg(feed->feedname) +
            QStringLiteral("\n\nNote, If you have already purchased shipping, charges may apply if the cancellation "
                           "is performed outside of a void window.") +
            QStringLiteral("\nThe window for Amazon Partnered Carriers is 24 hours for Small Parcel Delivery (SPD)") +
            QStringLiteral("\nand one hour for Less-Than-Truckload (LTL) carrier shipments.") +
            QStringLiteral("\n\nAre you sure want to cancel this workflow?");
        if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Confirm Cancel"), true) != 1000) return;
        Dispatch::pumpFor(200);
        if (!doCancelSTA(feed->inboundPlanId)) return;
        if (!feed->STAID.isEmpty()) {
            STAUtilities::deleteSTA(feed->STAID);
            FeedUtils::unlinkFeedsWithSTA(feed->STAID);
        }
        // The row is found by plan id, not by pointer, since a refresh may have replaced the row
        // objects while the dialogs were open. The loop ends at the removal, before the shifted
        // indexes matter.
        for (qsizetype i = 0; i < m_data.size(); ++i) {
            if (m_data.at(i)->inboundPlanId == feed->inboundPlanId) {
                m_data.removeAt(i);
                break;
            }
        }
        // Filters at once, without the typing delay, so that the cancelled plan leaves the table
        // together with m_data.
        applySearch(txtSearch->text());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Answers true only when the cancellation is known to have gone through, because DeleteWorkflow()
// deletes local data on that answer. A reply without an error is not enough: it names an operation
// whose outcome is still to be learned, and without an operation id the answer is false.
bool ListingActiveWorkflow::doCancelSTA(const QString& inboundPlanId) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.cancelInboundPlan(inboundPlanId);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    // An earlier cancellation of the plan, its answer lost, is found to have landed.
    if (reply.settledFromState) return true;
    if (!reply.operationId || reply.operationId->isEmpty()) return false;
    OperationStatus wait;
    return wait.getOperationStatus_stepTitle(*reply.operationId, QStringLiteral("Cancel Workflow"));
}
