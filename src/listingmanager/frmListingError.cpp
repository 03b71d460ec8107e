/*
 * Shows the failed SKUs of one feed in a table and hands the same list to a workbook export or a
 * support ticket. The constructor builds the widgets and arms a delayed load; LoadData then
 * fetches the SKUs by the feed's batchid into m_skus, and the table, the row heights and both
 * exports work from that list. The feed has to be set before the load runs, since nothing here
 * loads again when it changes. Exceptions from the export and ticket buttons are caught here and
 * shown as messages.
 */
#include "listingmanager/frmListingError.h"

#include "app/SupportTicketService.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

frmListingError::frmListingError(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListingError"));
    setWindowTitle(tr("SKU Errors"));
    tbTable = new QTableWidget(this);
    tbTable->setObjectName(QStringLiteral("tbTable"));
    tbTable->setColumnCount(3);
    tbTable->setHorizontalHeaderLabels({tr("SKU"), tr("ASIN"), tr("Error")});
    tbTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    tbTable->setColumnWidth(0, 160);
    tbTable->setColumnWidth(1, 120);
    tbTable->verticalHeader()->setVisible(false);
    tbTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* exportButton = new QPushButton(tr("Export"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));
    auto* support = new QPushButton(tr("Create Support Ticket"), this);
    support->setObjectName(QStringLiteral("cmdCreateSupportTicket"));
    support->setEnabled(SupportTicketService::isAvailable());
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Qt makes push buttons in a dialog auto-default, so Return would press one of them; with that
    // off, Return starts no export, ticket or close.
    for (QPushButton* b : {exportButton, support, close}) b->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &frmListingError::cmdExportClicked);
    connect(support, &QPushButton::clicked, this, &frmListingError::cmdCreateSupportTicket);
    connect(close, &QPushButton::clicked, this, &frmListingError::cmdCloseClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(support);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbTable, 1);
    layout->addLayout(buttons);
    resize(760, 460);
    windowDidLoad();
}

// Adding the screen's own origin keeps the dialog on its monitor: 760 wide on a screen that starts
// at x 1920 and is 1920 wide, it moves to 1920 + 580 = 2500.
void frmListingError::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

// Arms the load once; the constructor already does so, and a further call returns at the flag. The
// 200 ms give the caller time to set the feed after construction, as LoadData reads m_feed when it
// runs. The QPointer turns null if the dialog is destroyed first, and the load is then dropped.
void frmListingError::windowDidLoad() {
    if (m_loadArmed) return;
    m_loadArmed = true;
    QPointer<frmListingError> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(200), [self] {
        Dispatch::asyncMain([self] {
            if (self) self->LoadData();
        });
    });
}

// No feed, no result and an empty result all end the same way: a message, an emptied table and a
// dialog that stays open. Row i of the table is entry i of m_skus, which fitRowHeights relies on.
void frmListingError::LoadData() {
    m_skus = m_feed ? FeedUtils::getErrorSKUs(m_feed->batchid).value_or(QList<FeedSKU*>()) : QList<FeedSKU*>();
    if (m_skus.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("There is no errror to show"), QStringLiteral("Invalid"),
                                             true);
        tbTable->setRowCount(0);
        return;
    }
    tbTable->setRowCount(static_cast<int>(m_skus.size()));
    for (int i = 0; i < m_skus.size(); ++i) {
        const FeedSKU* sku = m_skus.at(i);
        tbTable->setItem(i, 0, new QTableWidgetItem(sku->sku()));
        tbTable->setItem(i, 1, new QTableWidgetItem(sku->asin()));
        // A label instead of a table item, so that the text wraps and can be selected with the
        // mouse while the cells stay read-only. The table takes ownership of it.
        auto* label = new QLabel(sku->errors());
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(4, 2, 4, 2);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        tbTable->setCellWidget(i, 2, label);
    }
    fitRowHeights();
}

// Measures each error text wrapped to the Error column, less the label's side margins (4 + 4), and
// never narrower than 40. LoadData calls it once the rows exist; the heights are not worked out
// again when the column width changes.
void frmListingError::fitRowHeights() {
    const int width = std::max(40, tbTable->columnWidth(2) - 8);
    const QFontMetrics metrics(tbTable->font());
    const int maxText = metrics.lineSpacing() * kMaxErrorLines;
    for (int i = 0; i < m_skus.size(); ++i) {
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, m_skus.at(i)->errors());
        // Two limits in turn: the line limit on the text, then the row limit on text plus 6 for
        // padding. With a line spacing of 16, three lines give 48 + 6 = 54, while twelve lines
        // (192) are cut to 160, become 166 and end at 150.
        const int height = std::min(needed.height(), maxText) + 6;
        tbTable->setRowHeight(i, std::min(height, kMaxRowHeight));
    }
}

void frmListingError::cmdCloseClicked() { CloseMe(); }

void frmListingError::CloseMe() { done(QDialog::Accepted); }

bool frmListingError::exportFile(const QString& path) {
    return FeedUtils::writeSKUReport(m_feed ? m_feed->batchid : QString(), m_skus, path);
}

void frmListingError::cmdExportClicked() {
    try {
        FeedUtils::exportSKUReport(this, m_feed ? m_feed->batchid : QString(), m_skus);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Each step needs the one before: the folder, the workbook in it, then the ticket that takes its
// path. If the workbook is not written or the ticket call returns false, the dialog stays open
// with its list, so the seller can try again.
void frmListingError::cmdCreateSupportTicket() {
    try {
        const QString folder = QDir(Paths::applicationSupport()).filePath(QStringLiteral("Orvanta/Temp"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(FeedUtils::skuReportFileName(m_feed ? m_feed->batchid : QString()));
        if (!exportFile(path)) return;
        if (!SupportTicketService::open(this, path)) return;
        CloseMe();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
