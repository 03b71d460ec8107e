/*
 * Shows the stored feeds as a searchable, filterable table and keeps their rows current. LoadData
 * turns stored feeds into row objects in m_data, filterTableData picks and sorts them into
 * m_filteredData, and reload puts those into the table, where cells are made only for rows in
 * view. Both lists share the same row objects, so a row updated by the refresher is found again by
 * pointer and redrawn. Button actions come back from the cells through performAction_feed, and
 * handOn passes some of them to the window. closeMe stops the refresher for good.
 */
#include "listingmanager/ListingSession.h"

#include "app/AppDelegate.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/Predicate.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "importexport/ImportExportFunctions.h"
#include "listingmanager/FeedRefresher.h"
#include "listingmanager/ListingManagerCell.h"
#include "listingmanager/ListingManagerSettings.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"
#include "platform/Log.h"
#include "sta/STAUtilities.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// A null column counts as 0, so the count comparisons elsewhere need no separate null case.
qint64 feedNumber(const StoreObject& object, const char* key) {
    const QString name = QString::fromLatin1(key);
    return object.isNull(name) ? 0 : object.value(name).toLongLong();
}

}  // namespace

ListingSession::ListingSession(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListingSession"));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Search name or feed id"));
    txtSearch->setClearButtonEnabled(true);
    cboFilter = new QComboBox(this);
    cboFilter->setObjectName(QStringLiteral("cboFilter"));
    // Left untranslated on purpose of the comparison in filterTableData, which tests the chosen
    // text against these exact words.
    cboFilter->addItems({QStringLiteral("All"), QStringLiteral("Success"), QStringLiteral("Processing"),
                         QStringLiteral("Failed")});
    cboFilter->setCurrentIndex(0);
    cmdRefresh = new QPushButton(tr("Refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdRefresh->setAutoDefault(false);
    lblRefreshed = new QLabel(this);
    lblRefreshed->setObjectName(QStringLiteral("lblRefreshed"));
    lblRefreshed->setWordWrap(true);
    lblRefreshed->hide();
    tbTable = new QTableWidget(this);
    tbTable->setObjectName(QStringLiteral("tbTable"));
    tbTable->setColumnCount(1);
    tbTable->setHorizontalHeaderLabels({QStringLiteral("action")});
    tbTable->horizontalHeader()->setVisible(false);
    tbTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tbTable->verticalHeader()->setVisible(false);
    tbTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has this one height, and fillVisibleRows estimates the last visible row from it.
    tbTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    tbTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbTable->setSelectionMode(QAbstractItemView::SingleSelection);
    tbTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tbTable->setStyleSheet(QStringLiteral(
        "QTableWidget::item:selected { background: rgba(0, 122, 255, 25); border: 1.5px solid rgba(0, 122, 255, 178);"
        " border-radius: 3px; }"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(txtSearch, 1);
    bar->addWidget(cboFilter);
    bar->addWidget(cmdRefresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(lblRefreshed);
    layout->addSpacing(8);
    layout->addWidget(tbTable, 1);

    // Connected after the filter box has been filled, so setting it up does not schedule a search.
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(cboFilter, &QComboBox::currentTextChanged, this, [this] { cboStatusChanged(); });
    connect(cmdRefresh, &QPushButton::clicked, this, &ListingSession::cmdRefreshClicked);
    // Cells exist only for rows that have been in view, so scrolling has to create the ones it
    // uncovers.
    connect(tbTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisibleRows(); });
    connect(tbTable, &QTableWidget::itemSelectionChanged, this, [this] {
        Log::write(QStringLiteral("Selected row: %1").arg(tbTable->currentRow()));
    });

    // The first callback supplies the current rows, the second reports a changed one. indexOf
    // compares the shared pointers, so a row hidden by the filter, or replaced by a later load,
    // yields -1 and is not redrawn.
    m_refresher = std::make_unique<FeedRefresher>([this] { return m_data; },
                                                  [this](const FeedManagerRowPtr& row) {
                                                      const qsizetype index = m_filteredData.indexOf(row);
                                                      if (index >= 0) reloadRow(index);
                                                  });
}

// The refresher's callbacks use this object, so it is stopped before any member is destroyed.
ListingSession::~ListingSession() { m_refresher->stop(); }

void ListingSession::loadScanLabelMode() {
    if (ListingManagerSettings::useFBAMode()) m_isScanBoxShip = true;
}

// Rebuilds every row from the store and repairs missing values on the way: an empty feed name, a
// batch without a valid quantity, a feed without an item count. The repairs are written to the
// store objects and saved together after the loop. The rows are new objects, so pointers kept from
// an earlier load are no longer found in the lists.
void ListingSession::LoadData() {
    loadScanLabelMode();
    m_data.clear();
    const QList<Feed*> feeds = FeedUtils::getFeeds();
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;

    for (Feed* feed : feeds) {
        auto row = std::make_shared<FeedManagerRow>();
        row->batchid = feed->batchid();
        row->uploaddate = feed->uploaddate();
        if (feed->feedname().isEmpty()) {
            feed->setFeedname(QStringLiteral("Orvanta (%1)")
                                  .arg(QLocale::c().toString(feed->uploaddate().toLocalTime(),
                                                             QStringLiteral("MM/dd/yyyy HH:mm:ss"))));
        }
        QString name;
        Batch* batch = nullptr;
        // The batch name wins over the feed name. A feed without a batch, or with an unnamed one,
        // falls back to the feed name, which has just been filled if it was empty.
        if (!feed->staid().isEmpty()) {
            batch = STAUtilities::getBatch(feed->staid());
            if (batch) {
                name = batch->name();
                // Repaired before the row is filled, because items and totalQty below may both
                // take this quantity.
                if (batch->isNull(QStringLiteral("qty")) || batch->qty() < 0) fixBatchQty_moc(batch, context);
            }
        }
        row->feedname = name.isEmpty() ? feed->feedname() : name;
        row->feedtype = feed->feedtype();
        row->isfbamode = m_isScanBoxShip;
        row->marketplaceid = marketplaceId;
        row->placementOptionId = batch ? batch->placementoptionid() : QString();
        row->inboundPlanId = batch ? batch->inboundplanid() : QString();
        row->listfile = feed->listfile();
        row->status = feed->status();
        // The count comes from the cheapest source that has it: the stored value, the batch, then
        // the sent file. With nothing stored and a batch quantity of 40, the row shows 40 and the
        // feed keeps it, so the next load stops at this first test. A result of 0 is worked out
        // again each time.
        if (!feed->isNull(QStringLiteral("items")) && feed->items() > 0) {
            row->items = feed->items();
        } else if (batch) {
            row->items = batch->qty();
            feed->setItems(batch->qty());
        } else {
            const qint32 units = fixFeedItems(feed);
            feed->setItems(units);
            row->items = units;
        }
        row->skucount = feedNumber(*feed, "skucount");
        row->failedcount = feedNumber(*feed, "failedcount");
        row->readycount = feedNumber(*feed, "readycount");
        row->FeedDocumentId = feed->resultFeedDocumentId();
        row->lastupdate = feed->lastupdate();
        row->haserror = feed->haserror();
        row->processed = feedNumber(*feed, "processed");
        row->successful = feedNumber(*feed, "successful");
        row->STAID = feed->staid();
        if (batch) {
            row->shipmentCount = STAUtilities::countShipments(feed->staid());
            row->totalQty = batch->qty();
            row->totalQtyScanned = STAUtilities::countScanned(batch->batchid());
        } else {
            // Without a batch there is nothing to scan against, so the total simply repeats the
            // item count.
            row->shipmentCount = 0;
            row->totalQty = row->items;
            row->totalQtyScanned = 0;
        }
        m_data.append(row);
    }

    // One save covers the repairs of the whole loop. If it fails, the error is reported and the
    // rows are still shown with the repaired values.
    if (context && context->hasChanges()) {
        StoreError error;
        if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            Utilities::LogError_showMsg(error.toString(), true);
        }
    }
    // One refresh cycle per tab: a reload restarts it.
    if (!m_isClosed) m_refresher->start();
    filterTableData();
}

// Recounts a batch from its detail lines: the SKU count is the number of lines, the quantity their
// sum. The sum runs in 64 bits and is held between 0 and the 32-bit maximum, so lines of 5, 7 and
// -20 give 0 rather than -8, and the negative-quantity test in LoadData does not fire again.
void ListingSession::fixBatchQty_moc(Batch* batch, StoreContext* moc) {
    if (!batch) return;
    const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(moc, batch->batchid());
    qint64 qty = 0;
    for (BatchDetails* line : lines) qty += line->qty();
    batch->setSkus(static_cast<qint32>(lines.size()));
    batch->setQty(static_cast<qint32>(std::clamp<qint64>(qty, 0, std::numeric_limits<qint32>::max())));
}

// Adds up the quantities in the file that was sent, so "3" and "2" give 5. A missing feed, file
// name, file or readable content gives 0. Reading the file is slow next to the other sources,
// which is why LoadData asks here last.
qint32 ListingSession::fixFeedItems(Feed* feed) {
    if (!feed || feed->listfile().isEmpty()) return 0;
    const QString path = Utilities::BuildSentFile(feed->listfile());
    if (!QFile::exists(path)) return 0;
    const auto records = ImportExportFunctions().importFile(path);
    if (!records) return 0;
    qint64 units = 0;
    for (const OrvantaProduct& p : *records) units += NSString::intValue(p.quantity);
    return static_cast<qint32>(std::clamp<qint64>(units, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

// A row must pass both the search and the status filter. The search matches part of the name, with
// both sides folded, or the whole batch id exactly as typed; an empty search matches everything.
void ListingSession::filterTableData() {
    const QString search = Utilities::TrimString(txtSearch->text());
    const QString filter = cboFilter->currentText();
    const QString folded = Predicate::foldCaseAndDiacritics(search);
    m_filteredData.clear();
    for (const FeedManagerRowPtr& row : m_data) {
        if (!search.isEmpty() && !Predicate::foldCaseAndDiacritics(row->feedname).contains(folded) &&
            row->batchid != search) {
            continue;
        }
        // The filters look at counts rather than the feed status, so a feed with 6 ready and 2
        // failed SKUs appears under both Success and Failed.
        if (filter == QLatin1String("Success") && !(row->readycount > 0)) continue;
        // Processing means some SKUs have no outcome yet: 10 SKUs with 6 ready and 3 failed leave
        // one open and match, while 7 ready and 3 failed do not.
        if (filter == QLatin1String("Processing") && !(row->skucount > row->readycount + row->failedcount)) continue;
        if (filter == QLatin1String("Failed") && !(row->failedcount > 0)) continue;
        m_filteredData.append(row);
    }
    // Newest upload first; feeds with equal dates keep their order from m_data, so they do not
    // swap places between reloads.
    std::stable_sort(m_filteredData.begin(), m_filteredData.end(),
                     [](const FeedManagerRowPtr& a, const FeedManagerRowPtr& b) { return a->uploaddate > b->uploaddate; });
    reload();
}

void ListingSession::searchChanged() { scheduleApplySearchWithDelay(0.3); }

void ListingSession::cboStatusChanged() { scheduleApplySearchWithDelay(0.2); }

// Waits for a pause before filtering. Each call raises the generation and its delayed step runs
// only if no later call has come: three quick keystrokes make generations 1, 2 and 3, and only the
// third still matches when its turn comes. Typing and the filter box share the counter, so the
// latest change of either one wins.
void ListingSession::scheduleApplySearchWithDelay(double delaySeconds) {
    const quint64 generation = ++m_searchGeneration;
    // The tab may be destroyed during the delay; the guarded pointer then reads null, and is
    // tested again after each wait.
    QPointer<ListingSession> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(qRound64(delaySeconds * 1000)), [self, generation] {
        // The timer's callback is passed to the main thread before it touches any widget.
        Dispatch::asyncMain([self, generation] {
            // Never under a row's open dialog: the rows it acts on stay until it has closed.
            if (!self) return;
            SteadyWindows::whenSteady(self, [self, generation] {
                if (self && self->m_searchGeneration == generation) self->applySearch();
            });
        });
    });
}

void ListingSession::applySearch() { filterTableData(); }

void ListingSession::cmdRefreshClicked() {
    LoadData();
    // Every feed reloaded from the store; the feeds still at work are asked
    // by the refresh armed with the load, the SKUs waiting for their listing now.
    QString what = tr("Reloaded %n feed(s) from Orvanta's records.", nullptr, int(m_data.size()));
    const QString waiting = askWaitingSKUs(m_data);
    if (!waiting.isEmpty()) what += QLatin1Char(' ') + waiting;
    showRefreshed(what);
}

// Picks feeds whose status is final but whose SKUs are not all accounted for, such as 6 ready and
// 2 failed out of 10. Feeds with no final status are left out, as the refresher still asks about
// those. An empty result means nothing is due, and callers then add no sentence.
QString ListingSession::askWaitingSKUs(const QList<FeedManagerRowPtr>& rows) {
    QStringList ended;
    for (const FeedManagerRowPtr& row : rows) {
        if (row->readycount + row->failedcount < row->skucount && FeedRefresher::isFinalStatus(row->status)) {
            ended << row->batchid;
        }
    }
    const int due = FeedRefresher::askWaitingSKUsNow(ended);
    if (due <= 0) return {};
    return tr("%n SKU(s) waiting for their listing are looked up with Amazon within 15 seconds; the counts here "
              "change when Amazon lists them.",
              nullptr, due);
}

void ListingSession::showRefreshed(const QString& what) {
    // The time in front makes a repeated refresh recognisable even when its text is the same as
    // before.
    lblRefreshed->setText(
        QStringLiteral("%1 %2").arg(QLocale::c().toString(Clock::instance().now().toLocalTime(), QStringLiteral("HH:mm:ss")),
                                    what));
    lblRefreshed->show();
}

void ListingSession::reload() {
    if (!Dispatch::isMainThread()) {
        // Widgets may be touched on the main thread only; the caller waits until the table has
        // been rebuilt there.
        Dispatch::syncMain([this] { reload(); });
        return;
    }
    // Read before clearing, which resets the current row. The position is kept, not the feed:
    // after a new sort the same row number may hold another feed, and if row 5 was selected and
    // three rows remain, nothing is selected.
    const int selected = tbTable->currentRow();
    tbTable->clearContents();
    tbTable->setRowCount(static_cast<int>(m_filteredData.size()));
    if (selected >= 0 && selected < m_filteredData.size()) {
        tbTable->selectRow(selected);
        tbTable->scrollTo(tbTable->model()->index(selected, 0));
    }
    fillVisibleRows();
}

// Creates or refreshes the cells between the first and last visible row, so a long list costs no
// more than what fits on screen.
void ListingSession::fillVisibleRows() {
    if (m_filteredData.isEmpty()) return;
    const int height = tbTable->viewport()->height();
    int first = tbTable->rowAt(0);
    if (first < 0) first = 0;
    int last = tbTable->rowAt(std::max(0, height - 1));
    // rowAt gives -1 when no row reaches the bottom edge, so the end is estimated from the height
    // and capped at the last row. Starting at row 2 with room for three and a half rows gives 2 +
    // 3 + 1 = 6, or 3 if the list has just four rows.
    if (last < 0) last = std::min<int>(static_cast<int>(m_filteredData.size()) - 1, first + height / kRowHeight + 1);
    for (int i = first; i <= last && i < m_filteredData.size(); ++i) tableView_viewForTableColumn_row(i);
}

void ListingSession::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A taller table uncovers rows without any scrolling, so they are filled here too.
    fillVisibleRows();
}

// Reuses the row's cell if it has one, otherwise creates it and gives it to the table, which then
// owns it. Returns null for a row outside the filtered list.
ListingManagerCell* ListingSession::tableView_viewForTableColumn_row(qsizetype row) {
    if (row < 0 || row >= m_filteredData.size()) return nullptr;
    auto* cell = qobject_cast<ListingManagerCell*>(tbTable->cellWidget(static_cast<int>(row), 0));
    if (!cell) {
        cell = new ListingManagerCell;
        tbTable->setCellWidget(static_cast<int>(row), 0, cell);
    }
    // Row and delegate must be set before showData, which reads the row; the delegate brings the
    // cell's clicks to performAction_feed.
    cell->feed = m_filteredData.at(row);
    cell->feedfunction_delegate = this;
    cell->showData();
    return cell;
}

void ListingSession::refreshBatch(const FeedManagerRowPtr& row) { m_refresher->refreshNow(row); }

// Searches all loaded rows, so a feed hidden by the filter is refreshed too, with only its redraw
// left out. Nothing happens for an unknown id.
void ListingSession::reloadRowByBatchId(const QString& feedId) {
    for (const FeedManagerRowPtr& row : m_data) {
        if (row->batchid != feedId) continue;
        // False means the feed itself was not asked about. The message then reports the counts,
        // and SKUs without an outcome are looked up instead.
        const bool asked = m_refresher->refreshNow(row);
        QString what;
        if (asked) {
            what = row->status.isEmpty() ? tr("Feed %1: Amazon could not be asked now; it is asked again shortly.").arg(feedId)
                                         : tr("Feed %1: Amazon says %2.").arg(feedId, row->status);
        } else if (row->readycount + row->failedcount >= row->skucount) {
            what = tr("Feed %1: %2 of %3 SKUs ready, %4 failed; nothing is left to refresh.")
                       .arg(feedId)
                       .arg(row->readycount)
                       .arg(row->skucount)
                       .arg(row->failedcount);
        } else {
            what = tr("Feed %1: %2 of %3 SKUs ready.").arg(feedId).arg(row->readycount).arg(row->skucount);
        }
        if (!asked) {
            const QString waiting = askWaitingSKUs({row});
            if (!waiting.isEmpty()) what += QLatin1Char(' ') + waiting;
        }
        showRefreshed(what);
        const qsizetype index = m_filteredData.indexOf(row);
        if (index >= 0) reloadRow(index);
        return;
    }
}

void ListingSession::reloadRow(qsizetype index) {
    if (!Dispatch::isMainThread()) {
        Log::write(QStringLiteral("reload row child: %1").arg(index));
        // The index is checked only after the switch to the main thread, since the list may have
        // become shorter by then.
        Dispatch::syncMain([this, index] { reloadRow(index); });
        return;
    }
    Log::write(QStringLiteral("reload row main: %1").arg(index));
    if (index < 0 || index >= m_filteredData.size()) return;
    // A row out of view is drawn when it comes into view.
    if (tbTable->cellWidget(static_cast<int>(index), 0)) tableView_viewForTableColumn_row(index);
}

void ListingSession::closeMe() {
    // The flag keeps a later LoadData from restarting the refresher, which is stopped before its
    // rows are cleared.
    m_isClosed = true;
    m_refresher->stop();
    m_data.clear();
}

void ListingSession::performAction_feed(const QString& action, const FeedManagerRowPtr& feed) {
    // The action holds the row itself: a table rebuilt while its dialog is
    // open rebinds or deletes the cell that handed it in.
    const FeedManagerRowPtr row = feed;
    handleFunction_feed(action, row);
}

// Passes an action to the window, whose performAction_feed stores it and closes both tabs. When
// this returns, closeMe has already run here and m_data is empty, so a caller must not go on
// working with the loaded rows. Without a delegate nothing happens.
void ListingSession::handOn(const QString& key, const FeedManagerRowPtr& feed) {
    if (delegate) delegate->performAction_feed(key, feed);
}
