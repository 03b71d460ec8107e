/*
 * Builds the main scanning window, wires its controls to their actions and carries it from
 * start-up to quit. The constructor registers the commands, builds the widgets, and then
 * awakeFromNib() attaches the store's models and fills the controls from the settings. Whether a
 * control can be used depends on two things joined in Commands::controlStatus(): the availability
 * of its command and the busy state, which is read from the visibility of the progress panel.
 * Background work is created or started late and stopped early, because it reports back to widgets
 * that live on the GUI thread. An event filter on the application supplies window closings, focus
 * changes, hint hovering and the grid's width changes.
 */
#include "scanlist/OVScanListController.h"

#include "app/SupportTicketService.h"
#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "platform/CountText.h"
#include "catalog/CatalogSettings.h"
#include "catalog/PriceCombox.h"
#include "catalog/ctrPriceItem.h"
#include "mftickets/MFTicketCommands.h"
#include "mftickets/RowTicketEdits.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketLabelHistory.h"
#include "mftickets/TicketUploader.h"
#include "platform/CommandHandlers.h"
#include "platform/Commands.h"
#include "platform/Dispatch.h"
#include "platform/ProgressSpinner.h"
#include "platform/Log.h"
#include "platform/SteadyWindows.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVDetailedListing.h"
#include "scanlist/ScanListColumns.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListCellPainter.h"
#include "scanlist/ScanListTable.h"
#include "spapi/UsageUploader.h"
#include "platform/BackgroundJob.h"
#include "scanlist/ListingStatusWatcher.h"
#include "scanlist/ListingSubmitter.h"
#include "scanlist/MissingDimensionLoop.h"
#include "platform/ScannerBurstGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// Belongs to the process and not to a window: the one-time block of awakeFromNib() runs while this
// is false, and sets it near its end. A second window built in the same process goes past that
// block until resetStartupForTests() clears the flag.
std::atomic<bool> g_startupDone{false};
// Filled from the stored catalog setting during start-up and kept in memory from then on. It is
// atomic, so it can be read and set without a lock.
std::atomic<bool> g_euWarningAcknowledged{false};

// The extended-price area: the panel and the summary box share it, free-positioned.
constexpr int kExtendedWidth = 430;
// Used for the fixed-size place, for the price list that fills it and for the panel m_summary
// builds over the same spot. A change here therefore moves all three together.
constexpr int kExtendedHeight = 150;

// The name becomes the Qt object name, by which findChild() and style sheets find the label. It is
// read as Latin-1, so it has to stay plain ASCII to match the names used elsewhere.
QLabel* makeLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// An icon drawn in code: a round badge with a character.
QPixmap badge(QChar glyph, const QColor& color) {
    // The badge is drawn at 32 by 32; a caller that needs it smaller scales the result. A new
    // pixmap holds undefined pixels, so it is filled with transparency before anything is drawn.
    // The disc starts at 1 and is 30 wide, which leaves a one-pixel rim so that its smoothed edge
    // is not cut off.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    // The pen was switched off so that the disc gets no outline. Text is drawn with the pen, so it
    // has to be set again or the character would not appear.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(glyph));
    return pixmap;
}

}  // namespace

// One instance for the process, created at the first call; C++ makes that creation thread-safe.
// The window reads which services are filled in while it is being constructed, in
// registerCommands(), so they should be in place before then.
MainScreenServices& MainScreenServices::shared() {
    static MainScreenServices services;
    return services;
}

// ============================================================================ construction

static_assert(OVScanListController::kWatcherInterval == ListingStatusWatcher::kInterval);
// The controller repeats the constants of its two loops as its own. These checks stop the build
// when one side is changed without the other.
static_assert(OVScanListController::kWatcherBatch == ListingStatusWatcher::kBatch);
static_assert(OVScanListController::kWatcherRecheckSeconds == ListingStatusWatcher::kRecheckSeconds);
static_assert(OVScanListController::kWatcherGiveUpSeconds == ListingStatusWatcher::kGiveUpSeconds);
static_assert(OVScanListController::kMissingDimensionInterval == MissingDimensionLoop::kInterval);
static_assert(OVScanListController::kMissingDimensionRecheckSeconds == MissingDimensionLoop::kRecheckSeconds);
static_assert(OVScanListController::kMissingDimensionBatch == MissingDimensionLoop::kBatch);

// The order matters. The members of the initialiser list come first because buildWindow() already
// asks m_summary for its panel and awakeFromNib() already uses m_startJobs. The watcher and the
// missing-dimension loop come after awakeFromNib(), since that is where mainContext is set.
OVScanListController::OVScanListController(QWidget* parent)
    : QMainWindow(parent),
      m_startJobs(std::make_unique<BackgroundJob>(
          BackgroundJob::Options{QStringLiteral("start of the periodic jobs"), std::chrono::milliseconds(0), 5000, {}})),
      m_listing(std::make_unique<ListingSubmitter>(*this)),
      m_replenishment(std::make_unique<ReplenishmentRoad>(*this)),
      m_summary(std::make_unique<ScanListSummary>(*this, nullptr)) {
    setObjectName(QStringLiteral("mainscreen"));
    setProperty("identifier", QStringLiteral("mainscreen"));
    registerCommands();
    buildWindow();
    awakeFromNib();
    // The guard asks for the busy state through this callback. isVisibleTo() answers whether the
    // panel would show if the content area did, so the answer stays right while the window itself
    // is hidden or minimised.
    m_burstGuard = std::make_unique<ScannerBurstGuard>(
        this, [this] { return boxInprogress && boxInprogress->isVisibleTo(centralWidget()); });
    // The loops work with the main context the start-up opened.
    m_watcher = std::make_unique<ListingStatusWatcher>(mainContext, [] { return OVScanListController::shouldExit(); });
    // The flag passed here is the one controlListFunctions() sets from the FBA mode.
    m_missingDimensionLoop = std::make_unique<MissingDimensionLoop>(
        mainContext, isAllowCheckingMissingDimension, [] { return OVScanListController::shouldExit(); });
    // Every quit waits for a listing in flight, and stops the periodic jobs
    // while the main queue still runs.
    if (AppDelegate* delegate = AppDelegate::shared()) {
        // The delegate keeps these steps, and they may be called when the screen is already gone.
        // The QPointer then reads null and the step does nothing. The listing comes first and the
        // jobs second, so a listing in flight still has its helpers around it.
        QPointer<OVScanListController> self(this);
        delegate->setQuitSteps({[self] {
                                    if (self) self->finishListingBeforeQuit();
                                },
                                [self] {
                                    if (self) self->stopBackgroundJobs();
                                }});
    }
}

// Does nothing when no listing runs. Otherwise it puts the busy panel up and waits for the final
// step, with kQuitListingWaitMs as the bound.
void OVScanListController::finishListingBeforeQuit() {
    if (!m_listing->isRunning()) return;
    Log::write(QStringLiteral("Quit asked while a listing is sent: waiting for it to finish"));
    // The busy state stays shown until the listing's final step has run.
    boxInprogress->show();
    // show() alone leaves the panel where it last was; this centres it and lifts it above the
    // content.
    placeBusyPanel();
    m_listing->waitForFinalStep(kQuitListingWaitMs);
}

// The start job goes first because it is the one that leads to callBackgroundThreads(), which
// creates the usage uploader; stopped last, it could start work behind this method's back. The
// three uploaders are null until they have been started, hence the tests. The watcher and the loop
// exist from the constructor on, before the quit steps are handed over.
void OVScanListController::stopBackgroundJobs() {
    m_startJobs->stopAndJoin(BackgroundJob::Options{}.stopBoundMs);
    if (m_usageUploader) m_usageUploader->stopAndJoin();
    if (m_ticketUploader) m_ticketUploader->stopAndJoin();
    if (m_counterUploader) m_counterUploader->stopAndJoin();
    m_watcher->stop();
    m_missingDimensionLoop->stop();
}

