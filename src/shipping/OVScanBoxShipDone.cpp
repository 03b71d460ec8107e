/*
 * Runs the wizard dialog that leads a batch from a placement option over a carrier to its shipment
 * labels. The constructor builds three pages, and the first show starts onShown, which reads the
 * stored placement, lists the options and opens on the first page, on the final page, or with
 * Cancel as the only way out. The step members share m_state and use the dialog as their host for
 * status, waiting and the seller's choices. Next generates and lists the carriers before it turns
 * to the second page. m_confirmed and m_transportationConfirmed keep Cancel and the carrier choice
 * locked after later steps.
 */
#include "shipping/OVScanBoxShipDone.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/OperationStatus.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/BusyPanel.h"
#include "platform/ProgressSpinner.h"
#include "shipping/ShipmentBoxContentLabels.h"
#include "shipping/ShipmentCollectionView.h"
#include "shipping/PendingPlacements.h"
#include "shipping/ShipmentPackageLabels.h"
#include "sta/STAUtilities.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

QPushButton* wizardButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field such
    // as the shipment name would then press one of them.
    button->setAutoDefault(false);
    return button;
}

QLabel* summaryLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QComboBox* wizardCombo(const char* name, QWidget* parent, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    // An editable QComboBox otherwise adds typed text as a new item on Enter, which would put a
    // line in the list that stands for no option.
    if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(360);
    return combo;
}

}  // namespace

// The steps receive the dialog and m_state before any widget exists. buildWindow then creates the
// widgets, and windowDidLoad needs them in place because it connects and fills them.
OVScanBoxShipDone::OVScanBoxShipDone(QWidget* parent)
    : QDialog(parent),
      m_placement(*this, m_state),
      m_transportation(*this, m_state),
      m_windows(*this, m_state),
      m_confirmation(*this, m_state),
      m_names(*this, m_state) {
    setObjectName(QStringLiteral("OVScanBoxShipDone"));
    setWindowTitle(QStringLiteral("Placement, Carrier and Shipment Labels"));
    setWindowModality(Qt::ApplicationModal);
    buildWindow();
    windowDidLoad();
}

OVScanBoxShipDone::~OVScanBoxShipDone() = default;

// ============================================================================ window

void OVScanBoxShipDone::buildWindow() {
    auto* outer = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // Pages are found later by the object names their builders set (tab0, tab1, final), not by
    // index or title. A changed name has to be changed in the selectTab and selectedTab callers
    // too.
    tabs->addTab(buildPlacementTab(), QStringLiteral("Placement"));
    tabs->addTab(buildCarrierTab(), QStringLiteral("Carrier"));
    tabs->addTab(buildFinalTab(), QStringLiteral("Shipments"));
    outer->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    cmdCancel = wizardButton("cmdCancel", QStringLiteral("Cancel"), this);
    cmdPrevious = wizardButton("cmdPrevious", QStringLiteral("< Previous"), this);
    cmdNext = wizardButton("cmdNext", QStringLiteral("Next >"), this);
    cmdConfirm = wizardButton("cmdConfirm", QStringLiteral("Confirm"), this);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdConfirm);
    outer->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClicked(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPreviousClicked(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNextClicked(); });
    connect(cmdConfirm, &QPushButton::clicked, this, [this] { cmdConfirmClicked(); });
    buildBusyPanel();
    resize(1100, 720);
}

QWidget* OVScanBoxShipDone::buildPlacementTab() {
    // Made without a parent: addTab in buildWindow hands the page to the tab widget, which then
    // owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab0"));
    auto* form = new QFormLayout(page);
    dtShipDate = new QDateTimeEdit(page);
    dtShipDate->setObjectName(QStringLiteral("dtShipDate"));
    dtShipDate->setCalendarPopup(true);
    dtShipDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    cboPlaceementOptions = wizardCombo("cboPlaceementOptions", page, true);
    // comboBoxSelectionDidChange tells the two choice combos apart by this property, so the value
    // must stay equal to the text tested there.
    cboPlaceementOptions->setProperty("identifier", QStringLiteral("placement"));
    form->addRow(QStringLiteral("Ship date:"), dtShipDate);
    form->addRow(QStringLiteral("Placement option:"), cboPlaceementOptions);
    return page;
}

