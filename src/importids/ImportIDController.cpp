/*
 * Drives the identifier import dialog from filling the list to storing the rows. Intake methods
 * append records to the shared list, and the table shows only a copy that reloadTable takes, so
 * code that adds or removes records has to call it afterwards. Process starts a background job
 * that works on the same list through an ImportIDLookup and reaches the window only by closures
 * handed to the GUI thread; ControlState brackets that run as busy, then idle. Import counts what
 * can be stored, lets ImportIDImporter build the rows, writes the SKU counter and then saves once,
 * rolling the rows back if either write fails.
 */
#include "importids/ImportIDController.h"

#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/SKULimit.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/ListingAPI.h"
#include "importids/IdentifierIntake.h"
#include "importids/ImportIDImporter.h"
#include "importids/ImportIDTableModel.h"
#include "platform/Alerts.h"
#include "platform/BackgroundJob.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRoad.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
#include <utility>

// What the lookup job asks of the window, from the job's thread: reloads
// and progress texts go to the window on the GUI thread while the job lives
// (the window owns the job, so a step never reaches a window that is gone).
class ImportIDController::JobHost : public ImportIDLookupHost {
public:
    // The window pointer is only captured here and used inside closures run through the cycle, so
    // the job's thread never touches a widget itself.
    JobHost(ImportIDController* window, SharedFlag stop) : m_window(window), m_stop(std::move(stop)) {}
    // The job sets the cycle when it begins and clears it when it ends. While it is null, reloads
    // and progress texts are dropped and pauses return at once.
    void setCycle(const BackgroundJob::Cycle* cycle) { m_cycle = cycle; }

    void reloadTable() override {
        if (m_cycle) m_cycle->toOwner([w = m_window] { w->reloadTable(); });
    }
    void showProgress(const QString& text) override {
        // The text is captured by copy, because the closure runs on another thread and must not
        // depend on the caller's string.
        if (m_cycle) m_cycle->toOwner([w = m_window, text] { w->showProgress(text); });
    }
    // A stop can come from either side: the flag that the window sets, or the cycle's own request
    // made by stopping the job. Either one is enough.
    bool stopRequested() const override { return m_stop.load() || (m_cycle && m_cycle->stopRequested()); }
    void pause(std::chrono::milliseconds duration) override {
        if (m_cycle) m_cycle->sleepFor(duration);
    }

private:
    ImportIDController* m_window;
    SharedFlag m_stop;
    // Not owned, and null outside a run; the methods above test it before each use.
    const BackgroundJob::Cycle* m_cycle = nullptr;
};

// The order matters: windowDidLoad puts the model into the table and sets the state of the
// buttons, so buildWindow must have created them all first. The record list exists from the
// initializer on and is shared with each lookup later.
ImportIDController::ImportIDController(QWidget* parent)
    : QDialog(parent), m_records(std::make_shared<ImportIDRecords>()) {
    setObjectName(QStringLiteral("ImportIDController"));
    setWindowTitle(tr("Import IDs"));
    setModal(true);
    buildWindow();
    windowDidLoad();
}

// Closures of the job capture this window, so a job that exists is told to stop and waited for
// before the members go. The flag is raised first, so that a step polling the host already sees it
// while the join waits.
ImportIDController::~ImportIDController() {
    if (m_job) {
        m_stop.store(true);
        m_job->stopAndJoin(5000);
    }
}