// Everything that can call back into the screen is cut off here, while the members are still
// whole. The widgets themselves are deleted later, by the base class.
OVScanListController::~OVScanListController() {
    // A listing in progress finishes first (its completion still reaches
    // this screen); then every background job is stopped and joined, each
    // within its bound, before anything of the screen goes.
    waitForListing(5000);
    // The warehouse windows go with the screen they report to.
    for (QPointer<QWidget>* window : {&mMFInventoryMap, &mMFPicklist, &mMFScanSold}) {
        // A window that was already deleted has left its QPointer null, and deleting null does
        // nothing. The pointer is cleared afterwards so that each entry ends in the same state.
        delete window->data();
        *window = nullptr;
    }
    // These objects were given this screen, its context or callbacks into it, so they go before
    // the widgets and members they use. The start job is ended before the uploaders, as in
    // stopBackgroundJobs().
    m_burstGuard.reset();
    m_startJobs.reset();
    m_listing.reset();
    m_watcher.reset();
    m_missingDimensionLoop.reset();
    m_usageUploader.reset();
    m_ticketUploader.reset();
    m_counterUploader.reset();
    // The application object can already be gone when the screen is destroyed late, and qApp is
    // null then. Left installed, the filter would go on receiving events for a screen that is
    // being taken apart.
    if (qApp) qApp->removeEventFilter(this);
    // The grid's columns go with the window's children: nothing is stored then.
    if (theTable) theTable->horizontalHeader()->disconnect(this);
    // The child widgets are deleted by the QWidget destructor, when this class's own members no
    // longer exist, while signal connections end only later, in the QObject destructor. A signal
    // sent by a dying combo or spin box would reach a half-destroyed screen, so the connections
    // are cut by hand.
    if (cboPrices) cboPrices->disconnect(this);
    if (spPrice) {
        spPrice->spPrice()->disconnect(this);
        spPrice->cboBy()->disconnect(this);
    }
    // These four handlers captured a plain this in registerCommands(). An empty handler replaces
    // each one, so that a command triggered afterwards does not run into a deleted screen.
    CommandHandlers::setHandler(QStringLiteral("ReloadSettings"), {});
    CommandHandlers::setHandler(QStringLiteral("ReloadConditionNotes"), {});
    CommandHandlers::setHandler(QString::fromLatin1(ScanListTable::kDidBeginEditing), {});
    CommandHandlers::setHandler(QString::fromLatin1(ScanListTable::kDidEndEditing), {});
    // The context came from the application delegate and does not belong to this screen, so the
    // hook awakeFromNib() put into it is taken out again.
    if (mainContext) mainContext->setCommitEditingHook(nullptr);
    m_lifetime.reset();
}

// The object name is the command name under which controlForCommand() finds the button, so
// renaming one means renaming the command too. The button starts as a child of the window and
// moves to another parent when a layout takes it.
QPushButton* OVScanListController::makeButton(const char* name, const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// The calls depend on one another. The busy panel needs the central widget, so that is set first;
// the menus connect the MF button, so the bottom bar is built before them. The application-wide
// filter is installed last, once the widgets it compares against exist.
void OVScanListController::buildWindow() {
    // The content scrolls when the screen is smaller than the window needs.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contentScroll"));
    // The content follows the size of the window and is scrolled only when the window becomes
    // smaller than the content's minimum.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A click on bare space of the screen leaves the focus where it is (the
    // scan field): only the screen's controls take it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("contentView"));
    m_content = central;
    scroll->setWidget(central);
    setCentralWidget(scroll);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(12, 8, 16, 13);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    // Only the entry area has a stretch factor, so it takes the spare width; the picture and the
    // pricing area keep their own.
    top->addWidget(buildEntryArea(), 1);
    picProduct = makeLabel("picProduct", QString(), central);
    picProduct->setFixedSize(120, 150);
    picProduct->setAlignment(Qt::AlignCenter);
    picProduct->setFrameShape(QFrame::StyledPanel);
    top->addWidget(picProduct, 0, Qt::AlignTop);
    top->addWidget(buildPricingArea(), 0, Qt::AlignTop);
    column->addLayout(top);

    lblRejectMessage = makeLabel("lblRejectMessage", QString(), central);
    QPalette reject = lblRejectMessage->palette();
    reject.setColor(QPalette::WindowText, QColor(190, 30, 45));
    lblRejectMessage->setPalette(reject);
    column->addWidget(lblRejectMessage);

    buildGrid();
    column->addWidget(grid, 1);
    column->addWidget(buildBottomBar());

    buildBusyPanel();
    buildMenus();
    buildSupplierPane();
    // Installed on the application, the filter sees the events of all objects of the GUI thread
    // and not just those of this window. eventFilter() therefore picks its cases by comparing the
    // watched object.
    qApp->installEventFilter(this);
}

// A grid of five columns: labels in column 0, controls from column 1 on. Column 3 holds the
// condition note and takes the extra width when the window grows.
QWidget* OVScanListController::buildEntryArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("entryArea"));
    auto* form = new QGridLayout(area);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);

    // Scanner field and its button.
    form->addWidget(makeLabel("lblBarcode", tr("Barcode:"), area), 0, 0);
    barCodeTextField = new QLineEdit(area);
    barCodeTextField->setObjectName(QStringLiteral("barCodeTextField"));
    barCodeTextField->setPlaceholderText(tr("Scan or type ISBN, UPC, EAN, ASIN or FNSKU"));
    QFont big = barCodeTextField->font();
    // Enlarges the scan field relative to the user's own font: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    barCodeTextField->setFont(big);
    form->addWidget(barCodeTextField, 0, 1, 1, 3);
    connect(barCodeTextField, &QLineEdit::returnPressed, this, &OVScanListController::barCodeEntered);
    cmdAddBarcode = makeButton("cmdAddBarcode", tr("Add"));
    form->addWidget(cmdAddBarcode, 0, 4);
    connect(cmdAddBarcode, &QPushButton::clicked, this, &OVScanListController::cmdAddBarcodeClicked);

    // Listing mode.
    form->addWidget(makeLabel("lblListingMode", tr("Listing Mode:"), area), 1, 0);
    cboListingMode = new QComboBox(area);
    cboListingMode->setObjectName(QStringLiteral("cboListingMode"));
    // comboBoxSelectionDidChange() recognises the combo by this property and ignores a sender
    // without it.
    cboListingMode->setProperty("identifier", QStringLiteral("cboListingMode"));
    // These texts are data and not only captions, which is why they are not passed through tr().
    // listingModeActivated() stores the chosen text as the listing method, and
    // syncListingModeCombo() and controlListFunctions() recognise it by its words. The positions
    // count too: 0 is bulk, 1 is detailed.
    cboListingMode->addItems({QStringLiteral("Bulk Listing"), QStringLiteral("Detailed Listing")});
    // Nothing is chosen until syncListingModeCombo() has read the stored method. Without this the
    // combo would show its first entry as if it had been picked.
    cboListingMode->setCurrentIndex(-1);
    form->addWidget(cboListingMode, 1, 1);

    // Condition and condition note.
    form->addWidget(makeLabel("lblCondition", tr("Condition:"), area), 2, 0);
    cboCondition = new QComboBox(area);
    cboCondition->setObjectName(QStringLiteral("cboCondition"));
    cboCondition->setMinimumWidth(150);
    form->addWidget(cboCondition, 2, 1);
    form->addWidget(makeLabel("lblConditionNote", tr("Note:"), area), 2, 2);
    cboConditionNote = new QComboBox(area);
    cboConditionNote->setObjectName(QStringLiteral("cboConditionNote"));
    cboConditionNote->setMinimumWidth(220);
    // Keeps the combo's width independent of its entries. A long note would otherwise widen the
    // whole entry area.
    cboConditionNote->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    form->addWidget(cboConditionNote, 2, 3);
    cmdBuildNote = makeButton("cmdBuildNote", tr("Build Note"));
    form->addWidget(cmdBuildNote, 2, 4);
    connect(cmdBuildNote, &QPushButton::clicked, this, &OVScanListController::cmdShowNote);

    // Supplier.
    form->addWidget(makeLabel("lblSupplier", tr("Supplier:"), area), 3, 0);
    cboSupplier = new QComboBox(area);
    cboSupplier->setObjectName(QStringLiteral("cboSupplier"));
    cboSupplier->setEditable(true);
    form->addLayout(supplierEntryRow(area), 3, 1);

    // Purchase and expiry dates.
    auto* dates = new QHBoxLayout;
    chkDatePurchase = new QCheckBox(tr("Date Purchased"), area);
    chkDatePurchase->setObjectName(QStringLiteral("chkDatePurchase"));
    dtDatePurchased = new QDateEdit(area);
    dtDatePurchased->setObjectName(QStringLiteral("dtDatePurchased"));
    dtDatePurchased->setCalendarPopup(true);
    chkExpiry = new QCheckBox(tr("Expiry Date"), area);
    chkExpiry->setObjectName(QStringLiteral("chkExpiry"));
    dtExpiryDate = new QDateEdit(area);
    dtExpiryDate->setObjectName(QStringLiteral("dtExpiryDate"));
    dtExpiryDate->setCalendarPopup(true);
    dates->addWidget(chkDatePurchase);
    dates->addWidget(dtDatePurchased);
    dates->addSpacing(16);
    dates->addWidget(chkExpiry);
    dates->addWidget(dtExpiryDate);
    dates->addStretch(1);
    form->addLayout(dates, 3, 2, 1, 3);

    // Shelf location of merchant-fulfilled stock.
    lblShelfLocation = makeLabel("lblShelfLocation", tr("Shelf Location:"), area);
    form->addWidget(lblShelfLocation, 4, 0);
    cboShelfLocation = new QComboBox(area);
    cboShelfLocation->setObjectName(QStringLiteral("cboShelfLocation"));
    form->addWidget(cboShelfLocation, 4, 1);

    // Price mode and its amount.
    form->addWidget(makeLabel("lblPriceMode", tr("Price:"), area), 5, 0);
    auto* priceRow = new QHBoxLayout;
    cboPrices = new PriceCombox(area);
    cboPrices->setObjectName(QStringLiteral("cboPrices"));
    cboPrices->setMinimumWidth(170);
    priceRow->addWidget(cboPrices);
    imgBoxHintPrice = makeLabel("imgBoxHintPrice", QString(), area);
    // The badge is drawn at 32 pixels and scaled down to 18 with smoothing, so the same drawing
    // serves both hint icons.
    imgBoxHintPrice->setPixmap(badge(QLatin1Char('?'), QColor(37, 104, 215)).scaled(18, 18, Qt::KeepAspectRatio,
                                                                                       Qt::SmoothTransformation));
    priceRow->addWidget(imgBoxHintPrice);
    priceRow->addSpacing(8);
    lblPriceLabel = makeLabel("lblPriceLabel", tr("Default Price"), area);
    priceRow->addWidget(lblPriceLabel);
    boxPrice = new QGroupBox(area);
    boxPrice->setObjectName(QStringLiteral("boxPrice"));
    boxPrice->setFlat(true);
    boxPrice->setFixedSize(230, 34);
    boxPrice->setStyleSheet(QStringLiteral("QGroupBox#boxPrice { border: 0; margin: 0; padding: 0; }"));
    priceRow->addWidget(boxPrice);
    priceRow->addStretch(1);
    form->addLayout(priceRow, 5, 1, 1, 4);

    form->setColumnStretch(3, 1);
    return area;
}

