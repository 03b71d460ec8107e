#include "printing/PrintLabel.h"

#include "app/Utilities.h"
#include "platform/Dispatch.h"
#include "platform/ProgressSpinner.h"
#include "printing/PrintLabelTableModel.h"
#include "printing/PrintingSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* printLabelButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

PrintLabel::PrintLabel(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PrintLabel"));
    setWindowTitle(tr("Print Labels"));
    buildWindow();
    windowDidLoad();
}

PrintLabel::~PrintLabel() {
    // The table and its model go while the rows they show are still here: an
    // editor left open would otherwise commit into them as the window closes.
    m_model->setEditHandler({});
    m_model->setSortHandler({});
    delete tbProduct;
    delete m_model;
}

void PrintLabel::buildWindow() {
    resize(1000, 620);

    auto* shipmentLabel = new QLabel(tr("Shipment ID:"), this);
    txtShipmentID = new QLineEdit(this);
    txtShipmentID->setObjectName(QStringLiteral("txtShipmentID"));
    txtShipmentID->setPlaceholderText(tr("FBA15..."));
    txtShipmentID->setMinimumWidth(180);
    cmdShowProduct = printLabelButton(tr("Show Products"), "cmdShowProduct", this);
    cmdLoadFromFile = printLabelButton(tr("Import Label PDF..."), "cmdLoadFromFile", this);
    txtSearchText = new QLineEdit(this);
    txtSearchText->setObjectName(QStringLiteral("txtSearchText"));
    txtSearchText->setPlaceholderText(tr("Search SKU or name"));
    txtSearchText->setClearButtonEnabled(true);
    txtSearchText->setMinimumWidth(220);

    auto* top = new QHBoxLayout;
    top->addWidget(shipmentLabel);
    top->addWidget(txtShipmentID);
    top->addWidget(cmdShowProduct);
    top->addSpacing(12);
    top->addWidget(cmdLoadFromFile);
    top->addStretch(1);
    top->addWidget(txtSearchText);

    m_model = new PrintLabelTableModel(m_rows, this);
    tbProduct = new QTableView(this);
    tbProduct->setObjectName(QStringLiteral("tbProduct"));
    tbProduct->setModel(m_model);
    tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProduct->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbProduct->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    tbProduct->setAlternatingRowColors(true);
    tbProduct->verticalHeader()->setVisible(false);
    tbProduct->verticalHeader()->setDefaultSectionSize(tbProduct->fontMetrics().height() + 8);
    QHeaderView* header = tbProduct->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(int(PrintLabelColumn::ProductName), QHeaderView::Stretch);
    header->resizeSection(int(PrintLabelColumn::Row), 50);
    header->resizeSection(int(PrintLabelColumn::Sku), 150);
    header->resizeSection(int(PrintLabelColumn::Fnsku), 110);
    header->resizeSection(int(PrintLabelColumn::Asin), 110);
    header->resizeSection(int(PrintLabelColumn::Condition), 130);
    header->resizeSection(int(PrintLabelColumn::Units), 60);
    header->resizeSection(int(PrintLabelColumn::PrintQty), 80);
    // Rows stay in load order until the seller clicks a column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    tbProduct->setSortingEnabled(true);

    lblRowCount = new QLabel(this);
    lblRowCount->setObjectName(QStringLiteral("lblRowCount"));
    chkPreview = new QCheckBox(tr("Preview"), this);
    chkPreview->setObjectName(QStringLiteral("chkPreview"));
    boxWait = new QFrame(this);
    boxWait->setObjectName(QStringLiteral("boxWait"));
    progressBar = new ProgressSpinner(boxWait);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    auto* waitLayout = new QHBoxLayout(boxWait);
    waitLayout->setContentsMargins(0, 0, 0, 0);
    waitLayout->addWidget(progressBar);
    waitLayout->addWidget(new QLabel(tr("Please wait..."), boxWait));
    // Hidden, it keeps its place: the buttons do not move as a load starts and ends.
    QSizePolicy keepPlace = boxWait->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    boxWait->setSizePolicy(keepPlace);

    cmdNumberPrintEqualUnit = printLabelButton(tr("# to Print = Units"), "cmdNumberPrintEqualUnit", this);
    cmdRsetLabels = printLabelButton(tr("Reset # to Print"), "cmdRsetLabels", this);
    cmdPrintSelectedRow = printLabelButton(tr("Print Selected"), "cmdPrintSelectedRow", this);
    cmdPrint = printLabelButton(tr("Print All"), "cmdPrint", this);
    cmdClose = printLabelButton(tr("Close"), "cmdClose", this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblRowCount);
    bottom->addSpacing(12);
    bottom->addWidget(boxWait);
    bottom->addStretch(1);
    bottom->addWidget(chkPreview);
    bottom->addWidget(cmdNumberPrintEqualUnit);
    bottom->addWidget(cmdRsetLabels);
    bottom->addSpacing(12);
    bottom->addWidget(cmdPrintSelectedRow);
    bottom->addWidget(cmdPrint);
    bottom->addSpacing(12);
    bottom->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tbProduct, 1);
    layout->addLayout(bottom);

    connect(cmdShowProduct, &QPushButton::clicked, this, &PrintLabel::cmdShowProductClick);
    connect(cmdLoadFromFile, &QPushButton::clicked, this, &PrintLabel::cmdImportPDF);
    connect(txtSearchText, &QLineEdit::textChanged, this, &PrintLabel::searchFieldChanged);
    connect(cmdPrint, &QPushButton::clicked, this, &PrintLabel::cmdPrintLabel_Click);
    connect(cmdPrintSelectedRow, &QPushButton::clicked, this, &PrintLabel::cmdPrintSelectedRows);
    connect(cmdNumberPrintEqualUnit, &QPushButton::clicked, this, &PrintLabel::cmdNumofPrintEqualUnit);
    connect(cmdRsetLabels, &QPushButton::clicked, this, &PrintLabel::cmdReset);
    connect(cmdClose, &QPushButton::clicked, this, &PrintLabel::cmdCloseClick);
    m_model->setEditHandler([this](int row, const QString& text) { editingDidEndPrintBarcode(row, text); });
    m_model->setSortHandler([this](int column, Qt::SortOrder order) { tableView_sortDescriptorsDidChange(column, order); });
}