void ImportIDController::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    auto button = [this](const char* name, const QString& title) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog Qt makes push buttons auto-default, and Enter would then press one of them.
        // Switching this off keeps Enter, for example after typing into a cell, from starting a
        // command.
        b->setAutoDefault(false);
        return b;
    };

    auto* top = new QHBoxLayout;
    cmdFromClipboard = button("cmdFromClipboard", tr("From Clipboard"));
    cmdFromFile = button("cmdFromFile", tr("From File..."));
    chkHeader = new QCheckBox(tr("The file has a header line"), this);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));
    chkShowRestriction = new QCheckBox(tr("Check listing restrictions"), this);
    chkShowRestriction->setObjectName(QStringLiteral("chkShowRestriction"));
    top->addWidget(cmdFromClipboard);
    top->addWidget(cmdFromFile);
    top->addWidget(chkHeader);
    top->addStretch(1);
    top->addWidget(chkShowRestriction);
    layout->addLayout(top);

    tbList = new QTableView(this);
    tbList->setObjectName(QStringLiteral("tbList"));
    tbList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Remove takes the first selected row as the one to delete, which relies on at most one row
    // being selected.
    tbList->setSelectionMode(QAbstractItemView::SingleSelection);
    tbList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tbList->verticalHeader()->hide();
    tbList->setWordWrap(false);
    tbList->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tbList, 1);

    pnProgress = new QFrame(this);
    pnProgress->setObjectName(QStringLiteral("pnProgress"));
    auto* progress = new QHBoxLayout(pnProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progressBar = new QProgressBar(pnProgress);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    progressBar->setMaximumWidth(160);
    lblProcess = new QLabel(pnProgress);
    lblProcess->setObjectName(QStringLiteral("lblProcess"));
    progress->addWidget(progressBar);
    progress->addWidget(lblProcess, 1);
    layout->addWidget(pnProgress);

    auto* bottom = new QHBoxLayout;
    cmdRemoveRow = button("cmdRemoveRow", tr("Remove"));
    cmdClear = button("cmdClear", tr("Clear"));
    cmdProcess = button("cmdProcess", tr("Process"));
    cmdStop = button("cmdStop", tr("Stop"));
    cmdImportThisResult = button("cmdImportThisResult", tr("Import"));
    cmdCancel = button("cmdCancel", tr("Cancel"));
    bottom->addWidget(cmdRemoveRow);
    bottom->addWidget(cmdClear);
    bottom->addStretch(1);
    bottom->addWidget(cmdProcess);
    bottom->addWidget(cmdStop);
    bottom->addWidget(cmdImportThisResult);
    bottom->addWidget(cmdCancel);
    layout->addLayout(bottom);
    resize(1100, 600);

    connect(cmdFromClipboard, &QPushButton::clicked, this, &ImportIDController::cmdFromClipboardClick);
    connect(cmdFromFile, &QPushButton::clicked, this, &ImportIDController::cmdFromfileClick);
    connect(cmdProcess, &QPushButton::clicked, this, &ImportIDController::cmdProcessClick);
    connect(cmdStop, &QPushButton::clicked, this, &ImportIDController::cmdStopClick);
    connect(cmdRemoveRow, &QPushButton::clicked, this, &ImportIDController::cmdRemoveRowClick);
    connect(cmdClear, &QPushButton::clicked, this, &ImportIDController::cmdClearClick);
    connect(cmdImportThisResult, &QPushButton::clicked, this, &ImportIDController::cmdImportClick);
    connect(cmdCancel, &QPushButton::clicked, this, &ImportIDController::cmdCloseClick);
    // The clicked signal comes from the user's action only, not from setChecked, so code that sets
    // the box must call showHideRestriction itself.
    connect(chkShowRestriction, &QCheckBox::clicked, this, &ImportIDController::chkShowRestrictionClicked);
}

void ImportIDController::windowDidLoad() {
    m_listingAPI = std::make_shared<ListingAPI>(ListingAPI::InitUsingDefaultAccount());
    m_records->clear();
    // Without automatic replenishment the existing-SKU column is left out.
    m_model = new ImportIDTableModel(isUseReplishment_auto(), this);
    // The model passes an edited cell on to handleGridEdit, so the edit lands in the record list
    // and survives the next reload.
    m_model->setEditHandler([this](int row, const QString& text) { handleGridEdit(row, text); });
    // The model has to be in place before widths and hidden columns are set, since the header has
    // no sections to apply them to until then.
    tbList->setModel(m_model);
    static const std::pair<const char*, int> widths[] = {
        {"colsourceid", 120}, {"coltitle", 260}, {"colproductid", 105}, {"colrank", 80},  {"colvalid", 50},
        {"productgroup", 120}, {"binding", 90},  {"price", 70},         {"restriction", 240}, {"replist_sku", 140}};
    for (const auto& [id, width] : widths) {
        const int column = m_model->columnOf(QLatin1String(id));
        // A column the model does not have gives a negative index and is skipped, as "replist_sku"
        // is when replenishment is not automatic.
        if (column >= 0) tbList->setColumnWidth(column, width);
    }
    showHideRestriction(false);
    ControlState(false);
}

bool ImportIDController::isUseReplishment_auto() { return ScanListSettings().replenishmentAuto(); }

