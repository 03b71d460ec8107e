/*
 * Shows the lines of one batch in a table where the user ticks lines and types new quantities,
 * then applies them to a copy of the batch rather than to the batch itself. Edits go straight into
 * the row objects, which the full list m_allproducts and the displayed list m_filteredProducts
 * share, and row numbers from the table refer to the displayed list. The batch id and rows must be
 * in place before the first show, when the set-up reads them. On a Yes, doUpdate makes the copy,
 * runs the plan workflow on it as a modal window, and then either moves feed and boxes over or
 * gives the copy up. m_busy marks that stretch and blocks closing.
 */
#include "sta/UpdateSTAContent.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "catalog/CenterWindow.h"
#include "platform/Alerts.h"
#include "platform/CountText.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/ScannerBurstGuard.h"
#include "platform/BusyPanel.h"
#include "platform/ProgressSpinner.h"
#include "sta/BatchContentUpdate.h"
#include "sta/OVStartNewBatch.h"
#include "sta/PlanCancellation.h"
#include "platform/LinkLabel.h"
#include "sta/STASettings.h"
#include "sta/STAUtilities.h"
#include "sta/UpdateSTAContentModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Milliseconds given to runLoopSlice after a Yes and before doUpdate starts, so that pending
// events are handled between the question and the work.
constexpr int kConfirmSliceMs = 200;
// Milliseconds given to runLoopSlice once the busy panel is shown. The copying that follows runs
// in the same call, so the panel needs this time to be painted first.
constexpr int kUpdateSliceMs = 100;

// A button that Return never presses: a scanner ends every code it types
// into the search field with Return, which would otherwise press the
// window's default button (or the button holding the focus while the window
// is busy) and open its question.
QPushButton* contentButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    // Inside a QDialog a push button is an auto-default button unless told otherwise, so clearing
    // the default flag alone would not keep Return away from it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The sort key of a row in a column: texts compared without letter case, numbers as numbers.
QVariant contentSortKey(const ShipmentItem& row, const QString& column) {
    if (column == QLatin1String("sku")) return row.SKU.toLower();
    if (column == QLatin1String("name")) return row.Name.toLower();
    if (column == QLatin1String("condition")) return row.Condition.toLower();
    if (column == QLatin1String("asin")) return row.ASIN.toLower();
    if (column == QLatin1String("fnsku")) return row.FNSKU.toLower();
    // Units still to scan: a line of 10 with 4 scanned sorts as 6, the same figure the cell shows.
    if (column == QLatin1String("remaining")) return row.Quantity - row.Scanned;
    if (column == QLatin1String("qty")) return row.Quantity;
    // A line without a new quantity sorts as -1, below a typed 0, so ascending order puts the
    // lines without an entry first.
    if (column == QLatin1String("newqty")) return row.newqty.value_or(-1);
    // Any other column, such as "select", gives an invalid key. Two of those compare as equal, so
    // the stable sort leaves the rows in their order.
    return {};
}

// The type of the first key decides for both, so the two must come from the same column. Numbers
// are compared as integers, which puts 9 before 10; as text, "10" would come first.
bool contentKeyLess(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QString) return a.toString() < b.toString();
    return a.toLongLong() < b.toLongLong();
}

}  // namespace

// The position in this list is the column's number in the table: the widths, the sort indicator
// and the span of the group rows all count on it. Moving an identifier means adjusting the widths
// set in the constructor.
const QStringList& UpdateSTAContent::columnIdentifiers() {
    static const QStringList ids = {QStringLiteral("select"),    QStringLiteral("sku"),  QStringLiteral("name"),
                                    QStringLiteral("condition"), QStringLiteral("remaining"), QStringLiteral("asin"),
                                    QStringLiteral("fnsku"),     QStringLiteral("qty"),  QStringLiteral("newqty")};
    return ids;
}