QWidget* OVScanBoxShipDone::buildSummaryPanel(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("Summary"), parent);
    auto* grid = new QFormLayout(box);
    // These labels stay blank until showSummary writes the figures gathered in m_state._sumamary.
    lblShipmentCount = summaryLabel("lblShipmentCount", box);
    lblBoxCount = summaryLabel("lblBoxCount", box);
    lblTotalSKU = summaryLabel("lblTotalSKU", box);
    lblTotalUnit = summaryLabel("lblTotalUnit", box);
    lblTotalWeight = summaryLabel("lblTotalWeight", box);
    lblPrep = summaryLabel("lblPrep", box);
    lblPlacementFee = summaryLabel("lblPlacementFee", box);
    lblShippingFee = summaryLabel("lblShippingFee", box);
    lblTotal = summaryLabel("lblTotal", box);
    grid->addRow(QStringLiteral("Shipments:"), lblShipmentCount);
    grid->addRow(QStringLiteral("Boxes:"), lblBoxCount);
    grid->addRow(QStringLiteral("SKUs:"), lblTotalSKU);
    grid->addRow(QStringLiteral("Units:"), lblTotalUnit);
    grid->addRow(QStringLiteral("Weight:"), lblTotalWeight);
    grid->addRow(QStringLiteral("Prep fees:"), lblPrep);
    grid->addRow(QStringLiteral("Placement fees:"), lblPlacementFee);
    grid->addRow(QStringLiteral("Shipping fees:"), lblShippingFee);
    grid->addRow(QStringLiteral("Total:"), lblTotal);
    return box;
}

QWidget* OVScanBoxShipDone::buildCarrierTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab1"));
    auto* column = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cboShippingCarrier = wizardCombo("cboShippingCarrier", page, true);
    cboShippingCarrier->setProperty("identifier", QStringLiteral("carrier"));
    // The placement option that Confirm will confirm, as its line reads.
    lblPlacementOption = summaryLabel("lblPlacementOption", page);
    auto* placementRow = new QHBoxLayout;
    placementRow->addWidget(new QLabel(QStringLiteral("Placement option:"), page));
    placementRow->addWidget(lblPlacementOption, 1);
    column->addLayout(placementRow);
    top->addWidget(new QLabel(QStringLiteral("Carrier:"), page));
    top->addWidget(cboShippingCarrier, 1);
    column->addLayout(top);
    auto* middle = new QHBoxLayout;
    vwShipment = new ShipmentCollectionView(QStringLiteral("shipment"), page);
    vwShipment->setObjectName(QStringLiteral("vwShipment"));
    middle->addWidget(vwShipment, 1);
    middle->addWidget(buildSummaryPanel(page));
    column->addLayout(middle, 1);
    return page;
}