// Called on the GUI thread on load, on Process, and from the job's last closure. Stop is the one
// button enabled while busy, so the commands that add, remove, clear or import records cannot be
// clicked during a lookup.
void ImportIDController::ControlState(bool busy) {
    m_busy = busy;
    cmdProcess->setEnabled(!busy);
    cmdStop->setEnabled(busy);
    // The casts give the list one element type; the button and check box pointers differ, and the
    // loop could not deduce a common one.
    for (QWidget* w : {static_cast<QWidget*>(cmdImportThisResult), static_cast<QWidget*>(cmdClear),
                       static_cast<QWidget*>(cmdCancel), static_cast<QWidget*>(cmdRemoveRow),
                       static_cast<QWidget*>(cmdFromClipboard), static_cast<QWidget*>(cmdFromFile),
                       static_cast<QWidget*>(chkHeader), static_cast<QWidget*>(chkShowRestriction)}) {
        w->setEnabled(!busy);
    }
    pnProgress->setVisible(busy);
    // A running bar is an indeterminate one; a stopped bar stands still.
    if (busy) {
        progressBar->setRange(0, 0);
    } else {
        progressBar->setRange(0, 1);
        // Zero in the range 0 to 1 draws an empty bar, ready for the next run.
        progressBar->setValue(0);
    }
}

// ---------------------------------------------------------------- adding identifiers

QString ImportIDController::getMatchPartern() { return IdentifierIntake::matchPattern(); }

// Both the clipboard and the file path end here, so normalizing happens in one place. No test for
// duplicates is made here, and the table is not refreshed: the caller reloads once after its whole
// batch.
void ImportIDController::AddNewID(const QString& identifier) {
    m_records->append(ImportIDRecords::newRecord(IdentifierIntake::normalize(identifier)));
}

