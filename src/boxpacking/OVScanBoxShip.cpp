// The packing window's frame: its controls, set-up, busy state, the
// scanning switch, alerts from the rows, and closing.
#include "boxpacking/OVScanBoxShip.h"
#include "platform/ScannerBurstGuard.h"

#include "app/Utilities.h"
#include "boxpacking/FlowLayout.h"
#include "boxpacking/MultiMatch.h"
#include "boxpacking/ScanBoxShip_ShipmentRow.h"
#include "boxpacking/ScannedItemsModel.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/BusyPanel.h"
#include "platform/ProgressSpinner.h"
#include "platform/SteadyWindows.h"
#include "platform/WindowFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The parent owns the button, as it does for the other controls, so the window's members are plain
// pointers that its destructor does not delete.
QPushButton* packingButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QCheckBox* packingCheck(const char* name, const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

OVScanBoxShip::OVScanBoxShip(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("OVScanBoxShip"));
    setWindowTitle(QStringLiteral("Box Packing"));
    // The window deletes itself once a close is accepted, so it must be created with new, and
    // holders of a pointer to it must expect it to vanish.
    setAttribute(Qt::WA_DeleteOnClose);
    // Comes first because the steps after it work on the controls it creates; windowDidLoad, for
    // one, raises and hides the busy panel.
    buildWindow();
    connectSideActions();
    windowDidLoad();
    // A code begun while the window waits is dropped whole, never searched in part.
    new ScannerBurstGuard(this, [this] { return m_busy; }, this);
}

OVScanBoxShip::~OVScanBoxShip() {
    // The rows point at this window as their delegate.
    for (ScanBoxShip_ShipmentRow* row : m_rows) {
        // Done before QWidget's destructor deletes the child widgets, so a row torn down later
        // cannot call into a window that is already partly destroyed.
        row->showmessagedelegate = nullptr;
        row->external_function_delegate = nullptr;
    }
}

void OVScanBoxShip::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildTopBar());
    tbShipment = new QScrollArea(this);
    tbShipment->setObjectName(QStringLiteral("tbShipment"));
    tbShipment->setWidgetResizable(true);
    m_rowsHost = new QWidget(tbShipment);
    m_rowsHost->setObjectName(QStringLiteral("shipment"));
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(2, 2, 2, 2);
    // The stretch takes the spare height and keeps the rows at the top. It is an item of the
    // layout, so a row has to be inserted before it; one appended after it would be pushed to the
    // bottom.
    m_rowsLayout->addStretch(1);
    tbShipment->setWidget(m_rowsHost);
    // The shipment list and the grid below have the same stretch factor and share the height left
    // by the top bar.
    layout->addWidget(tbShipment, 1);
    layout->addWidget(buildGridArea(), 1);
    // The panel is a child of the window but in no layout: it floats over the other controls, and
    // resizeEvent places it.
    buildBusyPanel();
}