QWidget* OVScanBoxShipDone::buildFinalTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("final"));
    auto* column = new QVBoxLayout(page);
    vwConfirmedShipment = new ShipmentCollectionView(QStringLiteral("confirmedshipment"), page);
    vwConfirmedShipment->setObjectName(QStringLiteral("vwConfirmedShipment"));
    column->addWidget(vwConfirmedShipment, 1);

    auto* panel = new QGroupBox(QStringLiteral("Shipment"), page);
    auto* grid = new QGridLayout(panel);
    lblShipmentId = summaryLabel("lblShipmentId", panel);
    // A QLabel's text cannot be selected by default; this lets the seller copy the id.
    lblShipmentId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtShipmentName = new QLineEdit(panel);
    txtShipmentName->setObjectName(QStringLiteral("txtShipmentName"));
    cmdUpdateShipmentName = wizardButton("cmdUpdateShipmentName", QStringLiteral("Update Name"), panel);
    cboPageType = wizardCombo("cboPageType", panel, true);
    cmdDownloadLabel = wizardButton("cmdDownloadLabel", QStringLiteral("Download Labels"), panel);
    cboBoxes = wizardCombo("cboBoxes", panel, false);
    cboBoxLabels = wizardCombo("cboBoxLabels", panel, true);
    cboBoxPrinter = wizardCombo("cboBoxPrinter", panel, false);
    cmdPtintBox2D = wizardButton("cmdPtintBox2D", QStringLiteral("Print Box Labels"), panel);
    cmdViewBox2D = wizardButton("cmdViewBox2D", QStringLiteral("View"), panel);
    grid->addWidget(new QLabel(QStringLiteral("Shipment ID:"), panel), 0, 0);
    grid->addWidget(lblShipmentId, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), panel), 1, 0);
    grid->addWidget(txtShipmentName, 1, 1);
    grid->addWidget(cmdUpdateShipmentName, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Package labels:"), panel), 2, 0);
    grid->addWidget(cboPageType, 2, 1);
    grid->addWidget(cmdDownloadLabel, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Box-content labels:"), panel), 3, 0);
    grid->addWidget(cboBoxes, 3, 1);
    grid->addWidget(cboBoxLabels, 4, 1);
    grid->addWidget(cboBoxPrinter, 5, 1);
    grid->addWidget(cmdPtintBox2D, 5, 2);
    grid->addWidget(cmdViewBox2D, 4, 2);
    column->addWidget(panel);
    connect(cmdUpdateShipmentName, &QPushButton::clicked, this, [this] { cmdUpdateShipmentNameClicked(); });
    connect(cmdDownloadLabel, &QPushButton::clicked, this, [this] { cmdGetLabelClicked(); });
    connect(cmdPtintBox2D, &QPushButton::clicked, this, [this] { cmdPrint2DClicked(); });
    connect(cmdViewBox2D, &QPushButton::clicked, this, [this] { cmdViewBox2DClicked(); });
    m_packageLabels = std::make_unique<ShipmentPackageLabels>(static_cast<OperationStatusDelegate&>(*this));
    // The helper is handed the three box combos, so it can be made only after they exist.
    m_boxLabels = std::make_unique<ShipmentBoxContentLabels>(cboBoxes, cboBoxLabels, cboBoxPrinter, this);
    return page;
}

void OVScanBoxShipDone::buildBusyPanel() {
    // The panel is in no layout. It floats over the pages at the size set here, and resizeEvent
    // has to move it whenever the dialog changes size.
    auto* busy = new BusyPanel(this);
    busy->setAutoFillBackground(true);
    busy->resize(420, 60);
    boxInprogress = busy;
    progressIcon = busy->progressIcon;
    lblCurrentProcessStatus = busy->lblCurrentProcessStatus;
}

void OVScanBoxShipDone::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The test covers a resize that arrives before buildBusyPanel has run. In a window of 1100 by
    // 720 the 420 by 60 panel lands at (340, 330).
    if (boxInprogress) boxInprogress->move((width() - boxInprogress->width()) / 2, (height() - boxInprogress->height()) / 2);
}

void OVScanBoxShipDone::windowDidLoad() {
    isFirst = true;
    // Centred on its screen, above ordinary windows.
    if (QScreen* screen = this->screen()) {
        const QRect frame = screen->availableGeometry();
        // On an available area of 1920 by 1040 at the origin, a window of 1100 by 720 is moved to
        // (410, 160).
        move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    }
    // Changing a window flag hides a widget that is already visible, so this belongs before the
    // first show.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_state._showDeliveryWindow = false;
    setupNSViews();
    // activated is sent for the seller's own choice and not when code changes the index, so
    // filling the combos does not start a reload. It is also sent when the same line is chosen
    // again.
    connect(cboPlaceementOptions, qOverload<int>(&QComboBox::activated), this,
            [this] { comboBoxSelectionDidChange(cboPlaceementOptions); });
    connect(cboShippingCarrier, qOverload<int>(&QComboBox::activated), this,
            [this] { comboBoxSelectionDidChange(cboShippingCarrier); });
    setDefaultShipDate();
    boxInprogress->raise();
    boxInprogress->hide();
    selectTab(QStringLiteral("tab0"));
    // The seller moves between the steps with the buttons only.
    tabs->tabBar()->hide();
    tabs->setDocumentMode(true);
}

void OVScanBoxShipDone::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (isFirst) {
        // Queued rather than called, so showEvent returns before the long opening work starts.
        // With the dialog as context object, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { windowDidBecomeMain(); });
    }
}

void OVScanBoxShipDone::windowDidBecomeMain() {
    // Two shows before the timer fires queue two calls. The flag lets one through, and it is
    // cleared before onShown so that a show during the opening cannot start a second one.
    if (!isFirst) return;
    isFirst = false;
    onShown();
}

QString OVScanBoxShipDone::selectedTab() const {
    QWidget* page = tabs->currentWidget();
    return page ? page->objectName() : QString();
}

void OVScanBoxShipDone::selectTab(const QString& identifier) {
    for (int i = 0; i < tabs->count(); ++i) {
        // A name that matches no page leaves the current page in place.
        if (tabs->widget(i)->objectName() == identifier) tabs->setCurrentIndex(i);
    }
}