QWidget* OVScanListController::buildPricingArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pricingArea"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    // The extended-price panel and the summary box sit in one free-positioned place.
    auto* place = new QWidget(area);
    place->setObjectName(QStringLiteral("extendedPlace"));
    // This widget has no layout, so its children keep the geometry they are given and may lie over
    // one another. Its fixed size is what reserves the room in the pricing area.
    place->setFixedSize(kExtendedWidth, kExtendedHeight);
    lstExtendedPrice = new QScrollArea(place);
    lstExtendedPrice->setObjectName(QStringLiteral("lstExtendedPrice"));
    lstExtendedPrice->setGeometry(0, 0, kExtendedWidth, kExtendedHeight);
    // The inner widget keeps its own height and is scrolled, instead of being squeezed into the
    // visible part. The vertical bar is always shown, so the usable width does not change with the
    // number of price lines.
    lstExtendedPrice->setWidgetResizable(false);
    lstExtendedPrice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstExtendedPrice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_summary->buildPanel(place, kExtendedHeight);
    layout->addWidget(place);

    auto* offers = new QHBoxLayout;
    cmdShowPrime = makeButton("cmdShowPrime", tr("Prime Offers"));
    cmdShowAllOffer = makeButton("cmdShowAllOffer", tr("All Offers"));
    offers->addStretch(1);
    offers->addWidget(cmdShowPrime);
    offers->addWidget(cmdShowAllOffer);
    layout->addLayout(offers);
    connect(cmdShowPrime, &QPushButton::clicked, this, &OVScanListController::cmdShowPrimeClick);
    connect(cmdShowAllOffer, &QPushButton::clicked, this, &OVScanListController::cmdShowAllOfferClick);
    return area;
}

// Sets up the view only. The model, the column widths and the delegates of single columns follow
// in awakeFromNib(), once the store's context is known.
void OVScanListController::buildGrid() {
    grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    auto* layout = new QVBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    theTable = new ScanListTable(grid);
    theTable->setObjectName(QStringLiteral("theTable"));
    // The painter serves the columns without a delegate of their own. A view does not take
    // ownership of its delegate, so the table is given as the parent that deletes it.
    theTable->setItemDelegate(new ScanListCellPainter(theTable));
    theTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    theTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    theTable->setAlternatingRowColors(true);
    theTable->setWordWrap(false);
    theTable->setMinimumHeight(180);
    // A cell opens for editing on a double-click, F2 or Return; the row
    // number is the list's own.
    theTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    theTable->verticalHeader()->setVisible(false);
    theTable->verticalHeader()->setDefaultSectionSize(22);
    theTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    theTable->horizontalHeader()->setSectionsMovable(true);
    theTable->horizontalHeader()->setStretchLastSection(false);
    theTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Besides the filter on the application, the viewport gets this one directly, so one resize
    // can reach eventFilter() twice. scaleColumnsUniformly() copes with that, because the second
    // call finds no change of width.
    theTable->viewport()->installEventFilter(this);
    layout->addWidget(theTable);

    cboCellCountryOfOrigin = new CountryOfOriginCell(this);
    cboCellCountryOfOrigin->setObjectName(QStringLiteral("cboCellCountryOfOrigin"));
    // The supplier column edits through a combo of the suppliers, widened as it opens.
    cboCellSupplier = new SupplierCell(this);
    cboCellSupplier->setObjectName(QStringLiteral("cboCellSupplier"));
    cboCellSupplier->setWillPopUp([this](QComboBox* combo) { comboBoxWillPopUp(combo); });
    // The names are asked for through a callback because the suppliers are loaded later, by
    // LoadSupplierList() at start-up. Until then the list is empty.
    cboCellSupplier->setNames([this] {
        QStringList names;
        if (suppliers) {
            for (const SupplierObject& s : *suppliers) names << s.suppliername;
        }
        return names;
    });
    // Index i here is the logical column i of the model, since both are made from
    // scanListColumns() in the same order. A column the seller drags elsewhere keeps its logical
    // index, so looking up by identifier stays right.
    for (const ScanListColumn& c : scanListColumns()) m_columnIds.append(QString::fromLatin1(c.identifier));
    theTable->setReadOnlyColumns({int(m_columnIds.indexOf(QStringLiteral("colRowNo")))});
}