UpdateSTAContent::UpdateSTAContent(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UpdateSTAContent"));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(tr("Search SKU or name"));
    txtSearch->setClearButtonEnabled(true);
    // Typing, pasting and the clear button all pass through here, so the list is filtered anew at
    // each change. performSort has to block this signal when it empties the field.
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchFieldChanged(txtSearch); });

    m_model = new UpdateSTAContentModel(*this);
    tbProduct = new QTableView(this);
    tbProduct->setObjectName(QStringLiteral("tbProduct"));
    tbProduct->setModel(m_model);
    tbProduct->verticalHeader()->hide();
    tbProduct->verticalHeader()->setDefaultSectionSize(tableView_heightOfRow());
    tbProduct->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProduct->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    tbProduct->horizontalHeader()->setStretchLastSection(false);
    // The widths go by position in columnIdentifiers: 0 is the tick, 1 the SKU, 2 the name, and
    // the remaining columns share one width.
    tbProduct->setColumnWidth(0, 30);
    tbProduct->setColumnWidth(1, 160);
    tbProduct->setColumnWidth(2, 300);
    for (int c = 3; c < columnIdentifiers().size(); ++c) tbProduct->setColumnWidth(c, 90);

    auto* watchText = new QLabel(tr("Need to delete an item or change a quantity? Read how it works"), this);
    watchText->setObjectName(QStringLiteral("lblWatchText"));
    lblWatch = new QLabel(this);
    lblWatch->setObjectName(QStringLiteral("lblWatch"));

    auto* busy = new BusyPanel(this);
    busy->setAutoFillBackground(true);
    boxInprogress = busy;
    progressIcon = busy->progressIcon;
    lblCurrentProcessStatus = busy->lblCurrentProcessStatus;

    cmdResetWorkflow = contentButton("cmdResetWorkflow", tr("Reset Workflow"), this);
    cmdClose = contentButton("cmdClose", tr("Close"), this);
    cmdConfirm = contentButton("cmdConfirm", tr("Confirm"), this);
    connect(cmdResetWorkflow, &QPushButton::clicked, this, [this] { cmdResetWorkflowClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    connect(cmdConfirm, &QPushButton::clicked, this, [this] { cmdConfirmClicked(); });

    auto* top = new QHBoxLayout;
    top->addWidget(watchText);
    top->addWidget(lblWatch);
    top->addStretch(1);
    top->addWidget(txtSearch);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(boxInprogress, 1);
    bottom->addWidget(cmdResetWorkflow);
    bottom->addWidget(cmdClose);
    bottom->addWidget(cmdConfirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tbProduct, 1);
    layout->addLayout(bottom);
    resize(1000, 560);

    // A code scanned into the search field while the window is busy (or cut
    // by a wait) is dropped whole, never filtered by a fragment.
    new ScannerBurstGuard(this, [this] { return m_busy; }, this);
}

UpdateSTAContent::~UpdateSTAContent() = default;

void UpdateSTAContent::showEvent(QShowEvent* event) {
    // A dialog can be shown more than once, but the set-up must run once, or a later show would
    // reset the sort and the search. The flag is set before the call so that a show event arriving
    // during the set-up does not start it again.
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
    QDialog::showEvent(event);
}

// ============================================================================ set-up

void UpdateSTAContent::windowDidLoad() {
    centerWindowOnScreen(this);
    // -1 stands for "no update done". doUpdate sets 1 when the feed and the boxes have both gone
    // over, and the dialog's result follows from it.
    m_selectedAction = -1;
    boxInprogress->raise();
    boxInprogress->hide();
    m_staname = STAUtilities::getSTAName(m_staid);
    setWindowTitle(QStringLiteral("Update STA: %1").arg(m_staname));

    m_sortColumn = QStringLiteral("sku");
    m_sortAscending = true;
    performSort();
    // The header shows the starting sort; sorting on a click comes after it.
    tbProduct->horizontalHeader()->setSortIndicator(int(columnIdentifiers().indexOf(m_sortColumn)), Qt::AscendingOrder);
    // Turning sorting on makes the view sort at once by the column and direction its header shows,
    // so the indicator has to be set before this call.
    tbProduct->setSortingEnabled(true);
    STAWatchVideo();

    // Group rows are headings and do not count: a batch made up of headings alone has nothing to
    // change, so Confirm stays disabled.
    const bool anyItem = std::any_of(m_allproducts.cbegin(), m_allproducts.cend(),
                                     [](const ShipmentItemPtr& r) { return r && !r->isgrouprow; });
    if (!anyItem) cmdConfirm->setEnabled(false);
}

void UpdateSTAContent::STAWatchVideo() {
    showLinkLabel(lblWatch, QStringLiteral("here."), STASettings().editQuantitiesHelpURL());
}

// ============================================================================ busy state

void UpdateSTAContent::doControlStatus_title(bool busy, const QString& title) {
    lblCurrentProcessStatus->setText(title);
    controlStatus(busy);
}

void UpdateSTAContent::controlStatus(bool busy) {
    // Set before any control changes, as reject, closeEvent and the scanner guard go by this flag
    // and not by the look of the window.
    m_busy = busy;
    if (busy) {
        progressIcon->startAnimation();
        boxInprogress->show();
        boxInprogress->raise();
    } else {
        progressIcon->stopAnimation();
        boxInprogress->hide();
    }
    const bool anyItem = std::any_of(m_allproducts.cbegin(), m_allproducts.cend(),
                                     [](const ShipmentItemPtr& r) { return r && !r->isgrouprow; });
    // The test for an item is repeated here because leaving the busy state would otherwise enable
    // Confirm on a batch without items, undoing what windowDidLoad decided.
    cmdConfirm->setEnabled(!busy && anyItem);
    for (QWidget* control :
         {static_cast<QWidget*>(tbProduct), static_cast<QWidget*>(cmdClose), static_cast<QWidget*>(txtSearch)}) {
        control->setEnabled(!busy);
    }
}

void UpdateSTAContent::setProcessStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

void UpdateSTAContent::runLoopSlice(int ms) {
    // A slice function, when set, takes the place of the normal event pumping. doUpdate hands the
    // same function to the plan workflow, so that both wait in the same way.
    if (m_slice) {
        m_slice(ms);
    } else {
        Dispatch::pumpFor(ms);
    }
}

void UpdateSTAContent::showException(const std::exception& exception) { Utilities::LogException_showMsg(exception, true); }

// ============================================================================ search and sort

void UpdateSTAContent::searchFieldChanged(QLineEdit* sender) {
    if (sender) filterTableData(sender->text());
}

void UpdateSTAContent::filterTableData(const QString& text) {
    // Trimmed and lowered once, then matched anywhere in the name or SKU: " ab " finds the SKU
    // "X-AB1". Blanks alone count as no search.
    const QString needle = Utilities::TrimString(text).toLower();
    if (needle.isEmpty()) {
        m_filteredProducts = m_allproducts;
    } else {
        m_filteredProducts.clear();
        for (const ShipmentItemPtr& row : m_allproducts) {
            if (!row) continue;
            // Group rows pass whatever the search text is, so a shipment's heading stays visible
            // even when none of its items match.
            if (row->isgrouprow || row->Name.toLower().contains(needle) || row->SKU.toLower().contains(needle)) {
                m_filteredProducts << row;
            }
        }
    }
    reloadTable();
}

void UpdateSTAContent::tableView_sortDescriptorsDidChange(const QString& column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending;
    performSort();
}

// Rebuilds the displayed list from all rows: the headings keep their stored order, and the sort
// works within each shipment. With headings S1, S2 and the SKUs b (S1), a (S2), c (S1), ascending
// order gives S1, b, c, S2, a. An item is listed only under a heading that bears its ShipmentId.
void UpdateSTAContent::performSort() {
    QList<ShipmentItemPtr> groups;
    QList<ShipmentItemPtr> items;
    for (const ShipmentItemPtr& row : m_allproducts) {
        if (!row) continue;
        (row->isgrouprow ? groups : items) << row;
    }
    std::stable_sort(items.begin(), items.end(), [this](const ShipmentItemPtr& a, const ShipmentItemPtr& b) {
        const QVariant ka = contentSortKey(*a, m_sortColumn);
        const QVariant kb = contentSortKey(*b, m_sortColumn);
        // Descending order swaps the two keys instead of negating the result. A negated "less"
        // would be true both ways for equal keys, which std::stable_sort does not allow.
        return m_sortAscending ? contentKeyLess(ka, kb) : contentKeyLess(kb, ka);
    });
    m_filteredProducts.clear();
    for (const ShipmentItemPtr& group : groups) {
        m_filteredProducts << group;
        for (const ShipmentItemPtr& item : items) {
            if (item->ShipmentId == group->ShipmentId) m_filteredProducts << item;
        }
    }
    // A search in effect is dropped.
    const QSignalBlocker quiet(txtSearch);
    // Were the signal not blocked, clearing the field would call filterTableData with an empty
    // text, and that would replace the list just grouped and sorted with m_allproducts.
    txtSearch->clear();
    reloadTable();
}

void UpdateSTAContent::reloadTable() {
    m_model->reload();
    // The view keeps spans by row number, not by row content. Left in place, the spans of the
    // former list would stretch over item rows after a sort or a search.
    tbProduct->clearSpans();
    for (int row = 0; row < m_filteredProducts.size(); ++row) {
        if (tableView_isGroupRow(row)) tbProduct->setSpan(row, 0, 1, int(columnIdentifiers().size()));
    }
}

// ============================================================================ table data source and delegate

qint64 UpdateSTAContent::numberOfRowsInTableView() const { return m_filteredProducts.size(); }

bool UpdateSTAContent::tableView_isGroupRow(qint64 row) const {
    // value() gives an empty pointer for a row outside the list, so a stale or negative row number
    // reads as "not a group row". The other row methods rely on the same behaviour.
    const ShipmentItemPtr item = m_filteredProducts.value(row);
    return item && item->isgrouprow;
}

QVariant UpdateSTAContent::tableView_objectValueForTableColumn_row(const QString& column, qint64 row) const {
    const ShipmentItemPtr item = m_filteredProducts.value(row);
    if (!item) return {};
    if (column == QLatin1String("select")) return item->selected.value_or(false);
    if (column == QLatin1String("sku")) return item->SKU;
    if (column == QLatin1String("name")) return item->Name;
    if (column == QLatin1String("condition")) return item->Condition;
    if (column == QLatin1String("remaining")) return item->Quantity - item->Scanned;
    if (column == QLatin1String("asin")) return item->ASIN;
    if (column == QLatin1String("fnsku")) return item->FNSKU;
    if (column == QLatin1String("qty")) return item->Quantity;
    // No entry gives an invalid value and so an empty cell, which keeps "nothing entered" apart
    // from an entered 0.
    if (column == QLatin1String("newqty")) return item->newqty ? QVariant(*item->newqty) : QVariant();
    return {};
}

bool UpdateSTAContent::tableView_shouldEditTableColumn_row(const QString& column, qint64 row) const {
    const ShipmentItemPtr item = m_filteredProducts.value(row);
    if (!item || item->isgrouprow) return false;
    if (column == QLatin1String("select")) return true;
    // A new quantity can be typed only on a ticked line, so that an unticked line does not gain an
    // entry that tickedRows would leave out.
    if (column == QLatin1String("newqty")) return item->selected.value_or(false);
    return false;
}

bool UpdateSTAContent::tableView_setObjectValue_forTableColumn_row(const QVariant& value, const QString& column,
                                                                   qint64 row) {
    const ShipmentItemPtr item = m_filteredProducts.value(row);
    if (!item || item->isgrouprow) return false;
    if (column == QLatin1String("select")) {
        const bool ticked = value.toBool();
        item->selected = ticked;
        if (ticked) {
            // Ticking starts the new quantity at 0, so a ticked line has a number even when the
            // user types none. Unticking drops the entry, and ticking again begins at 0, not at
            // the former number.
            item->newqty = 0;
        } else {
            item->newqty.reset();
        }
        // The row is announced, not just the tick: the new quantity has changed with it, and the
        // text colour depends on the tick.
        m_model->rowChanged(int(row));
        return true;
    }
    if (column == QLatin1String("newqty")) {
        // Units beyond those scanned, so that the line's total stays a count;
        // a refused entry leaves the cell as it was.
        const qint64 room = std::max<qint64>(0, CountText::kLargestCount - std::max<qint64>(0, item->Scanned));
        // With 40 units scanned, the largest entry is kLargestCount - 40, so scanned and new units
        // together reach kLargestCount at most. A negative scanned count is taken as 0, and one
        // above the limit leaves room for 0 only.
        const std::optional<qint64> quantity = CountText::typed(value.toString(), room);
        if (!quantity) return false;
        item->newqty = *quantity;
        m_model->rowChanged(int(row));
        return true;
    }
    return false;
}

// The column is ignored: a ticked line is red across its whole width.
QColor UpdateSTAContent::tableView_willDisplayCell_forTableColumn_row(const QString&, qint64 row) const {
    const ShipmentItemPtr item = m_filteredProducts.value(row);
    if (item && item->selected.value_or(false)) return QColor(Qt::red);
    return QApplication::palette().color(QPalette::Text);
}

// ============================================================================ buttons

QList<ShipmentItemPtr> UpdateSTAContent::tickedRows() const {
    QList<ShipmentItemPtr> ticked;
    // Goes through all rows, not the displayed ones, so a line ticked before a search that now
    // hides it is still part of the update.
    for (const ShipmentItemPtr& row : m_allproducts) {
        if (row && row->selected.value_or(false)) ticked << row;
    }
    return ticked;
}

void UpdateSTAContent::cmdConfirmClicked() {
    // Checked before the question is asked: without a tick there is no change to apply. Reset
    // Workflow has no such check.
    if (tickedRows().isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select SKUS you want to change"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("Are you sure that you want to apply these changes to the STA: %1").arg(m_staname),
            QStringLiteral("Update STA"), true) == kAlertFirstButton) {
        runLoopSlice(kConfirmSliceMs);
        doUpdate();
    }
    doControlStatus_title(false, QString());
}