void OVScanBoxShipDone::setupNSViews() {
    vwShipment->reloadData({}, false, this);
    vwConfirmedShipment->reloadData({}, false, this);
}

void OVScanBoxShipDone::reloadViews() {
    // Both views get the same rows and the same window mode, so the carrier page and the final
    // page cannot drift apart.
    vwShipment->reloadData(m_state._dtShipments, m_state._showDeliveryWindow, this);
    vwConfirmedShipment->reloadData(m_state._dtShipments, m_state._showDeliveryWindow, this);
}

// ============================================================================ opening

void OVScanBoxShipDone::onShown() {
    loadSumamary();
    loadPageType();
    loadBox2dLabels();
    DisableShipment();
    // A batch whose stored placement cannot be read is not offered any
    // option: the error is shown and only Cancel is left.
    const std::optional<QString> stored = STAUtilities::readPlacementOptionId(m_state._staid);
    if (!stored) {
        stopOpening();
        return;
    }
    // From here on an empty PlacementOptionId means that no placement is fixed yet;
    // adoptAcceptedPlacement, rewriteBoughtTransportation and cmdNextClicked test for exactly
    // that.
    m_state.PlacementOptionId = *stored;
    listPlacementOptions();
    // Searches the options just listed for an accepted one, so it has to follow the listing. It
    // may set PlacementOptionId, which rewriteBoughtTransportation below depends on.
    adoptAcceptedPlacement();
    showPlacementOptions();
    if (!m_state._placementOptions.isEmpty()) getShipments();
    rewriteBoughtTransportation();
    // Once a placement is confirmed, the shipments of the other options are
    // never given a carrier: only the confirmed option's shipments count.
    const QList<Shipment> open = m_state.openShipments();
    // The emptiness test comes first so that a batch without shipments does not pass as fully
    // confirmed; it ends in the last branch with an error instead.
    if (!open.isEmpty() && allShipmentConfirmed(open)) {
        selectTab(QStringLiteral("final"));
        // The caption is also state: confirmTitleCloses reads it, and with Cancel disabled
        // reject() closes the window only through a button that reads OK or DONE.
        cmdConfirm->setText(QStringLiteral("OK"));
        listShipmentBoxes();
        showShipments(true);
        refreshShipments();
        cmdNext->hide();
        cmdPrevious->hide();
        cmdConfirm->setEnabled(true);
        // Nothing is left to cancel: the wizard can only be closed with OK.
        m_confirmed = true;
        // Disabling the widgets below would not last by itself. controlStatus enables Cancel and
        // the carrier combo again after a step unless these two flags are set.
        m_transportationConfirmed = true;
        cboShippingCarrier->setEnabled(false);
        cboPlaceementOptions->setEnabled(false);
        cmdCancel->setEnabled(false);
    } else if (!open.isEmpty()) {
        // Confirm and Previous wait for the carrier page; cmdNextClicked enables them when it gets
        // there.
        cmdConfirm->setEnabled(false);
        cmdPrevious->setEnabled(false);
        dtShipDate->setFocus();
    } else {
        Utilities::ShowMessage_title_isError(QStringLiteral("Somethine is wrong. There is no shipment created in this STA"),
                                             QStringLiteral("Invalid"), true);
        stopOpening();
    }
}

// reject() closes through Cancel while that is enabled, so Escape works here as well.
// controlStatus does not touch the other controls disabled here, so a step that ends later does
// not bring them back.
void OVScanBoxShipDone::stopOpening() {
    cmdConfirm->setEnabled(false);
    cmdNext->setEnabled(false);
    cmdPrevious->setEnabled(false);
    cboPlaceementOptions->setEnabled(false);
    cmdCancel->setEnabled(true);
}