// Lays out two rows: marketplace, counts and help above, the command buttons below. The MF button
// is the only command button not connected here; buildMenus() does that together with its menu.
QWidget* OVScanListController::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;

    picMarketplace = makeLabel("picMarketplace", QString(), bar);
    picMarketplace->setFixedSize(32, 24);
    picMarketplace->setScaledContents(true);
    row->addWidget(picMarketplace);
    lblMarketPlaceName = makeLabel("lblMarketPlaceName", QString(), bar);
    row->addWidget(lblMarketPlaceName);
    row->addSpacing(16);
    row->addWidget(m_summary->buildCountWeightLine(bar));
    row->addSpacing(16);
    imgHintListingManager = makeLabel("imgHintListingManager", QString(), bar);
    imgHintListingManager->setPixmap(badge(QLatin1Char('i'), QColor(37, 104, 215)));
    row->addWidget(imgHintListingManager);
    cmdListingManager = makeButton("cmdListingManager", tr("Listing Manager"));
    cmdListingManager->setParent(bar);
    row->addWidget(cmdListingManager);
    row->addStretch(1);
    cmdHelp = makeButton("cmdHelp", tr("Help"));
    cmdHelp->setParent(bar);
    row->addWidget(cmdHelp);
    rows->addLayout(row);

    // The command buttons, pinned to the lower right corner.
    auto* corner = new QHBoxLayout;
    corner->addStretch(1);
    bottom_right_stackview = new QWidget(bar);
    bottom_right_stackview->setObjectName(QStringLiteral("bottom_right_stackview"));
    auto* group = new QHBoxLayout(bottom_right_stackview);
    group->setContentsMargins(0, 0, 0, 0);
    // equalizeButtonWidths() looks at the direct children of this widget only, so a command button
    // has to sit here to get the common width.
    pnButton = new QWidget(bottom_right_stackview);
    pnButton->setObjectName(QStringLiteral("pnButton"));
    auto* buttons = new QHBoxLayout(pnButton);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    cmdListProduct = makeButton("cmdListProduct", tr("List Products"));
    cmdPrintLabel = makeButton("cmdPrintLabel", tr("Print Label"));
    cmdPrintProductId = makeButton("cmdPrintProductId", tr("Product ID"));
    cmdPrintFNSKU = makeButton("cmdPrintFNSKU", tr("FNSKU"));
    cmdPrintTicket = makeButton("cmdPrintTicket", tr("Print Ticket"));
    cmdMFInventory = makeButton("cmdMFInventory", tr("MF"));
    cmdDeleteRow = makeButton("cmdDeleteRow", tr("Delete Row"));
    cmdClearAll = makeButton("cmdClearAll", tr("Clear All"));
    cmdImport = makeButton("cmdImport", tr("Import"));
    cmdExport = makeButton("cmdExport", tr("Export"));
    cmdBatchListing = makeButton("cmdBatchListing", tr("Batch List"));
    cmdSettings = makeButton("cmdSettings", tr("Settings"));
    cmdExit = makeButton("cmdExit", tr("Exit"));
    // The order of this list is the order on screen, left to right. The first entry also sets the
    // width of all the others, so putting another button in front changes the whole row.
    for (QPushButton* b : {cmdListProduct, cmdPrintLabel, cmdPrintProductId, cmdPrintFNSKU, cmdPrintTicket,
                           cmdMFInventory, cmdDeleteRow, cmdClearAll, cmdImport, cmdExport, cmdBatchListing,
                           cmdSettings, cmdExit}) {
        b->setParent(pnButton);
        buttons->addWidget(b);
    }
    group->addWidget(pnButton);
    corner->addWidget(bottom_right_stackview);
    rows->addLayout(corner);

    // Exit closes the window like its title bar does, so it passes through closeEvent() as well.
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    // The preferences window is served by its own subsystem, which registers
    // the command and its handler at start-up.
    connect(cmdSettings, &QPushButton::clicked, this,
            [this] { CommandHandlers::trigger(QStringLiteral("cmdSettings"), this); });
    connect(cmdHelp, &QPushButton::clicked, this, &OVScanListController::cmdHelpClick);
    connect(cmdListingManager, &QPushButton::clicked, this, &OVScanListController::cmdShowListingManagerClick);
    connect(cmdPrintFNSKU, &QPushButton::clicked, this, &OVScanListController::cmdPrintFNSKULabel);
    connect(cmdPrintProductId, &QPushButton::clicked, this, &OVScanListController::cmdPrintProductIdClicked);
    connect(cmdPrintLabel, &QPushButton::clicked, this, &OVScanListController::didClickPrintLabelButton);
    connect(cmdPrintTicket, &QPushButton::clicked, this, &OVScanListController::cmdPrintTicketClick);
    connect(cmdListProduct, &QPushButton::clicked, this, [this] { cmdListBttClick(cmdListProduct); });
    connect(cmdDeleteRow, &QPushButton::clicked, this, &OVScanListController::didClickDeleteRowButton);
    connect(cmdClearAll, &QPushButton::clicked, this, &OVScanListController::clearData);
    connect(cmdImport, &QPushButton::clicked, this, &OVScanListController::didClickImportList);
    connect(cmdBatchListing, &QPushButton::clicked, this, &OVScanListController::showBatchLising);
    connect(cmdExport, &QPushButton::clicked, this, &OVScanListController::didClickExportList);
    return bar;
}

// The parent is the scroll area and not the content inside it, so the panel stays in the middle
// while the content is scrolled. No layout manages it there: placeBusyPanel() positions it by
// hand.
void OVScanListController::buildBusyPanel() {
    boxInprogress = new QFrame(centralWidget());
    boxInprogress->setObjectName(QStringLiteral("boxInprogress"));
    boxInprogress->setFrameShape(QFrame::StyledPanel);
    boxInprogress->setAutoFillBackground(true);
    boxInprogress->setFixedSize(420, 90);
    auto* layout = new QVBoxLayout(boxInprogress);
    progressIcon = new ProgressSpinner(boxInprogress);
    progressIcon->setObjectName(QStringLiteral("progressIcon"));
    lblCurrentProcessStatus = makeLabel("lblCurrentProcessStatus", QString(), boxInprogress);
    lblCurrentProcessStatus->setAlignment(Qt::AlignCenter);
    lblCurrentProcessStatus->setWordWrap(true);
    layout->addWidget(lblCurrentProcessStatus);
    layout->addWidget(progressIcon, 0, Qt::AlignHCenter);
    boxInprogress->hide();
}

// The object names given to the actions are command names where MainScreenCommands has one.
// applyCommandAvailability() uses the name of each MF action as its command, so an entry added to
// that menu needs a matching name.
void OVScanListController::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* save = file->addAction(tr("&Save"), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->saveAction();
    });
    save->setObjectName(QStringLiteral("saveAction"));
    save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit Orvanta"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);

    mnuListing = menuBar()->addMenu(tr("&List"));
    mnuListing->setObjectName(QStringLiteral("mnuListing"));
    mnuFBA = mnuListing->addAction(tr("List Fulfilled by Amazon"));
    mnuFBA->setObjectName(MainScreenCommands::ListingMenuFBA);
    mnuFBA->setProperty("tag", kListSTATag);
    mnuFBM = mnuListing->addAction(tr("List Fulfilled by Merchant"));
    mnuFBM->setObjectName(MainScreenCommands::ListingMenuFBM);
    mnuFBM->setProperty("tag", kListMerchantTag);
    connect(mnuFBA, &QAction::triggered, this, [this] { ScanBoxAndShipClicked(mnuFBA); });
    connect(mnuFBM, &QAction::triggered, this, [this] { ListByMerchantClicked(mnuFBM); });

    // This menu is owned by the window but not added to the menu bar; it belongs to the MF button
    // connected below. Each entry passes its own action on as the sender.
    MFMenu = new QMenu(tr("MF"), this);
    MFMenu->setObjectName(QStringLiteral("MFMenu"));
    QAction* map = MFMenu->addAction(tr("Inventory Map"));
    map->setObjectName(MainScreenCommands::InventoryMap);
    QAction* pick = MFMenu->addAction(tr("Pick List"));
    pick->setObjectName(MainScreenCommands::PickList);
    QAction* sold = MFMenu->addAction(tr("Scan Sold Tickets"));
    sold->setObjectName(MainScreenCommands::ScanSold);
    connect(map, &QAction::triggered, this, [this, map] { mnuInventoryMapClicked(map); });
    connect(pick, &QAction::triggered, this, [this, pick] { menuPickupLicked(pick); });
    connect(sold, &QAction::triggered, this, [this, sold] { menuSoldClicked(sold); });
    connect(cmdMFInventory, &QPushButton::clicked, this, [this] { cmdMFInventoryClicked(cmdMFInventory); });

    QMenu* tickets = menuBar()->addMenu(tr("&Tickets"));
    tickets->setObjectName(QStringLiteral("mnuTickets"));
    QAction* history = tickets->addAction(tr("Ticket Label History..."), this,
                                          &OVScanListController::cmdShowTicketLabelHistoryClick);
    history->setObjectName(MainScreenCommands::TicketLabelHistory);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* updates = help->addAction(tr("Check for Updates..."), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->doCheckForUpdates();
    });
    updates->setObjectName(QStringLiteral("doCheckForUpdates"));
    QAction* about = help->addAction(tr("About Orvanta"), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->openAboutWindow();
    });
    about->setObjectName(QStringLiteral("openAboutWindow"));
}