// Takes the same path as Confirm but works without ticks: doUpdate then makes the copy with an
// empty list of changes and runs the plan workflow for it. Lines that are ticked are still passed
// on.
void UpdateSTAContent::cmdResetWorkflowClicked() {
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure that you want to reset STA: %1").arg(m_staname),
                                            QStringLiteral("Reset STA"), true) == kAlertFirstButton) {
        runLoopSlice(kConfirmSliceMs);
        doUpdate();
    }
    doControlStatus_title(false, QString());
}

void UpdateSTAContent::cmdCloseClick() {
    // Clears the outcome before the dialog ends, so that closing does not read as an update done.
    m_selectedAction = -1;
    done(QDialog::Rejected);
}

void UpdateSTAContent::reject() {
    // Escape and the title bar's close are Close; an update at work is not broken off.
    if (m_busy) return;
    cmdCloseClick();
}

void UpdateSTAContent::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // An ignored close event leaves the window open. Otherwise the base class is called, which
        // ends a visible dialog through reject and so through cmdCloseClick.
        event->ignore();
        return;
    }
    m_selectedAction = -1;
    QDialog::closeEvent(event);
}

// ============================================================================ the update

QString UpdateSTAContent::cloneNewBatch() { return BatchContentUpdate(*this, m_staid).cloneNewBatch(tickedRows()); }