void OVScanBoxShipDone::adoptAcceptedPlacement() {
    // Cleared before the early returns, so a choice left from an earlier call cannot outlive a
    // placement that is now fixed.
    m_pendingChoiceId.clear();
    if (!m_state.PlacementOptionId.isEmpty()) {
        // With the id in the store, the record of a sent confirmation has done its work.
        PendingPlacements::remove(m_state._staid);
        return;
    }
    // A confirmation whose id never reached the store (the program stopped
    // in between): the marketplace's accepted option is the batch's.
    if (const std::optional<PlacementOption> accepted = PendingPlacements::accepted(m_state._placementOptions)) {
        const QString id = accepted->placementOptionId.value_or(QString());
        // Set in memory before the save is tried. The pending record is removed only when that
        // save succeeds.
        m_state.PlacementOptionId = id;
        // A failed save is shown; the option is fixed all the same, and the
        // confirmation stores it before it buys anything.
        if (savePlacementOptionId(id)) PendingPlacements::remove(m_state._staid);
        return;
    }
    // Sent, and not accepted (refused, or not yet run): the seller's choice
    // is offered again.
    if (const std::optional<PendingPlacement> pending = PendingPlacements::of(m_state._staid, m_state.inboundPlanId)) {
        m_pendingChoiceId = pending->placementOptionId;
    }
}

void OVScanBoxShipDone::rewriteBoughtTransportation() {
    // Without a fixed placement there is no purchase to bring into the store.
    if (m_state.PlacementOptionId.isEmpty()) return;
    // Only from a whole picture: a shipment whose record could not be read
    // keeps its row as it is.
    qsizetype expected = 0;
    // The options say how many shipments there should be. If they count 3 and only 2 records were
    // read, the method ends without writing.
    for (const PlacementOption& option : m_state.openPlacementOptions()) expected += option.shipments();
    const QList<Shipment> open = m_state.openShipments();
    if (open.size() != expected) return;
    QMap<QString, QString> bought;
    for (const Shipment& shipment : open) {
        const QString option = shipment.selectedTransportationOptionId.value_or(QString());
        // Shipments without a bought option stay out of the map, so a stored row of theirs is not
        // compared.
        if (!option.isEmpty()) bought.insert(shipment.shipmentId.value_or(QString()), option);
    }
    if (bought.isEmpty()) return;
    // The marketplace's record wins over a stored row that missed the
    // purchase (the program stopped before the rows were written).
    const std::optional<QMap<QString, QString>> stored = STAUtilities::readTransportationOptionIds(m_state._staid);
    // An unreadable store is not an empty one: treated as empty, it would differ from every
    // purchase and force a rewrite.
    if (!stored) return;
    for (auto it = bought.cbegin(); it != bought.cend(); ++it) {
        // A shipment without a stored row yields an empty string, which counts as a difference
        // from its purchase. The first difference is enough: saveShipments is called once and the
        // search ends.
        if (stored->value(it.key()) != it.value()) {
            saveShipments();
            return;
        }
    }
}

// ============================================================================ buttons

void OVScanBoxShipDone::cmdNextClicked() {
    if (selectedTab() != QLatin1String("tab0")) return;
    // Whether a carrier is bought decides what is generated: unread, nothing is.
    const std::optional<bool> bought = STAUtilities::readHasAnyConfirmTransportation(m_state._staid);
    if (!bought) return;
    runLoopSlice(kSliceMs);
    // Taken anew at each Next, because getShipDate replaces a pick for the current UTC day with a
    // time counted from the present moment.
    m_state.shipDate = getShipDate();
    // For a confirmed placement, options generated before stay listed: a
    // refused new generate (shown by its step) still leads to the carriers.
    const bool generated = generateTransportations();
    const bool placed = !m_state.PlacementOptionId.isEmpty();
    // The order of the tests is the order of the work: carriers are listed only after a successful
    // generate or for a fixed placement, and boxes only after the carriers. A failure leaves the
    // seller on the first page.
    if ((generated || placed) && listTransportationOptions() && listShipmentBoxes()) {
        showPlacementOptions();
        rebind_reloadShipment(true, true);
        selectTab(QStringLiteral("tab1"));
        cmdPrevious->setEnabled(true);
        cmdNext->setEnabled(false);
        cmdConfirm->setEnabled(true);
    }
    // Stands outside the block above: when a carrier was bought before, Confirm is enabled even if
    // the listing failed and the first page is still shown.
    if (*bought) cmdConfirm->setEnabled(true);
}

void OVScanBoxShipDone::cmdPreviousClicked() {
    if (selectedTab() != QLatin1String("tab1")) return;
    // Restores the first page's button states. Lists already fetched are not cleared, but the next
    // Next generates and lists the carriers again.
    selectTab(QStringLiteral("tab0"));
    cmdPrevious->setEnabled(false);
    cmdConfirm->setEnabled(false);
    cmdNext->setEnabled(true);
}