// ============================================================================ commands

void OVScanListController::registerCommands() {
    // The detailed listing window is part of this screen: its listing mode is available.
    OVDetailedListing::registerCommands();
    // These commands are served by the screen itself, so they are made available without asking
    // whether someone registered them before. The optional ones further down do ask, and keep a
    // state that is already there.
    for (const QString& name : MainScreenCommands::servedHere()) Commands::setAvailable(name, true);
    // Ticket numbers, labels and the label history are served by the ticket
    // subsystem this screen links.
    MFTicketCommands::registerServed();
    Commands::setAvailable(QStringLiteral("cmdPrintTicket"), true);
    Commands::setAvailable(MainScreenCommands::TicketLabelHistory, true);
    // The note builder and the support window are later subsystems' services:
    // their buttons are available once the service is registered.
    const MainScreenServices& services = MainScreenServices::shared();
    // The service is looked at once, here. One that is filled in after the window was built does
    // not change the command by itself; its availability then has to be set through Commands.
    if (!Commands::isRegistered(MainScreenCommands::BuildNote)) {
        Commands::setAvailable(MainScreenCommands::BuildNote, bool(services.showNoteBuilder));
    }
    if (!Commands::isRegistered(MainScreenCommands::Help)) {
        Commands::setAvailable(MainScreenCommands::Help, SupportTicketService::isAvailable());
    }
    // Import reads list files through the list-file reader's service.
    if (!Commands::isRegistered(QStringLiteral("cmdImport"))) {
        Commands::setAvailable(QStringLiteral("cmdImport"), bool(services.importListFile));
    }
    // Batch List opens the Import IDs window, once it is registered.
    if (!Commands::isRegistered(QStringLiteral("cmdBatchListing"))) {
        Commands::setAvailable(QStringLiteral("cmdBatchListing"), bool(services.showImportIDs));
    }
    if (!Commands::isRegistered(MainScreenCommands::ListingManager)) {
        Commands::setAvailable(MainScreenCommands::ListingManager, bool(services.showListingManager));
    }
    // The warehouse windows: each menu entry once its window is registered.
    const std::pair<QString, bool> warehouse[] = {
        {MainScreenCommands::InventoryMap, bool(services.openInventoryMap)},
        {MainScreenCommands::PickList, bool(services.openPickList)},
        {MainScreenCommands::ScanSold, bool(services.openScanSold)},
        {MainScreenCommands::MFInventory,
         bool(services.openInventoryMap) || bool(services.openPickList) || bool(services.openScanSold)}};
    // The MF button opens the way to three windows, so one of them is enough to make it available.
    // With only the pick list registered, the pick list entry and the MF button are on, and the
    // map and sold-tickets entries are off.
    for (const auto& [name, served] : warehouse) {
        if (!Commands::isRegistered(name)) Commands::setAvailable(name, served);
    }
    // What is left after the steps above gets a definite "not available", so that a control whose
    // command nobody serves is disabled and not undecided. This pass has to come last: run
    // earlier, it would register the names and the isRegistered() tests above would skip them.
    QStringList others = MainScreenCommands::busyControls();
    others << MainScreenCommands::DetailedListing << MainScreenCommands::PrintProductId
           << MainScreenCommands::ListingMenuFBA << MainScreenCommands::InventoryMap << MainScreenCommands::PickList
           << MainScreenCommands::ScanSold << MainScreenCommands::Help;
    // A command that its subsystem registered already keeps its state.
    for (const QString& name : others) {
        if (!Commands::isRegistered(name)) Commands::setAvailable(name, false);
    }
    // The preferences window hands back here when the seller saved.
    CommandHandlers::setHandler(QStringLiteral("ReloadSettings"), [this](QWidget*) { controlListFunctions(); });
    // Only the notes are refreshed, without going through the whole of controlListFunctions() as
    // the handler above does.
    CommandHandlers::setHandler(QStringLiteral("ReloadConditionNotes"), [this](QWidget*) {
        reloadConditonNoteBySelectedCondition();
        refreshContidionNoteStatus();
    });
    // The text-editing notifications of every window, the control as sender.
    CommandHandlers::setHandler(QString::fromLatin1(ScanListTable::kDidBeginEditing),
                                [this](QWidget* sender) { textDidBeginEditing(sender); });
    CommandHandlers::setHandler(QString::fromLatin1(ScanListTable::kDidEndEditing),
                                [this](QWidget* sender) { editingDidEnd(sender); });
    // Connected after the registrations above, because applyCommandAvailability() uses buttons and
    // menu actions that buildWindow() has not created yet at that moment.
    connect(&Commands::instance(), &Commands::changed, this, [this](const QString&, bool) {
        applyCommandAvailability();
    });
}

// Returns null when no widget carries the name, so callers have to test the result. The cache
// holds QPointers, which turn null by themselves when a widget is deleted.
QWidget* OVScanListController::controlForCommand(const QString& command) const {
    // A search of the whole window by name is dear, and the busy state asks
    // for every busy control twice a scan. A control not found yet (or gone
    // since) is looked for again the next time, and one found is checked to
    // still carry its name.
    QPointer<QWidget>& kept = m_commandControls[command];
    if (kept && kept->objectName() == command) return kept;
    // Only widgets are found this way. Menu entries are QAction objects, which is why
    // applyCommandAvailability() handles them one by one.
    kept = findChild<QWidget*>(command);
    return kept;
}

// Brings the controls in line with the commands, at start-up and each time Commands reports a
// change. It leaves the panel and the focus alone; those belong to controlStatus().
void OVScanListController::applyCommandAvailability() {
    // Without this, a command that becomes available in the middle of a scan would open its
    // control while the others are still locked.
    const bool busy = boxInprogress && boxInprogress->isVisibleTo(centralWidget());
    for (const QString& name : MainScreenCommands::busyControls()) {
        if (QWidget* control = controlForCommand(name)) Commands::controlStatus(control, name, busy);
    }
    // From here on the busy state is passed as false, so only the availability of the command
    // decides.
    Commands::controlStatus(cmdPrintProductId, MainScreenCommands::PrintProductId, false);
    Commands::controlStatus(cmdHelp, MainScreenCommands::Help, false);
    Commands::controlStatus(cmdListingManager, MainScreenCommands::ListingManager, false);
    Commands::controlStatus(mnuFBA, MainScreenCommands::ListingMenuFBA, false);
    Commands::controlStatus(mnuFBM, MainScreenCommands::ListingMenuFBM, false);
    for (QAction* action : MFMenu->actions()) Commands::controlStatus(action, action->objectName(), false);
    // The detailed entry of the listing mode can be chosen once its window has landed.
    if (auto* model = qobject_cast<QStandardItemModel*>(cboListingMode->model())) {
        // Entry 1 is the detailed listing. Disabling it stops the seller from picking it, but
        // setCurrentIndex() can still select it, so a stored detailed mode is shown all the same.
        if (QStandardItem* item = model->item(1)) {
            item->setEnabled(Commands::isAvailable(MainScreenCommands::DetailedListing));
        }
    }
}