void ImportIDController::cmdFromClipboardClick() {
    try {
        const QString text = QApplication::clipboard()->text();
        for (const QString& code : IdentifierIntake::identifiersInText(text)) AddNewID(code);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Outside the try block on purpose of order: if an exception cuts the loop short, the codes
    // appended before it are still in the list and must be shown.
    reloadTable();
}

void ImportIDController::cmdFromfileClick() {
    const QString path = FileDialogs::openFile(this, tr("Import IDs"), QDir::homePath(), QStringLiteral("Text files (*.txt)"));
    // An empty path means the file dialog was cancelled; the list stays as it was.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing is added, and the seller is told why.
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The file cannot be read: %1 (%2)").arg(path, file.errorString()), QStringLiteral("Invalid"),
            true);
        return;
    }
    const QByteArray bytes = file.readAll();
    try {
        const IdentifierIntake::FileResult read = IdentifierIntake::identifiersInFile(bytes, chkHeader->isChecked());
        // The encoding is settled before the first record is appended, so a file that is refused
        // here adds nothing at all.
        if (!read.isUtf8) {
            Utilities::ShowMessage_title_isError(IdentifierIntake::notUtf8Message(path), QStringLiteral("Invalid"), true);
            return;
        }
        // A line that holds no product code is left out and named: searched
        // beside good codes it would keep them from being found.
        QStringList refused;
        // Identifiers and line numbers run in parallel: entry i of one belongs to entry i of the
        // other, which is why the loop counts instead of iterating over the codes.
        for (qsizetype i = 0; i < read.identifiers.size(); ++i) {
            const QString& code = read.identifiers.at(i);
            // The test uses the normalized form, since that is what gets stored, while the code
            // itself is passed on as read because AddNewID normalizes it.
            if (IdentifierIntake::isProductCode(IdentifierIntake::normalize(code))) {
                AddNewID(code);
            } else {
                // The line number is filled in first and the file's text last, so a percent sign
                // followed by a digit in that text is not taken for a placeholder.
                refused << QStringLiteral("Line %1: \u201C%2\u201D").arg(read.lineNumbers.value(i)).arg(code);
            }
        }
        if (!refused.isEmpty()) {
            // The accepted codes are put into the table before the message opens, so the user sees
            // them while reading which lines were left out.
            reloadTable();
            Utilities::ShowMessage_title_isError(
                QStringLiteral("These lines hold no ASIN, ISBN, UPC or EAN and were left out (%1):\n%2")
                    .arg(refused.size())
                    .arg(refused.join(QLatin1Char('\n'))),
                QStringLiteral("Import IDs"), true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    reloadTable();
}

// The row of the table is used directly as the index into the records, so both must be in the same
// order. The text is stored without the normalizing that AddNewID does.
void ImportIDController::handleGridEdit(int row, const QString& text) {
    try {
        if (row >= 0) m_records->setSourceId(row, text);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// ---------------------------------------------------------------- the lookup

QString ImportIDController::conditionMessage() const { return mCondition ? mCondition->message() : QString(); }

// Null strings are turned into empty ones, so both fields are non-null even when no condition is
// set, when the condition object has been deleted, or when no note was given.
ImportIDListingMatch ImportIDController::listingMatch() const {
    ImportIDListingMatch match;
    match.conditionMessage = conditionMessage().isNull() ? QStringLiteral("") : conditionMessage();
    match.note = mSelectedNote.isNull() ? QStringLiteral("") : mSelectedNote;
    return match;
}

void ImportIDController::cmdProcessClick() {
    if (!Utilities::isMWSReady()) {
        Utilities::warningMWSAccount();
        return;
    }
    if (m_busy) return;
    // The window is idle once the lookup has handed its results back; the
    // worker may still be closing that cycle for a moment: let it end, so a
    // quick second Process is not dropped.
    if (m_job && (m_job->isRunning() || m_job->isArmed()) && !m_job->join(5000)) return;
    // Lowered before the new host takes the flag; left raised by an earlier Stop, it would make
    // the new run skip its optional steps.
    m_stop.store(false);
    ControlState(true);
    showProgress(QStringLiteral("Find products..."));
    m_restrictionsAtStart = chkShowRestriction->isChecked();

    ImportIDPricingRules rules;
    // Without a main screen the default rules stay, but the fulfilment switch below is set in both
    // cases.
    if (mMainScreen) rules = ImportIDPricingRules::ofScreen(*mMainScreen, isFBA);
    rules.isFBA = isFBA;
    // The lookup takes the host by reference, so the host is created first and is kept alive
    // beside it, by the members and by the job's closure.
    m_host = std::make_shared<JobHost>(this, m_stop);
    m_lookup = std::make_shared<ImportIDLookup>(m_records, *m_host, rules);

    m_job = std::make_unique<BackgroundJob>(BackgroundJob::Options{QStringLiteral("Import IDs lookup"),
                                                                   std::chrono::milliseconds(0), 5000, {}});
    // Everything the job needs from check boxes and from the main screen's objects is read here,
    // on the GUI thread, and handed over by value, so the job does not read them while it runs.
    const bool restrictions = m_restrictionsAtStart;
    const QString condition = conditionMessage();
    const ImportIDListingMatch match = listingMatch();
    // The closure holds shared pointers of its own to host, lookup and listing client, so they
    // last as long as the job does, whatever the members point to by then.
    m_job->run([this, host = m_host, lookup = m_lookup, api = m_listingAPI, restrictions, condition,
                match](BackgroundJob::Cycle& cycle) {
        host->setCycle(&cycle);
        // The lookup starts a second after the click.
        cycle.sleepFor(std::chrono::milliseconds(1000));
        // Each step builds on the one before: products are found, then priced, and the two
        // optional steps follow. A stop is tested here only before the optional ones; restrictions
        // need the box ticked at the click, and listings need automatic replenishment.
        lookup->findProducts();
        lookup->ProcessPrices();
        if (restrictions && !host->stopRequested()) lookup->checkRestriction(condition);
        if (isUseReplishment_auto() && !host->stopRequested()) lookup->CheckReplishment(*api, match);
        // Reload and idle state travel in one closure, so the buttons come back only once the
        // table shows the final results.
        cycle.toOwner([this] {
            reloadTable();
            ControlState(false);
        });
        // The host outlives the cycle because the window still holds it. Clearing the pointer
        // turns later calls through the host into no-ops instead of uses of an ended cycle.
        host->setCycle(nullptr);
    });
}

// The job calls its lookup directly; this and the following forwarders run on the caller's own
// thread against the lookup of the latest Process click. Before the first click there is none, and
// they do nothing.
void ImportIDController::findProducts() {
    if (lookup()) lookup()->findProducts();
}

void ImportIDController::dofindProducts(const QStringList& identifiers) {
    if (lookup()) lookup()->dofindProducts(identifiers);
}

void ImportIDController::FillData(const Item& item) {
    if (lookup()) lookup()->FillData(item);
}

void ImportIDController::ProcessPrices() {
    if (lookup()) lookup()->ProcessPrices();
}

void ImportIDController::calculatePriceAndMinMax_prices(const QList<ItemOfferRequest>& requests,
                                                        const QList<PriceValues>& prices) {
    if (lookup()) lookup()->calculatePriceAndMinMax_prices(requests, prices);
}

// Uses the condition as it is at the moment of the call, whereas the job works with the message
// captured at the click.
void ImportIDController::checkRestriction() {
    if (lookup()) lookup()->checkRestriction(conditionMessage());
}

void ImportIDController::CheckReplishment() {
    if (lookup() && m_listingAPI) lookup()->CheckReplishment(*m_listingAPI, listingMatch());
}

void ImportIDController::CheckReplishmentByASINS(const QStringList& asins) {
    if (lookup() && m_listingAPI) lookup()->CheckReplishmentByASINS(asins, *m_listingAPI, listingMatch());
}

// From another thread the call is repeated on the GUI thread, where it takes the direct path to
// the label. The hop is synchronous, so the caller waits until the text is set.
void ImportIDController::showProgress(const QString& text) {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([this, text] { showProgress(text); });
        return;
    }
    lblProcess->setText(text);
}

// ---------------------------------------------------------------- list and window commands

void ImportIDController::cmdStopClick() {
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to stop?"),
                                            QStringLiteral("Stop Processing"), false) != kAlertFirstButton) {
        return;
    }
    // The flag goes up before the job is woken, so a step that comes out of its pause already
    // finds the stop request. The window stays busy here; it turns idle when the job's last
    // closure runs.
    m_stop.store(true);
    // Wakes a pause in progress; the job then ends with its last step.
    if (m_job) m_job->stop();
}

void ImportIDController::cmdRemoveRowClick() {
    if (m_records->isEmpty()) return;
    // The view has a selection model only once a table model is set, hence the test before asking
    // for rows.
    const QModelIndexList selected = tbList->selectionModel() ? tbList->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty()) return;
    const int row = selected.first().row();
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure you want to delete this row?"),
                                            QStringLiteral("Remove"), true) != kAlertFirstButton) {
        return;
    }
    // The table's row number is the record's index as of the last reload. The reload that follows
    // brings the two back in line, so the next removal hits the row the user sees.
    m_records->removeAt(row);
    reloadTable();
}