QWidget* OVScanBoxShip::buildTopBar() {
    auto* bar = new QWidget(this);
    // The controls wrap onto a second line on a narrow screen.
    auto* row = new FlowLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* scanField = new QWidget(bar);
    auto* scanRow = new QHBoxLayout(scanField);
    scanRow->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Scan FNSKU / ASIN / SKU / UPC:"), scanField);
    txtID = new QLineEdit(scanField);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setMinimumWidth(260);
    scanRow->addWidget(caption);
    scanRow->addWidget(txtID);
    chkEXPDate = packingCheck("chkEXPDate", QStringLiteral("Exp. Date"), bar);
    dtExpDate = new QDateEdit(bar);
    dtExpDate->setObjectName(QStringLiteral("dtExpDate"));
    // Matches chkEXPDate, which starts unticked.
    dtExpDate->setEnabled(false);
    chkAutoPrintFNSKU = packingCheck("chkAutoPrintFNSKU", QStringLiteral("Auto print FNSKU"), bar);
    chkPreview = packingCheck("chkPreview", QStringLiteral("Preview"), bar);
    cmdPrintFNSKU = packingButton("cmdPrintFNSKU", QStringLiteral("Print FNSKU"), bar);
    cmdRemaining = packingButton("cmdRemaining", QStringLiteral("Remaining Items"), bar);
    cmdReset = packingButton("cmdReset", QStringLiteral("Reset"), bar);
    cmdChangeContent = packingButton("cmdChangeContent", QStringLiteral("Change Content"), bar);
    cmdExport = packingButton("cmdExport", QStringLiteral("Export"), bar);
    cmdConfirmPackingInformation =
        packingButton("cmdConfirmPackingInformation", QStringLiteral("Confirm Packing Information"), bar);
    cmdClose = packingButton("cmdClose", QStringLiteral("Close"), bar);
    // The casts give the braced list one element type, which the loop needs to deduce it. The
    // order of the list is the order on the bar.
    for (QWidget* control : {static_cast<QWidget*>(scanField), static_cast<QWidget*>(chkEXPDate),
                             static_cast<QWidget*>(dtExpDate), static_cast<QWidget*>(chkAutoPrintFNSKU),
                             static_cast<QWidget*>(chkPreview), static_cast<QWidget*>(cmdPrintFNSKU),
                             static_cast<QWidget*>(cmdRemaining), static_cast<QWidget*>(cmdReset),
                             static_cast<QWidget*>(cmdChangeContent), static_cast<QWidget*>(cmdExport),
                             static_cast<QWidget*>(cmdConfirmPackingInformation), static_cast<QWidget*>(cmdClose)}) {
        row->addWidget(control);
    }
    // A scanner that types the code and ends it with Enter takes the same path as a code typed by
    // hand.
    connect(txtID, &QLineEdit::returnPressed, this, [this] { barCodeEntered(); });
    connect(chkEXPDate, &QCheckBox::toggled, this, [this] { chkExpCheckedChanged(); });
    connect(cmdPrintFNSKU, &QPushButton::clicked, this, [this] { cmdPrintFNSKULabel_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    // Called once the bar's controls exist, cmdConfirmPackingInformation among them.
    setupConfirmPacking();
    return bar;
}

QWidget* OVScanBoxShip::buildGridArea() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    chkShowSearch = packingCheck("chkShowSearch", QStringLiteral("Search"), area);
    txtSearchField = new QLineEdit(area);
    txtSearchField->setObjectName(QStringLiteral("txtSearchField"));
    txtSearchField->setPlaceholderText(QStringLiteral("FNSKU, SKU, ASIN or title"));
    // Starts hidden to agree with chkShowSearch, which starts unticked.
    txtSearchField->hide();
    cmdDeleteSelectedRows_ = packingButton("cmdDeleteSelectedRows", QStringLiteral("Delete Selected Rows"), area);
    tools->addWidget(chkShowSearch);
    tools->addWidget(txtSearchField, 1);
    tools->addStretch(0);
    tools->addWidget(cmdDeleteSelectedRows_);
    column->addLayout(tools);
    ProductGrid = new QWidget(area);
    ProductGrid->setObjectName(QStringLiteral("ProductGrid"));
    auto* gridLayout = new QVBoxLayout(ProductGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    tbProduct = new QTableView(ProductGrid);
    tbProduct->setObjectName(QStringLiteral("tbProduct"));
    m_model = new ScannedItemsModel(ScannedProducts, this);
    // An edit in the grid comes back to the window as row, column name and new text, so
    // editingDidEnd decides what it changes.
    m_model->setEditHandler([this](int row, const QString& column, const QString& text) { editingDidEnd(row, column, text); });
    tbProduct->setModel(m_model);
    tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProduct->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbProduct->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Fixed mode keeps each row at kProductRowHeight: neither the user's dragging nor the content
    // changes it.
    tbProduct->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbProduct->verticalHeader()->setDefaultSectionSize(kProductRowHeight);
    tbProduct->verticalHeader()->hide();
    // The column is found by its name, so the delegate and the stretch below stay with it if the
    // column order changes. The view does not take ownership of a delegate, hence tbProduct as its
    // parent.
    tbProduct->setItemDelegateForColumn(ScannedItemsModel::columnOf(QStringLiteral("colfnsku")),
                                        new RichTextCellDelegate(tbProduct));
    tbProduct->setIconSize(QSize(60, 60));
    tbProduct->horizontalHeader()->setSectionResizeMode(ScannedItemsModel::columnOf(QStringLiteral("colfnsku")),
                                                        QHeaderView::Stretch);
    gridLayout->addWidget(tbProduct);
    column->addWidget(ProductGrid, 1);
    connect(chkShowSearch, &QCheckBox::toggled, this, [this] { chkShowSearchClicked(); });
    connect(txtSearchField, &QLineEdit::returnPressed, this, [this] { txtSearchEntered(); });
    connect(cmdDeleteSelectedRows_, &QPushButton::clicked, this, [this] { cmdDeleteSelectedRows(); });
    return area;
}

void OVScanBoxShip::buildBusyPanel() {
    auto* busy = new BusyPanel(this);
    // Makes the panel opaque; otherwise the controls beneath would show through it.
    busy->setAutoFillBackground(true);
    busy->resize(420, 60);
    // The window's busy members all point into this one panel, which owns the icon and the label,
    // so they live and die together.
    boxInprogress = busy;
    progressIcon = busy->progressIcon;
    lblCurrentProcessStatus = busy->lblCurrentProcessStatus;
}

// Runs from the constructor, before the first show. Without a primary screen the geometry is left
// at Qt's default.
void OVScanBoxShip::windowDidLoad() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    // Over the other views, hidden until busy.
    boxInprogress->raise();
    boxInprogress->hide();
}

void OVScanBoxShip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centres the panel by hand at each resize: in a window of 1280 x 800 the panel of 420 x 60
    // goes to 430, 370.
    boxInprogress->move((width() - boxInprogress->width()) / 2, (height() - boxInprogress->height()) / 2);
}