// This and the neighbouring methods build a BatchContentUpdate for the one call, so nothing held
// in that object carries over to the next step. What ties the steps together is m_staid, the batch
// being copied, and the id of the copy.
void UpdateSTAContent::cloneBatch_newBatchId(StoreContext& context, const QString& newBatchId) {
    BatchContentUpdate(*this, m_staid).cloneBatch_newBatchId(context, newBatchId);
}

void UpdateSTAContent::cloneBatchItems_newBatchId(StoreContext& context, const QString& newBatchId) {
    BatchContentUpdate(*this, m_staid).cloneBatchItems_newBatchId(context, newBatchId);
}

void UpdateSTAContent::changeLocalBatchContents_newBatchId(StoreContext& context, const QString& newBatchId) {
    // The ticks are read at the moment of the call, not remembered from an earlier step.
    BatchContentUpdate(*this, m_staid).changeLocalBatchContents_newBatchId(context, newBatchId, tickedRows());
}

void UpdateSTAContent::updateTotalOnBatch_newBatchId(StoreContext& context, const QString& newBatchId) {
    BatchContentUpdate(*this, m_staid).updateTotalOnBatch_newBatchId(context, newBatchId);
}

bool UpdateSTAContent::changeFeed_newBatchId(const QString& newBatchId) {
    return BatchContentUpdate(*this, m_staid).changeFeed_newBatchId(newBatchId);
}

