// The Create Workflow window: its controls, set-up, busy display, exception
// window, Cancel and closing. The table, the address, the flow of OK and the
// steps are in the other OVStartNewBatch*.cpp files.
#include "sta/OVStartNewBatch.h"

#include "app/OVMessage.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/ProgressSpinner.h"
#include "sta/BatchLineTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Plain text keeps characters such as "<" or "&" in names and messages from being read as markup.
QLabel* workflowLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* workflowButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter in the name or search field
    // would then press one of them.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The controls must exist before windowDidLoad fills and connects them. The batch itself is not
// loaded here but after the first showing.
OVStartNewBatch::OVStartNewBatch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVStartNewBatch"));
    setWindowTitle(QStringLiteral("Create Workflow"));
    buildWindow();
    windowDidLoad();
}

OVStartNewBatch::~OVStartNewBatch() = default;

void OVStartNewBatch::buildWindow() {
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // These titles are not seen, since windowDidLoad hides the tab bar; the pages are told apart
    // by their index.
    tabs->addTab(buildReviewTab(), QStringLiteral("tab0"));
    tabs->addTab(buildPackingTab(), QStringLiteral("tab1"));

    boxInprogress = new QFrame(this);
    boxInprogress->setObjectName(QStringLiteral("boxInprogress"));
    boxInprogress->setFrameShape(QFrame::StyledPanel);
    boxInprogress->setAutoFillBackground(true);
    // The spinner and its text are children of the frame, so controlStatus shows and hides them
    // together through the frame alone.
    progressIcon = new ProgressSpinner(boxInprogress);
    progressIcon->setObjectName(QStringLiteral("progressIcon"));
    lblCurrentProcessStatus = workflowLabel("lblCurrentProcessStatus", boxInprogress);
    auto* busyRow = new QHBoxLayout(boxInprogress);
    busyRow->addWidget(progressIcon);
    busyRow->addWidget(lblCurrentProcessStatus, 1);

    cmdPrint = workflowButton("cmdPrint", QStringLiteral("Print Labels"), this);
    cmdCancel = workflowButton("cmdCancel", QStringLiteral("Cancel"), this);
    cmdOK = workflowButton("cmdOK", QStringLiteral("Create Workflow"), this);
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintLabelClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClicked(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(boxInprogress, 1);
    bottom->addWidget(cmdPrint);
    bottom->addStretch(0);
    bottom->addWidget(cmdCancel);
    bottom->addWidget(cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);
    resize(1100, 700);
}

QWidget* OVStartNewBatch::buildReviewTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab0"));
    lblHint = workflowLabel("lblHint", page);

    txtWorkflowName = new QLineEdit(page);
    txtWorkflowName->setObjectName(QStringLiteral("txtWorkflowName"));
    cboAddresss = new QComboBox(page);
    cboAddresss->setObjectName(QStringLiteral("cboAddresss"));
    cboAddresss->setEditable(true);
    // The box can be typed in, but pressing Enter does not add the typed text to its list.
    cboAddresss->setInsertPolicy(QComboBox::NoInsert);
    cboAddresss->setMinimumWidth(420);
    // The signal comes for each typed character as well as for a choice from the list, so the
    // handler has to cope with half-typed text.
    connect(cboAddresss, &QComboBox::currentTextChanged, this, [this] { cboAddressChanged(); });
    lblAddress = workflowLabel("lblAddress", page);
    // Overrides workflowLabel's setting, so that the address can be selected and copied.
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDestination = workflowLabel("lblDestination", page);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Workflow name:"), page), 0, 0);
    form->addWidget(txtWorkflowName, 0, 1);
    form->addWidget(lblDestination, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("Ship from:"), page), 1, 0);
    form->addWidget(cboAddresss, 1, 1);
    form->addWidget(lblAddress, 1, 2, 2, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);

    txtSearch = new QLineEdit(page);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("Search SKU or title"));
    txtSearch->setClearButtonEnabled(true);

    m_lines = new BatchLineTable(this);
    // The table reports back through these two callbacks: an edited line goes to updateRow_moc,
    // and a changed total redraws the summary. Both capture the dialog, which is the table's
    // parent and so outlives it.
    m_lines->lineEdited = [this](BatchDetails* line) { updateRow_moc(line, nullptr); };
    m_lines->summaryChanged = [this] { showSummary(); };
    tbProducts = new QTableView(page);
    tbProducts->setObjectName(QStringLiteral("tbProducts"));
    tbProducts->setModel(m_lines);
    tbProducts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProducts->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
    // Fixed rows of one height, together with the word wrap turned off below, spare the view from
    // measuring each row's contents in a long batch.
    tbProducts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbProducts->verticalHeader()->setDefaultSectionSize(22);
    tbProducts->verticalHeader()->hide();
    tbProducts->setWordWrap(false);
    // One width per column, in the table's column order. The loop runs to ColumnCount, so a new
    // column needs its entry here too. The widths are set after setModel because the header has no
    // sections before that.
    const int widths[] = {70, 150, 300, 110, 50, 95, 95, 100, 100, 90};
    for (int c = 0; c < BatchLineTable::ColumnCount; ++c) tbProducts->setColumnWidth(c, widths[c]);

    lblSummary = workflowLabel("lblSummary", page);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblHint);
    layout->addLayout(form);
    layout->addWidget(txtSearch);
    layout->addWidget(tbProducts, 1);
    layout->addWidget(lblSummary);
    return page;
}