void OVScanBoxShip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window, its frame included, within its screen's available area.
    WindowFit::fit(*this);
    boxInprogress->raise();
}

// Empties the window for a feed and takes its id; it loads nothing. Each list is cleared before
// its table is reloaded, so that the tables do not go on showing rows of the earlier feed.
void OVScanBoxShip::InitMe(const QString& feedId) {
    _feedid = feedId;
    chkAutoPrintFNSKU->setChecked(false);
    mWarningBox.clear();
    Shipments.clear();
    reloadShipmentTable();
    ScannedProducts.clear();
    reloadProductTable();
}

void OVScanBoxShip::setControlEnabled(QWidget* control, bool enabled) { control->setEnabled(enabled); }

// Switches the whole window between busy and ready. Calls are not counted: after two calls with
// true, a single false ends the busy state, so nested operations must leave that call to the
// outermost one.
void OVScanBoxShip::controlStatus(bool busy) {
    // Set first, because the scanner guard from the constructor asks for this flag and should see
    // the busy state before any control changes.
    m_busy = busy;
    busy ? progressIcon->startAnimation() : progressIcon->stopAnimation();
    const QList<QWidget*> controls{cmdExport, tbShipment, tbProduct, cmdRemaining, cmdReset,
                                   cmdConfirmPackingInformation, txtSearchField, txtID, cmdPrintFNSKU,
                                   cmdDeleteSelectedRows_, cmdChangeContent};
    // A disabled control hands the focus on: the window keeps it for the code field instead.
    if (busy) FocusKeeper::holdWhileBusy(txtID, controls);
    for (QWidget* control : controls) setControlEnabled(control, !busy);
    // Only after the loop above: a control that is still disabled cannot take the focus.
    if (!busy) FocusKeeper::giveBack(txtID);
    boxInprogress->setVisible(busy);
    if (busy) boxInprogress->raise();
}