void OVScanBoxShipDone::cmdCancelClicked() {
    _action = 0;
    // Calls done() directly, since reject() is overridden below and would lead straight back here.
    done(0);
}

// Tells whether Confirm currently means close. The comparison ignores case, so "Done" counts like
// "DONE", while the starting caption "Confirm" does not.
bool OVScanBoxShipDone::confirmTitleCloses() const {
    const QString title = cmdConfirm->text();
    return title.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 ||
           title.compare(QLatin1String("DONE"), Qt::CaseInsensitive) == 0;
}

// QDialog sends Escape and the window's close button here, so both follow the rules of the visible
// buttons. Cancel is used while it is enabled; after that Confirm stands in, provided no step is
// running and its caption closes the window.
void OVScanBoxShipDone::reject() {
    if (cmdCancel->isEnabled()) {
        cmdCancelClicked();
    } else if (!m_busy && cmdConfirm->isEnabled() && confirmTitleCloses()) {
        cmdConfirmClicked();
    }
    // Otherwise a step is running: the window stays.
}

// ============================================================================ busy state

void OVScanBoxShipDone::controlStatus(bool busy) {
    m_busy = busy;
    busy ? progressIcon->startAnimation() : progressIcon->stopAnimation();
    boxInprogress->setVisible(busy);
    if (busy) boxInprogress->raise();
    // Cancel does not come back once something is confirmed, however many steps run afterwards.
    // The carrier combo below is held in the same way by its own flag.
    cmdCancel->setEnabled(!busy && !m_confirmed);
    dtShipDate->setEnabled(!busy);
    cboShippingCarrier->setEnabled(!busy && !m_transportationConfirmed);
}

void OVScanBoxShipDone::doControlStatus_title(bool busy, const QString& title) {
    // The text goes first so that the panel does not appear with the title of the previous step.
    setProcessStatus(title);
    controlStatus(busy);
}

void OVScanBoxShipDone::setProcessStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

void OVScanBoxShipDone::runLoopSlice(int ms) {
    // An override of 0 or more replaces the requested time, so 0 is a valid setting and a negative
    // value means none.
    const int slice = m_sliceOverrideMs >= 0 ? m_sliceOverrideMs : ms;
    Dispatch::pumpFor(slice);
}

void OVScanBoxShipDone::pausePage(int ms) {
    // Unlike runLoopSlice, this pause is handed to Dispatch::runWaiting and is not changed by
    // m_sliceOverrideMs.
    Dispatch::runWaiting([ms] { Clock::instance().sleepFor(std::chrono::milliseconds(ms)); });
}

bool OVScanBoxShipDone::waitForOperation(const QString& operationId, const QString& stepTitle, bool showWarnings) {
    OperationStatus wait;
    wait.setDelegate(this);
    // Waiting goes through runLoopSlice, so the slice override applies to these waits as well.
    wait.pump = [this](int ms) { runLoopSlice(ms); };
    return wait.getOperationStatus_stepTitle_showwarning(operationId, stepTitle, showWarnings);
}

// Both combos are editable, so the steps get the text as it stands in the field, which may be
// typed and match no item.
QString OVScanBoxShipDone::placementChoiceText() const { return cboPlaceementOptions->currentText(); }
QString OVScanBoxShipDone::carrierChoiceText() const { return cboShippingCarrier->currentText(); }

// ============================================================================ ship date

void OVScanBoxShipDone::setDefaultShipDate() { dtShipDate->setDateTime(Clock::instance().now().toLocalTime()); }

QDateTime OVScanBoxShipDone::getUTC() const {
    const QDateTime now = Clock::instance().now().toUTC();
    // Going through whole seconds drops the fraction before the lead is added: 10:15:30.750Z
    // counts as 10:15:30Z.
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), QTimeZone::utc()).addSecs(kShipDateLeadSeconds);
}

// A pick on the current UTC day loses its time of day: with now at 10:15Z, picks of 09:00Z and
// 20:00Z both become 10:15Z plus the lead. Other days are returned unchanged. The day is judged in
// UTC, so at UTC-5 a pick of 20:00 on 2 May is 01:00Z on 3 May and belongs to 3 May.
QDateTime OVScanBoxShipDone::getShipDate_now(const QDateTime& picked, const QDateTime& now) {
    if (picked.toUTC().date() == now.toUTC().date()) {
        return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), QTimeZone::utc()).addSecs(kShipDateLeadSeconds);
    }
    return picked;
}