void ImportIDController::cmdClearClick() {
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to clear this list?"),
                                            QStringLiteral("Clear List"), true) != kAlertFirstButton) {
        return;
    }
    m_records->clear();
    reloadTable();
}

// Ends the modal run through done rather than reject, because reject below calls this method and
// the two would otherwise call each other without end.
void ImportIDController::cmdCloseClick() { done(QDialog::Rejected); }

// Qt routes both Escape and the close box through here. Returning without closing during a lookup
// leaves Stop as the user's way to end it.
void ImportIDController::reject() {
    if (m_busy) return;
    cmdCloseClick();
}

void ImportIDController::chkShowRestrictionClicked() { showHideRestriction(chkShowRestriction->isChecked()); }

// Only the view changes; the records keep their restriction texts. Ticking the box after a lookup
// therefore shows the column but checks nothing: Process starts that check, if the box is ticked
// when it is clicked.
void ImportIDController::showHideRestriction(bool show) {
    const int column = m_model->columnOf(QStringLiteral("restriction"));
    if (column >= 0) tbList->setColumnHidden(column, !show);
}

// Gives the model a copy of the list, so changes the job makes to the records appear only with the
// next reload. Call it on the GUI thread, since the view follows the model.
void ImportIDController::reloadTable() { m_model->reload(m_records->snapshot()); }

// Counts the records themselves, so it can differ from the rows on display until the table is
// reloaded.
int ImportIDController::numberOfRowsInTableView() const { return int(m_records->size()); }

QString ImportIDController::tableView_viewForTableColumn_row(const QString& columnIdentifier, int row) const {
    // One snapshot serves both the range test and the read, so a change to the list between the
    // two cannot make the index invalid.
    const QList<OVProductDetails> list = m_records->snapshot();
    if (row < 0 || row >= list.size()) return QString();
    return ImportIDTableModel::cellText(list[row], columnIdentifier);
}

// A result of 0 may also mean that there is no store context or that counting failed, so it does
// not prove that the scan list is empty.
quint32 ImportIDController::getRowCount() {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    return context ? ImportIDImporter(*context).getRowCount() : 0;
}