// The three readers from here on do not use m_staid: what to read is named by the argument, so
// they can be asked about the old batch or the copy.
QList<PackingGroups*> UpdateSTAContent::getPackgroups_staid(StoreContext& context, const QString& batchid) {
    return BatchContentUpdate::getPackgroups_staid(context, batchid);
}

QList<BoxContent*> UpdateSTAContent::getScannedBoxContent_shipmentid(StoreContext& context, const QString& packGroupId) {
    return BatchContentUpdate::getScannedBoxContent_shipmentid(context, packGroupId);
}

QList<Boxes*> UpdateSTAContent::getBoxes_shipmentid(StoreContext& context, const QString& packGroupId) {
    return BatchContentUpdate::getBoxes_shipmentid(context, packGroupId);
}

StoreContext* UpdateSTAContent::getManagedObject() {
    AppDelegate* app = AppDelegate::shared();
    // Null when there is no AppDelegate, so a caller has to test the result before using it.
    return app ? app->managedObjectContext() : nullptr;
}

bool UpdateSTAContent::transferBoxes(const QString& newBatchId) {
    return BatchContentUpdate(*this, m_staid).transferBoxes(newBatchId);
}

// The two exits before the workflow leave the window open for another try. Once the workflow has
// run, the window closes whatever the outcome, and the dialog's result tells the caller whether
// the update went through.
void UpdateSTAContent::doUpdate() {
    doControlStatus_title(true, BatchContentUpdate::copyStatusText());
    runLoopSlice(kUpdateSliceMs);
    const QString newBatchId = cloneNewBatch();
    if (newBatchId.isEmpty()) {
        doControlStatus_title(false, QString());
        return;  // nothing was stored: the window stays open
    }
    // The plan the update replaces: unread, the copy is given up and nothing
    // is sent (the error is shown), so the old plan is never left open beside
    // a new one.
    const std::optional<QString> oldPlanId = STAUtilities::readSTAInboundPlanId(m_staid);
    // "Could not be read" and "has no plan" differ here: no value stops the update, while an empty
    // id is a valid answer and is passed on to the workflow as it is.
    if (!oldPlanId) {
        // The copy holds no plan yet.
        BatchContentUpdate(*this, m_staid).discardCopy(newBatchId);
        doControlStatus_title(false, QString());
        return;
    }

    bool allowContinue = false;
    {
        // The block ends the workflow window's life before the feed and boxes are moved or the
        // copy is given up. Its answer is therefore taken into allowContinue inside the block.
        OVStartNewBatch workflow(this);
        if (m_slice) workflow.setRunLoopSlice(m_slice);
        // The workflow is given the copy as its batch, while the old batch appears only as the
        // workflow id further down. These settings must all be made before Modal::run, which
        // returns when the workflow has ended.
        workflow.set_staid(newBatchId);
        workflow.setIsUpdateSTA(true);
        workflow.setOldShippingPlanId(*oldPlanId);
        // Every copy looks for the plans that the lost replies of earlier copies may have made.
        workflow.setWorkflowId(m_staid);
        Modal::run(workflow);
        allowContinue = workflow.AllowContinue();
    }

    if (allowContinue) {
        // The boxes are moved only after the feed has succeeded. If either step fails,
        // m_selectedAction keeps its -1 and the dialog ends as rejected, without the copy being
        // given up.
        if (changeFeed_newBatchId(newBatchId) && transferBoxes(newBatchId)) m_selectedAction = 1;
    } else {
        Log::write(QStringLiteral("The update of batch %1 did not go through; its copy %2 is removed").arg(m_staid, newBatchId));
        abandonCopy(newBatchId);
    }
    doControlStatus_title(false, QString());
    done(m_selectedAction == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void UpdateSTAContent::abandonCopy(const QString& newBatchId) {
    // Unread, the copy may hold a plan: it is kept, so its plan is not lost
    // (the error is shown).
    const std::optional<QString> copyPlanId = STAUtilities::readSTAInboundPlanId(newBatchId);
    if (!copyPlanId) return;
    const QString planId = *copyPlanId;
    // An empty id means the copy never got a plan, so there is nothing to cancel and the copy can
    // go at once.
    if (!planId.isEmpty()) {
        QString error;
        const std::optional<bool> active = PlanCancellation::isListedActive(planId, &error);
        // A plan known to be inactive needs no cancelling. When its state is active or cannot be
        // told, cancelling is tried, since a needless try costs less than a plan left open. The
        // test for a missing answer must come first, as the value is read right after it.
        if ((!active || *active) && !PlanCancellation::doCancelSTA(*this, planId)) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The workflow %1 made for this update could not be cancelled. Please cancel it on your "
                               "Amazon Account")
                    .arg(planId),
                QStringLiteral("Update STA"), true);
        }
    }
    // Reached even when cancelling failed. The message before it names the plan, so the seller
    // still has the id once the copy is gone.
    BatchContentUpdate(*this, m_staid).discardCopy(newBatchId);
}