QWidget* OVStartNewBatch::buildPackingTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab1"));
    lblHintP2 = workflowLabel("lblHintP2", page);
    cboPackOptions = new QComboBox(page);
    cboPackOptions->setObjectName(QStringLiteral("cboPackOptions"));
    cboPackOptions->setEditable(true);
    cboPackOptions->setInsertPolicy(QComboBox::NoInsert);
    cboPackOptions->setMinimumWidth(480);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblHintP2);
    layout->addWidget(cboPackOptions, 0, Qt::AlignLeft);
    // Takes up the spare height, which keeps the hint and the list at the top of the page.
    layout->addStretch(1);
    return page;
}

void OVStartNewBatch::windowDidLoad() {
    // Stays true until windowDidBecomeMain runs; it marks the time before the batch load, for
    // showEvent as well as for controlStatus.
    m_isFirst = true;
    m_state.openSTAInweb = false;
    m_state.lastErrors.clear();
    // The table gets the marketplace's date format before it has lines to show, as the batch is
    // loaded only later.
    m_inputDateFormater = ExpiryDateFormat::forSelectedMarketplace();
    m_lines->setExpiryFormat(m_inputDateFormater);

    // Centred on its screen's whole frame, keeping its size.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect frame = screen->geometry();
        // For the 1100x700 window on a 1920x1080 screen at the origin this gives x = 960 - 550 =
        // 410 and y = 540 - 350 = 190.
        move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    }

    boxInprogress->raise();
    boxInprogress->hide();
    tabs->setCurrentIndex(0);
    // With the bar hidden the seller cannot change pages by clicking a tab; the page changes
    // through setCurrentIndex.
    tabs->tabBar()->hide();
    tabs->setDocumentMode(true);

    cmdOK->setText(QStringLiteral("Create Workflow"));
    lblHint->setText(QStringLiteral(
        "Please review the listing details and make any desired changes.\nClick 'Create Workflow' to proceed"));
    lblDestination->setText(QStringLiteral("Destination: %1").arg(Utilities::translateMarketplaceId()));
    lblHintP2->setText(QStringLiteral(
        "Amazon determines that some items cannot be shipped together, they will assign items to separate pack "
        "groups.\nPlease review and accept these assignments by clicking 'Confirm pack groups'"));

    // Connected here and not in buildReviewTab, so a second call of windowDidLoad would connect it
    // again and run each search twice. The constructor calls it once.
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchFieldChanged(txtSearch); });
    addCheckBox();
    bindAddress();
}

void OVStartNewBatch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first showing loads the batch once the window is drawn.
    if (m_isFirst) QTimer::singleShot(0, this, [this] { windowDidBecomeMain(); });
}