// ============================================================================ start-up

bool OVScanListController::isStartupDone() { return g_startupDone.load(); }
void OVScanListController::resetStartupForTests() { g_startupDone.store(false); }

bool OVScanListController::isEUNumberWarningAcknowledged() { return g_euWarningAcknowledged.load(); }
// Changes the value in memory only. The stored setting is not written here, and start-up reads
// that one again.
void OVScanListController::setEUNumberWarningAcknowledged(bool value) { g_euWarningAcknowledged.store(value); }

void OVScanListController::awakeFromNib() {
    // 1. The application delegate and its main context.
    appdelegate = AppDelegate::shared();
    // Runs once per screen: with a context already set, the models are not built a second time.
    // Without a delegate there is no context, and the grid and the condition combo get no model
    // here.
    if (appdelegate && !mainContext) {
        mainContext = appdelegate->managedObjectContext();
        // The rows come ordered by their row number, and the keys follow scanListColumns(). The
        // titles, the widths and m_columnIds use the same list, so adding a column there reaches
        // all of them.
        scanListArrayController = new StoreTableModel(
            mainContext, FetchRequest(QStringLiteral("ScanListObject")).sortedBy(QStringLiteral("rowno")), [] {
                QStringList keys;
                for (const ScanListColumn& c : scanListColumns()) keys << QString::fromLatin1(c.key);
                return keys;
            }(), this);
        scanListArrayController->setObjectName(QStringLiteral("scanListArrayController"));
        QStringList titles;
        for (const ScanListColumn& c : scanListColumns()) titles << QString::fromLatin1(c.title);
        scanListArrayController->setHeaderTitles(titles);
        scanListArrayController->setEditable(true);
        // A quantity the seller types is a whole number within what a row
        // takes; anything else is refused with a message and the row keeps
        // its quantity. A typed ticket list or SKU goes through the ticket
        // rules, its outbox records and held numbers changed with it (the
        // edit's save stores them together).
        scanListArrayController->setEditCheck([](StoreObject* object, const QString& key, const QVariant& value) {
            // Answering true lets the edit through, false refuses it. Ticket lists and SKUs are
            // decided by the ticket rules and return at once; of the other keys only the quantity
            // is checked. The cast gives null for an object that is not a scan list row, and the
            // ticket rules are skipped then.
            auto* row = dynamic_cast<ScanListObject*>(object);
            if (row && key == QLatin1String("ticket_number")) return RowTicketEdits::changeTicketList(row, value.toString());
            if (row && key == QLatin1String("mSKU")) return RowTicketEdits::changeSKU(row, value.toString());
            if (key != QLatin1String("quantity")) return true;
            const CountText::Read typed = CountText::read(value.toString(), CountText::kLargestCount);
            if (typed.ok()) return true;
            Utilities::ShowMessage_title_isError(CountText::refusalText(typed, CountText::kLargestCount),
                                                 QStringLiteral("Invalid"), true);
            return false;
        });
        // A save or the quit ends an open cell edit first.
        QPointer<ScanListTable> table(theTable);
        // The hook may be called when the table is already deleted. It answers true then, as there
        // is no open editor left that could hold up the save.
        mainContext->setCommitEditingHook([table] { return !table || table->commitEditing(); });
        // The model comes before the widths and the column delegates, because the header has no
        // sections to resize until the model gives it columns.
        theTable->setModel(scanListArrayController);
        for (int i = 0; i < int(scanListColumns().size()); ++i) {
            // These are the default widths. restoreColumnPos() runs later and can replace them,
            // and the signals that store a changed width are connected only after that, so setting
            // the defaults does not overwrite what the seller had saved.
            theTable->horizontalHeader()->resizeSection(i, scanListColumns()[size_t(i)].width);
        }
        theTable->setItemDelegateForColumn(int(m_columnIds.indexOf(QStringLiteral("colCountryOfOrigin"))),
                                           cboCellCountryOfOrigin);
        theTable->setItemDelegateForColumn(int(m_columnIds.indexOf(QStringLiteral("colSupplier"))), cboCellSupplier);

        // Conditions are ordered by their index; two with the same index are ordered by their
        // creation date, so their places do not change from one start to the next.
        conditionArrayController = new StoreTableModel(
            mainContext,
            FetchRequest(QStringLiteral("Condition")).sortedBy(QStringLiteral("index")).sortedBy(QStringLiteral("creationDate")),
            {QStringLiteral("message")}, this);
        conditionArrayController->setObjectName(QStringLiteral("conditionArrayController"));
        conditionArrayController->setEditable(false);
        cboCondition->setModel(conditionArrayController);
        cboCondition->setModelColumn(0);
    }

    // 2. The corner group stays pinned to the lower right corner.
    layOutCornerGroup();

    // The steps in this block build on one another, so their order is part of how they work. The
    // defaults come before the reads, the stored column layout before the signals that save it,
    // and the suppliers before the combo that shows them.
    if (!g_startupDone.load()) {
        // The defaults are written before any control is filled from the
        // settings: on a first start the screen shows what is stored.
        SetupDefaultValues();
        // 3. Shelf locations are filled by the ticket controls.
        cboShelfLocation->clear();
        m_shelfItems.clear();
        // 4.
        mLocaleUK = QLocale(QStringLiteral("en_GB"));
        mLocaleUS = QLocale(QStringLiteral("en_US"));
        // 5. Scroll bars always shown.
        theTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        theTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // 6. The summary panel starts hidden.
        doShowSummary(false);
        // 7. The listing-mode combo reports to the controller.
        connect(cboListingMode, qOverload<int>(&QComboBox::activated), this,
                &OVScanListController::listingModeActivated, Qt::UniqueConnection);
        // 8.
        mFormaterUK = QStringLiteral("dd/MM/yyyy");
        mFormaterUS = QStringLiteral("MM/dd/yyyy");
        // 9. The busy panel lies above its siblings.
        boxInprogress->raise();
        boxInprogress->hide();
        // 10. The supplier combo reports to the controller (buildSupplierPane).
        // 11. Columns share a change of the grid's width (see scaleColumnsUniformly).
        // 12. From then on a column moved or resized is stored at once.
        restoreColumnPos();
        {
            QHeaderView* header = theTable->horizontalHeader();
            // Connected only after restoreColumnPos(). Each move and resize made while restoring
            // would otherwise store a layout that is only half restored.
            connect(header, &QHeaderView::sectionMoved, this, &OVScanListController::saveColumnLayout);
            connect(header, &QHeaderView::sectionResized, this, &OVScanListController::saveColumnLayout);
        }
        // 13.
        refreshContidionNoteStatus();
        // 14. The condition list shows every condition (no filter is kept).
        connect(cboCondition, qOverload<int>(&QComboBox::activated), this,
                &OVScanListController::conditionActivated, Qt::UniqueConnection);
        connect(cboConditionNote, &QComboBox::currentTextChanged, this,
                [this](const QString& text) {
                    // Unlike activated, which the two other combos use, currentTextChanged also
                    // fires when code changes or refills the combo. With m_adjustingCombos set,
                    // such passing texts do not replace the note the seller chose.
                    if (!m_adjustingCombos) ScanListSettings().setSelectedConditionNote(text);
                });
        // 15.
        boxInprogress->hide();
        // 16.
        loadCountryOfOrigin();
        // 17.
        LoadSupplierList();
        loadSupplierCombox();
        // 18.
        InitPrice();
        // 19. Note categories and snippets, when the note subsystem is there.
        MainScreenServices& services = MainScreenServices::shared();
        // The second service learns whether the first one inserted any categories. An exception
        // from either is shown, and start-up goes on without the notes.
        if (services.createCategory) {
            try {
                const long long inserted = services.createCategory(*this);
                if (services.moveNoteFiles) services.moveNoteFiles(*this, inserted > 0);
            } catch (const std::exception& e) {
                Utilities::LogException_showMsg(e, true);
            }
        }
        // 20. The pricing rules (the defaults were written before anything read them).
        LoadSettings();
        // From here isStartupDone() answers true, although the steps below still have to run.
        g_startupDone.store(true);
        // 21. The closing of every window is observed through the application's
        //     event filter (eventFilter).
        // 22.
        loadDateFields();
        // 23.
        controlListFunctions();
        // 24.
        showSummaryAtStart();
        // 25.
        QTimer::singleShot(1000, this, [this] { conditionDidChanged(); });
        // 26.
        g_euWarningAcknowledged.store(CatalogSettings().numericEUWarning());
        // 27. The merchant-fulfilled menu's entries report to this screen once
        //     their windows have landed; until then they stay disabled.
        // 28. The periodic jobs start 10 s later (on the GUI thread, while the screen is there).
        QPointer<OVScanListController> self(this);
        m_startJobs->start(
            [self](BackgroundJob::Cycle& cycle) {
                // The outer lambda runs for the job, the inner one on the screen's own thread. The
                // QPointer is tested only in the inner one, because that is the thread on which
                // the screen is destroyed; tested elsewhere, it could turn null right after the
                // test.
                cycle.toOwner([self] {
                    if (self) self->callBackgroundThreads();
                });
            },
            std::chrono::seconds(10));
        // 29.
        configHint();
        // Both calls are needed. This one also reaches the menu entries and the detailed listing
        // mode, which are outside the busy list; the next one hides the panel and gives the focus
        // back.
        applyCommandAvailability();
        controlStatus(false);
        // A listing this program wrote down and never saw end (a crash, a
        // kill) is settled from the marketplace before anything is listed.
        try {
            // A failure here is shown and the window still opens.
            settleWrittenListings();
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
    }

    // 30. Every command button as wide as the first.
    equalizeButtonWidths();
}

void OVScanListController::layOutCornerGroup() {
    // Works on the content's layout, because the central widget is the scroll area around it. Only
    // the right and bottom margins are set; left and top stay as buildWindow() gave them.
    if (auto* layout = qobject_cast<QBoxLayout*>(m_content->layout())) {
        QMargins margins = layout->contentsMargins();
        margins.setRight(16);
        margins.setBottom(13);
        layout->setContentsMargins(margins);
    }
}

// Takes the first button's minimum or preferred width, whichever is larger, and fixes all buttons
// to it. With a minimum of 0 and a preferred width of 96, each button becomes 96 pixels wide. The
// titles of the others are not measured.
void OVScanListController::equalizeButtonWidths() {
    const QList<QPushButton*> buttons = pnButton->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Has to come before itemAt(0), which returns null for a layout without items.
    if (buttons.isEmpty()) return;
    QPushButton* first = qobject_cast<QPushButton*>(pnButton->layout()->itemAt(0)->widget());
    if (!first) return;
    const int width = std::max(first->minimumWidth(), first->sizeHint().width());
    for (QPushButton* b : buttons) b->setFixedWidth(width);
}

// ============================================================================ periodic jobs

void OVScanListController::callBackgroundThreads() {
    // Called from another thread, the method runs itself again on the main thread and returns when
    // that is done. The work below creates objects and shows messages that belong there.
    if (!Dispatch::isMainThread()) {
        QPointer<OVScanListController> self(this);
        Dispatch::syncMain([self] {
            if (self) self->callBackgroundThreads();
        });
        return;
    }
    // Each start is guarded on its own: a failure is shown and the next still starts.
    try {
        // Called again, the method leaves a running uploader as it is. The uploader gets
        // shouldExit() as the question whether it has to end.
        if (!m_usageUploader) m_usageUploader = UsageUploader::start([] { return OVScanListController::shouldExit(); });
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    try {
        sendMFTickets2Server();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    try {
        verifyIfProductIsListed();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    try {
        // The flag keeps a second call from starting the missing-dimension work twice.
        if (!isStartedProcessMissingDimension.load()) doProcessMissingDimension();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Null until callBackgroundThreads() has run, which is about ten seconds after start-up; callers
// have to test for that.
UsageUploader* OVScanListController::usageUploader() const { return m_usageUploader.get(); }

// While a grid cell is being edited the row holds a value that is not final, so changes are not to
// be submitted then.
bool OVScanListController::isOkToSubmitChanges() { return !AppState::shared().isGridEditing(); }

// The common stop condition of the background loops: the watcher, the missing-dimension loop and
// the usage uploader are all given it. A restore counts like an exit, so the loops also end while
// the database is being replaced.
bool OVScanListController::shouldExit() {
    return AppState::shared().isAppExiting() || AppState::shared().isInRestoreMode();
}

// ============================================================================ settings applied to the screen

void OVScanListController::controlListFunctions() {
    // The method runs at start-up and again whenever the preferences were saved, so each step has
    // to give the right result when repeated. Setting the combo from code does not fire activated,
    // so the listing method is not written back by this.
    syncListingModeCombo();
    const ScanListSettings settings;
    // 1. Listing mode.
    const bool bulk = AppSettings().listingMethod().startsWith(QLatin1String("Bulk"));
    // The price lines are loaded before the list is shown. A method that does not begin with
    // "Bulk" hides the list and the two buttons below it.
    if (bulk) loadExtendedPricesControls();
    lstExtendedPrice->setVisible(bulk);
    cmdBuildNote->setVisible(bulk);
    cmdShowPrime->setVisible(bulk);
    // 2. The flag of the selected marketplace, found by its name.
    Utilities::showMarketplaceImage_view(AppSettings().marketplaceIndex(), picMarketplace);
    // 3. FBA mode.
    const bool fbaMode = settings.useFBAMode();
    // Both flags follow the FBA mode. The first is the one given to the missing-dimension loop, so
    // a change in the preferences is stored in it here.
    isAllowCheckingMissingDimension.store(fbaMode);
    mScanLabelMode.store(fbaMode);
    // 4.-6. The label buttons.
    cmdPrintLabel->setVisible(settings.showConvertLabelOption());
    cmdPrintProductId->setVisible(settings.printProductId());
    cmdPrintFNSKU->setVisible(isUseReplishment());
    // 7.
    setupNewListingMenu();
    // 8.
    checkShowSummary();
    // 9.
    controlPrintTicketStatus();
    // 10.
    LoadSettings();
}

// Translates the stored text into an entry: anything beginning with "Bulk" gives 0, exactly
// "Detailed Listing" gives 1, and any other text gives -1, which shows no choice. The index is set
// only when it differs, so an unchanged mode sends no signals.
void OVScanListController::syncListingModeCombo() {
    const QString method = AppSettings().listingMethod();
    int index = -1;
    if (method.startsWith(QLatin1String("Bulk"))) index = 0;
    else if (method == QLatin1String("Detailed Listing")) index = 1;
    if (cboListingMode->currentIndex() != index) cboListingMode->setCurrentIndex(index);
}

void OVScanListController::listingModeActivated(int index) {
    // The combo keeps "ListingMethod" in step with the seller's choice.
    if (index >= 0) AppSettings().setListingMethod(cboListingMode->itemText(index));
    comboBoxSelectionDidChange(cboListingMode);
}

// Shows or hides what depends on the mode without reading the other settings again, as
// controlListFunctions() would. The summary panel appears only for the detailed mode, and then
// only if its setting is on.
void OVScanListController::comboBoxSelectionDidChange(QComboBox* sender) {
    if (!sender || sender->property("identifier").toString() != QLatin1String("cboListingMode")) return;
    const int index = sender->currentIndex();
    if (index < 0) return;
    // 1. The summary panel.
    doShowSummary(index == 1 && ScanListSettings().showBatchAnalytic());
    // 2. The bulk controls.
    if (index == 0) loadExtendedPricesControls();
    // The same three controls are switched in controlListFunctions(). A control added for the bulk
    // mode has to be added in both places, or it would show differently after a start than after a
    // change of the combo.
    lstExtendedPrice->setVisible(index == 0);
    cmdBuildNote->setVisible(index == 0);
    cmdShowPrime->setVisible(index == 0);
}

// ============================================================================ busy state

void OVScanListController::IAmBusy(const QString& text) {
    // Can be called from a worker thread: the change is handed to the main thread and the caller
    // goes on at once, so the panel may not be up yet when this returns. The QPointer covers a
    // screen that is destroyed before the call runs.
    QPointer<OVScanListController> self(this);
    Dispatch::asyncMain([self, text] {
        if (self) self->IAmBusyDeletate(text);
    });
}

void OVScanListController::IAmFree() {
    QPointer<OVScanListController> self(this);
    Dispatch::asyncMain([self] {
        if (self) self->IAmFreeDelegate();
    });
}

// The waiting counterpart of IAmBusy(): it returns once the panel is up and the controls are
// locked. From another thread it repeats itself on the main thread, and the screen has to exist
// until that is done.
void OVScanListController::IAmBusyDeletate(const QString& text) {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([this, text] { IAmBusyDeletate(text); });
        return;
    }
    // The visible panel is the busy state itself, read by applyCommandAvailability() and the burst
    // guard. It is shown before the controls are locked so that both agree from the start.
    boxInprogress->show();
    lblCurrentProcessStatus->setText(text);
    controlStatus(true);
}

void OVScanListController::IAmFreeDelegate() {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([this] { IAmFreeDelegate(); });
        return;
    }
    // Hidden before the controls are opened again, so a check of the busy state made meanwhile
    // already answers "free".
    boxInprogress->hide();
    controlStatus(false);
}

// Locks or opens the controls named in busyControls(), each also depending on whether its command
// is available. The focus is taken care of around the loop: held before the first control is
// disabled, given back after the last one is enabled.
void OVScanListController::controlStatus(bool busy) {
    // The spinner turns in both states; its panel is hidden while free.
    progressIcon->startAnimation();
    const QStringList& names = MainScreenCommands::busyControls();
    if (busy) {
        // A disabled control hands the focus on: the window keeps it instead,
        // so that no other entry control (the listing mode) takes the scanner's keys.
        QList<QWidget*> controls;
        for (const QString& name : names) controls << controlForCommand(name);
        // Has to run before the loop below; once the scan field is disabled, Qt has already moved
        // the focus to another control.
        FocusKeeper::holdWhileBusy(barCodeTextField, controls);
    }
    for (int i = 0; i < names.size(); ++i) {
        if (QWidget* control = controlForCommand(names[i])) Commands::controlStatus(control, names[i], busy);
        // The panel is tied to the grid's entry in the list. It is shown or hidden when the loop
        // reaches that name, and placed anew each time, as the window may have changed its size
        // while the panel was hidden.
        if (names[i] == QLatin1String("theTable")) {
            boxInprogress->setVisible(busy);
            if (busy) placeBusyPanel();
        }
    }
    // Only now are the controls enabled again; a disabled field cannot take the focus.
    if (!busy) FocusKeeper::giveBack(barCodeTextField);
}

// Replaces the text only; the panel and the controls stay as they are. It does not change threads,
// so it must be called on the GUI thread.
void OVScanListController::showProgressMessage(const QString& text) { lblCurrentProcessStatus->setText(text); }

void OVScanListController::placeBusyPanel() {
    QWidget* host = centralWidget();
    // Centres the panel in the scroll area. For an area of 1000 by 700 and the panel's 420 by 90
    // this gives x = 290 and y = 305.
    boxInprogress->move((host->width() - boxInprogress->width()) / 2, (host->height() - boxInprogress->height()) / 2);
    boxInprogress->raise();
}

// ============================================================================ window events

void OVScanListController::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The base class decides first. A close that was refused leaves the window open, and
    // windoseClosing() must not run for it.
    if (event->isAccepted()) windoseClosing(this);
}

void OVScanListController::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Nothing else moves the panel, as it is in no layout.
    placeBusyPanel();
}

void OVScanListController::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_layoutSettled) {
        // Widths given before the first showing stand; later changes of the
        // grid's width are shared by the columns.
        QTimer::singleShot(0, this, [this] {
            // Set on the next turn of the event loop, when the first layout has given the grid its
            // real width. Until then scaleColumnsUniformly() only notes the width, so the restored
            // columns are not stretched by the window's first sizing.
            m_layoutSettled = true;
            m_lastViewportWidth = theTable->viewport()->width();
        });
    }
}