QDateTime OVScanBoxShipDone::getShipDate() const {
    return getShipDate_now(dtShipDate->dateTime(), Clock::instance().now());
}

// ============================================================================ summary

void OVScanBoxShipDone::loadSumamary() {
    // The counting methods add to these fields, so without a fresh summary a second call would
    // double the units, boxes and weight.
    m_state._sumamary = ScanBoxShipSummary{};
    countBatchDetails();
    countBoxes();
}

void OVScanBoxShipDone::countBatchDetails() {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    // Without a store context the units and SKUs stay at zero and no message is shown.
    if (!context) return;
    StoreError error;
    const QList<BatchDetails*> rows = context->fetchObjects<BatchDetails>(
        BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state._staid)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return;
    }
    for (const BatchDetails* row : rows) {
        // Skipped rows count neither as units nor as a SKU. Each remaining row is one SKU: rows
        // with quantities 5 and 7 give 12 units and 2 SKUs.
        if (!row->active() || row->fnsku().isEmpty()) continue;
        m_state._sumamary.units += std::int32_t(row->qty());
        ++m_state._sumamary.skucount;
    }
}

void OVScanBoxShipDone::countBoxes() {
    // Boxes are stored under their packing group, not under the batch, so the batch's groups are
    // needed first.
    for (const PackingGroups* group : STAUtilities::getPackgroups(m_state._staid)) {
        countBoxesByPackgroup(group->packinggroupid());
    }
}

void OVScanBoxShipDone::countBoxesByPackgroup(const QString& packinggroupid) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return;
    StoreError error;
    const QList<Boxes*> rows = context->fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), packinggroupid)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        // Gives up on this group only. countBoxes goes on with the others, and the totals then
        // cover the groups that could be read.
        return;
    }
    for (const Boxes* row : rows) {
        // Rows weighing 10.5 and 4.25 add 14.75 to the weight and 2 to the box count.
        m_state._sumamary.weight += float(row->weight().toDouble());
        ++m_state._sumamary.boxcount;
    }
}

void OVScanBoxShipDone::showSummary() {
    const ScanBoxShipSummary& s = m_state._sumamary;
    const QString symbol = Utilities::getMarketPlaceCurrencySymbol();
    // asprintf ignores the locale, so amounts have a decimal point and two places everywhere: 12.5
    // with the symbol $ reads "$ 12.50".
    auto money = [&symbol](float amount) { return QStringLiteral("%1 %2").arg(symbol, QString::asprintf("%.2f", double(amount))); };
    lblShipmentCount->setText(QString::number(s.shipmentcount));
    lblBoxCount->setText(QString::number(s.boxcount));
    lblTotalSKU->setText(QString::number(s.skucount));
    lblTotalUnit->setText(QString::number(s.units));
    // Only the unit's name depends on the marketplace; the sum is shown as stored, without
    // conversion.
    lblTotalWeight->setText(QStringLiteral("%1 %2").arg(QString::asprintf("%.2f", double(s.weight)),
                                                         Utilities::isEUMetric() ? QStringLiteral("KG") : QStringLiteral("LB")));
    lblPrep->setText(money(s.prep));
    lblPlacementFee->setText(money(s.placement));
    lblShippingFee->setText(money(s.shippingfee));
    // Rounded after adding, so the total can differ by a cent from the lines above: fees of 1.004
    // and 1.004 show as 1.00 each and 2.01 together.
    lblTotal->setText(money(s.prep + s.placement + s.shippingfee));
}

// ============================================================================ choices

void OVScanBoxShipDone::comboBoxSelectionDidChange(QComboBox* combo) {
    const int index = combo->currentIndex();
    // Puts the chosen line into the edit field, which is where placementChoiceText and
    // carrierChoiceText read the choice. No selection empties the field.
    combo->setEditText(index >= 0 ? combo->itemText(index) : QString());
    const QString identifier = combo->property("identifier").toString();
    if (identifier == QLatin1String("placement")) {
        // Emptied before the reload, so that a carrier picked under the former placement is not
        // read back as the choice for the new one.
        cboShippingCarrier->setEditText(QString());
        rebind_reloadShipment(true, true);
    } else if (identifier == QLatin1String("carrier")) {
        // The refresh sets the delivery-window mode and fetches the windows
        // the new carrier needs: once per choice, so a refused fetch is
        // sent and shown once.
        rebind_reloadShipment(false, false);
    }
}