void PrintLabel::windowDidLoad() {
    // Centred on the screen's whole frame, at its own size.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect frame = screen->geometry();
        move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    }
    InitMe();
}

void PrintLabel::InitMe() {
    boxWait->setVisible(false);
    progressBar->stopAnimation();
    txtShipmentID->clear();
    setRowCountText(QStringLiteral("0"));
    m_rows.clear();
    m_rows.showAll();
    const bool ready = !PrintingSettings().lablePrinter().isEmpty() && !PrintingSettings().fnskuLabel().isEmpty();
    if (!ready) Utilities::warningPrinterNotReady();
    cmdPrint->setEnabled(ready);
    cmdPrintSelectedRow->setEnabled(ready);
    reloadTable();
}

void PrintLabel::controlMode(bool busy) {
    m_busy = busy;
    boxWait->setVisible(busy);
    if (busy) {
        progressBar->startAnimation();
    } else {
        progressBar->stopAnimation();
    }
    txtShipmentID->setEnabled(!busy);
    for (QPushButton* b : {cmdLoadFromFile, cmdRsetLabels, cmdNumberPrintEqualUnit, cmdClose, cmdPrintSelectedRow,
                           cmdPrint, cmdShowProduct}) {
        b->setEnabled(!busy);
    }
}

void PrintLabel::scrollTop() {
    if (m_rows.filteredData.isEmpty()) return;
    const QModelIndex first = m_model->index(0, 0);
    tbProduct->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tbProduct->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    tbProduct->scrollToTop();
}

void PrintLabel::cmdCloseClick() { close(); }

int PrintLabel::numberOfRowsInTableView() const { return int(m_rows.filteredData.size()); }

QString PrintLabel::tableView_viewForTableColumn_row(const QString& identifier, int row) const {
    const int column = PrintLabelRows::columnOf(identifier);
    if (column < 0) return QString();
    return m_rows.cellText(row, PrintLabelColumn(column));
}

void PrintLabel::reloadTable() { m_model->reload(); }

void PrintLabel::setRowCountText(const QString& text) { lblRowCount->setText(text); }

void PrintLabel::setSkuAndAsinColumnsHidden(bool hidden) {
    tbProduct->setColumnHidden(int(PrintLabelColumn::Sku), hidden);
    tbProduct->setColumnHidden(int(PrintLabelColumn::Asin), hidden);
}

QList<int> PrintLabel::selectedShownRows() const {
    QList<int> rows;
    for (const QModelIndex& index : tbProduct->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PrintLabel::later(std::chrono::milliseconds delay, std::function<void(PrintLabel&)> job) {
    const QPointer<PrintLabel> window(this);
    Dispatch::after(delay, [window, job = std::move(job)] {
        Dispatch::asyncMain([window, job] {
            if (window) job(*window);
        });
    });
}

void PrintLabel::showError(const QString& text) {
    Utilities::ShowMessage_title_isError(text, QStringLiteral("Error"), true);
}