void ImportIDController::cmdImportClick() {
    const bool restrict = chkShowRestriction->isChecked();
    ImportIDImporter::Inputs inputs;
    // Counts, messages and inserted rows all come from this one copy, so the numbers the user is
    // told agree with the records the importer goes through.
    inputs.records = m_records->snapshot();
    inputs.condition = mCondition;
    inputs.note = mSelectedNote;
    inputs.shelf = shelfLocation;
    inputs.restrict = restrict;
    const int valid = ImportIDImporter::validCount(inputs.records);
    const int restricted = ImportIDImporter::restrictedCount(inputs.records, restrict);
    // Records whose offers or fees could not be had are never imported at a
    // price nobody saw.
    const int unpriced = ImportIDImporter::unpricedCount(inputs.records);
    // Unpriced records are counted among the valid ones, so the difference is what can be
    // imported. With 5 valid and 2 unpriced, 3 remain and the import goes on; with 5 and 5 it ends
    // here.
    if (valid - unpriced == 0) {
        Utilities::ShowMessage_title_isError(QStringLiteral("There is no valid product to import."),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    if (unpriced > 0) {
        QStringList left;
        for (const OVProductDetails& r : inputs.records) {
            // The same test as in unpricedCount, so the message names exactly the records that
            // were counted.
            if (r.isvalid && !r.priceError.isEmpty()) left.append(r.sourceid);
        }
        Utilities::ShowMessage_title_isError(
            QStringLiteral("These products could not be priced and are not imported: %1")
                .arg(ImportIDLookup::namesText(left)),
            QStringLiteral("Not priced"), true);
    }
    // Restricted records are left out unless the user chooses otherwise. The importer looks at
    // this only when the restriction box is ticked; with the box off they are imported without a
    // question.
    bool exclude = true;
    if (restrict && restricted > 0) {
        AlertRequest ask;
        ask.message = QStringLiteral("There are restriction products. What would you like to do?");
        ask.informative = QStringLiteral("");
        ask.windowTitle = QStringLiteral("Restriction");
        ask.warning = true;
        // The order of the buttons carries the meaning: the first one includes the restricted
        // products, and any other answer keeps them out. Reordering the texts alone would reverse
        // the choice.
        ask.buttons = {QStringLiteral("Include Retriction Products"), QStringLiteral("Exclude Restriction Products")};
        if (Alerts::run(ask) == kAlertFirstButton) exclude = false;
    }
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) {
        Utilities::ShowMessage_title_isError(QStringLiteral("The product list cannot be opened."), QStringLiteral("Error"), true);
        return;
    }
    // What the import brings into the main context (rows, ticket numbers,
    // shelf counters, outbox records) is told apart from what other windows
    // left pending, so that a failed save takes back only the import.
    const QSet<StoreObject*> pendingBefore = context->pendingObjects();
    ImportIDImporter importer(*context);
    const std::optional<QList<ScanListObject*>> rows = importer.insertRows(inputs, exclude);
    // A stored quantity that is not a valid count ends here as well. In both cases the importer
    // gives up before it makes a row, so there is nothing to roll back.
    if (!rows) return;  // the list could not be read: shown, and the window stays
    Log::write(QStringLiteral("Import IDs: %1 rows added to the scan list").arg(rows->size()));
    // The SKU counter the rows took their numbers from is on disk before the
    // rows are: a stop between the two leaves a gap in the numbers, never a
    // number the next scan gives a second row. Not written: nothing is stored.
    if (!rows->isEmpty() && !AppSettings().sync()) {
        context->rollbackObjectsPendingSince(pendingBefore);
        Log::write(QStringLiteral("Import IDs: the SKU counter could not be written; the %1 rows are taken back")
                       .arg(rows->size()));
        Utilities::LogError_showMsg(
            QStringLiteral("The SKU counter could not be saved to the settings file, so the rows were not added."), true);
        return;
    }
    // One save for every row. A failure is shown and the import is taken
    // back whole: nothing of it waits for a later save, which would store
    // the rows a second time once the seller imports again; the window and
    // its list stay for that.
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
        context->rollbackObjectsPendingSince(pendingBefore);
        Log::write(QStringLiteral("Import IDs: the %1 rows were not stored and are taken back").arg(rows->size()));
        Utilities::LogError_showMsg(error.description, true);
        return;
    }
    // One warning for the import, as a scanned row's cut SKU gets.
    if (importer.cutSKUs() > 0) SKULimit::showCutWarning();
    Utilities::playSoundOK();
    // Accepted is reported only on this path; each failure above returns early and leaves the
    // window open with its list.
    done(QDialog::Accepted);
}