void OVScanBoxShip::doControlStatus_title(bool busy, const QString& title) {
    // The text is set before the panel appears, so the title of the previous operation is not
    // seen.
    lblCurrentProcessStatus->setText(title);
    controlStatus(busy);
}

void OVScanBoxShip::setProcessStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

// Handles events while the caller waits, so clicks and timers may run inside it. State the caller
// read before the call may have changed afterwards.
void OVScanBoxShip::runLoopSlice(int ms) {
    // An override of 0 or more replaces the requested time, and a negative one means no override:
    // with -1 a request of 50 stays 50, with 0 it becomes 0. A negative request is raised to 0
    // below.
    const int slice = m_sliceOverrideMs >= 0 ? m_sliceOverrideMs : ms;
    // A slice of 0 still lets what is due run, as a wait of the window.
    Dispatch::pumpFor(std::max(slice, 0));
}

// Takes enabled, the opposite sense of controlStatus. It is also narrower: m_busy and the panel
// stay as they are, so the scanner guard does not notice this state. The shipment list, export,
// confirm and search field are left alone, while chkEXPDate is switched here and not there.
void OVScanBoxShip::controlFormState(bool enabled) {
    const QList<QWidget*> controls{txtID, tbProduct, cmdPrintFNSKU, cmdDeleteSelectedRows_,
                                   cmdReset, chkEXPDate, cmdRemaining, cmdChangeContent};
    // Called before the controls are disabled, since disabling the focused one would already have
    // moved the focus.
    if (!enabled) FocusKeeper::holdWhileBusy(txtID, controls);
    for (QWidget* control : controls) setControlEnabled(control, enabled);
    if (enabled) FocusKeeper::giveBack(txtID);
}

void OVScanBoxShip::showMessage(const QString& text) { runAlert(text); }

void OVScanBoxShip::runAlert(const QString& text) {
    Utilities::ShowMessage_title_isError(text, QStringLiteral("Invalid"), true);
}

void OVScanBoxShip::cmdCloseClick() { CloseMe(); }

// Asks for confirmation when shipments are loaded; an empty window closes at once. Declining
// returns before any state changes, so the window can go on being used.
void OVScanBoxShip::CloseMe() {
    if (!Shipments.isEmpty() &&
        Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to close this sceen?"),
                                            QStringLiteral("Close Screen"), false) != kAlertFirstButton) {
        return;
    }
    // Must be set before close(), whose closeEvent would otherwise refuse and ask the question
    // again.
    isForceClosing = true;
    // The delegate is held weakly and may be gone, in which case the notice is skipped. It is told
    // before close(), while the window is still open.
    if (const std::shared_ptr<ScanBoxShip_Delegate> d = m_delegate.lock()) d->ScanBoxWindowExit();
    close();
}

// Closing from the title bar takes two passes. The first returns false and schedules CloseMe; if
// the user agrees, CloseMe sets isForceClosing and calls close(), and the second pass returns
// true. If not, the flag stays false and the next attempt asks again.
bool OVScanBoxShip::windowShouldClose() {
    if (isForceClosing) return true;
    // The question comes once no operation of the window runs.
    QPointer<OVScanBoxShip> self(this);
    SteadyWindows::whenSteady(this, [self] {
        // The call may come later than this method's return. The QPointer turns null if the window
        // has been deleted by then.
        if (self) self->CloseMe();
    });
    return false;
}

void OVScanBoxShip::closeEvent(QCloseEvent* event) {
    if (windowShouldClose()) {
        event->accept();
    } else {
        // An ignored event keeps the window open, and WA_DeleteOnClose does not act on it.
        event->ignore();
    }
}