void OVStartNewBatch::windowDidBecomeMain() {
    // Two showings before the timer fires would queue two calls; the second one stops here. The
    // flag is cleared before OnShown so that an event loop run inside it cannot start the load
    // again.
    if (!m_isFirst) return;
    m_isFirst = false;
    OnShown();
}

Batch* OVStartNewBatch::_batch() const { return m_batch.data(); }

// ============================================================================ busy display

void OVStartNewBatch::controlStatus(bool busy) {
    // Besides the controls below, this flag makes reject and closeEvent refuse, so Escape and the
    // title bar are blocked during a step just as the Cancel button is. Each busy(true) therefore
    // needs its matching false, on failure paths too.
    m_busy = busy;
    if (busy) {
        progressIcon->startAnimation();
        boxInprogress->show();
    } else {
        progressIcon->stopAnimation();
        boxInprogress->hide();
    }
    // The casts give the list a single element type; the controls are of different classes and the
    // loop could not deduce one.
    for (QWidget* control : {static_cast<QWidget*>(txtWorkflowName), static_cast<QWidget*>(tbProducts),
                             static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel),
                             static_cast<QWidget*>(cmdPrint)}) {
        control->setEnabled(!busy);
    }
    // No batch: OK stays off.
    if (!busy && !m_batch && !m_isFirst) cmdOK->setEnabled(false);
}

void OVStartNewBatch::doControlStatus_title(bool busy, const QString& title) {
    // The text is set before the frame appears, so the previous step's text does not flash up.
    lblCurrentProcessStatus->setText(title);
    controlStatus(busy);
}

// Changes the text only; the busy state and the controls stay as they are.
void OVStartNewBatch::setProcessStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

void OVStartNewBatch::runLoopSlice(int ms) {
    // A function set in m_slice takes the place of the real event pump; otherwise events are
    // handled for the given number of milliseconds.
    if (m_slice) {
        m_slice(ms);
    } else {
        Dispatch::pumpFor(ms);
    }
}

void OVStartNewBatch::showException(const std::exception& exception) {
    const QString description = QString::fromUtf8(exception.what());
    Log::write(QStringLiteral("Create Workflow: %1").arg(description));
    // A dialog has to run on the GUI thread, whichever thread the exception was caught on. The
    // call waits for the block, so capturing the description by reference holds.
    Dispatch::syncMain([&] {
        OVMessage message(this);
        message.setTitle(QStringLiteral("Error"));
        message.setMsg(description);
        message.setAllowGoBack(false);
        message.setIswarning(true);
        Modal::run(message);
        // Lets pending events through for a moment after the message has closed, before the caller
        // goes on.
        runLoopSlice(100);
    });
}

void OVStartNewBatch::AdjustWindowWhenDONE() {
    // The window keeps its size behind the completion dialog: shrunk, it
    // could become no smaller than its controls and showed a cut-off tab
    // around the dialog. It is centred on the screen, as the dialog is.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // Uses the area without the taskbar, unlike windowDidLoad. With 1920x1040 available the
        // centre is (959, 519), so an 1100x700 window goes to (409, 169).
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// ============================================================================ Cancel and closing

void OVStartNewBatch::cmdCancel_Click() {
    // Cleared before done() ends the dialog, so code that resumes after the modal run already
    // finds it false.
    m_state.AllowContinue = false;
    done(QDialog::Rejected);
}

void OVStartNewBatch::reject() {
    // Escape is Cancel; a step at work is not broken off.
    if (m_busy) return;
    // Goes through the same handler as the button, so that Escape clears AllowContinue too;
    // QDialog's own reject would only set the result.
    cmdCancel_Click();
}

void OVStartNewBatch::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // A close event counts as accepted unless it is ignored, so returning alone would let the
        // window close in the middle of a step.
        event->ignore();
        return;
    }
    // Closing from the title bar is Cancel.
    m_state.AllowContinue = false;
    // For a visible dialog the base class calls reject(), which leads to cmdCancel_Click and the
    // Rejected result.
    QDialog::closeEvent(event);
}