// Only observes: no case returns true, so the events go on to the widgets they were meant for. It
// runs very often, so each case first does a cheap test of the object and leaves.
bool OVScanListController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // isWindow() leaves out widgets embedded in another one. The main window is excluded
        // because closeEvent() reports it, after the close was accepted.
        case QEvent::Close:
            // Every other window's closing: only the main screen's layout is kept.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w != this && w->isWindow()) windoseClosing(w);
            break;
        case QEvent::Resize:
            if (theTable && watched == theTable->viewport()) {
                scaleColumnsUniformly(static_cast<QResizeEvent*>(event)->size().width());
            }
            break;
        case QEvent::FocusIn:
            // The barcode field, given the focus back by anything but a click
            // (an alert closing, the window coming back), has its whole text
            // selected: a wedge scanner's next code replaces a kept one.
            if (watched == barCodeTextField &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
                // Not once keys have come meanwhile: they are the next code.
                QPointer<QLineEdit> field(barCodeTextField);
                // The filter runs before the field has handled the event, so the selection waits
                // for the next turn. The text of this moment is kept for comparison: if it was
                // "12345" and a key has made it "123456" by then, nothing is selected, and the
                // following keys do not wipe out what has arrived.
                QTimer::singleShot(0, this, [field, kept = barCodeTextField->text()] {
                    if (field && field->hasFocus() && field->text() == kept) field->selectAll();
                });
            }
            break;
        case QEvent::Enter:
            // The hint icons are plain labels without hover signals, so entering and leaving them
            // is noticed here and passed on under a short name.
            if (watched == imgBoxHintPrice) mouseEntered(QStringLiteral("price"));
            else if (watched == imgHintListingManager) mouseEntered(QStringLiteral("listingmanager"));
            break;
        case QEvent::Leave:
            if (watched == imgBoxHintPrice) mouseExited(QStringLiteral("price"));
            else if (watched == imgHintListingManager) mouseExited(QStringLiteral("listingmanager"));
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Spreads a change of the grid's width over the columns in proportion to their widths, so that the
// seller's layout keeps its look when the window is resized.
void OVScanListController::scaleColumnsUniformly(int newWidth) {
    // Without a settled layout or a usable earlier width there is nothing to compare with. The new
    // width is only noted, as the starting point for the next change.
    if (!m_layoutSettled || m_lastViewportWidth <= 0 || newWidth <= 0) {
        m_lastViewportWidth = newWidth;
        return;
    }
    const int delta = newWidth - m_lastViewportWidth;
    m_lastViewportWidth = newWidth;
    // This also ends the second call for the same resize, because the width was noted just above.
    if (delta == 0) return;
    QHeaderView* header = theTable->horizontalHeader();
    // Read once before the loop. The length changes with each column that is resized, and shares
    // worked out from a moving total would not add up.
    const int total = header->length();
    if (total <= 0) return;
    // Every column takes its share of the change, by its width.
    int given = 0;
    const int count = header->count();
    for (int logical = 0; logical < count; ++logical) {
        const int width = header->sectionSize(logical);
        // Shares are cut to whole pixels and the last logical column takes the rest, so together
        // they give exactly the change. Columns of 100, 200 and 300 that gain 50 get 8 and 16, and
        // the last one 50 - 24 = 26. A shrinking grid works the same way with negative shares.
        const int share = (logical == count - 1) ? delta - given : int(double(delta) * width / total);
        given += share;
        // A column is not made narrower than the header's minimum, though its full share still
        // counts as given. Resizing a section also emits sectionResized, so once start-up has
        // connected that signal, the new widths are stored through saveColumnLayout().
        header->resizeSection(logical, std::max(header->minimumSectionSize(), width + share));
    }
}
