#include "listingmanager/frmListingError.h"

#include "app/SupportTicketService.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <xlsxwriter.h>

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

void frmListingError::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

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
        auto* label = new QLabel(sku->errors());
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(4, 2, 4, 2);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        tbTable->setCellWidget(i, 2, label);
    }
    fitRowHeights();
}

void frmListingError::fitRowHeights() {
    const int width = std::max(40, tbTable->columnWidth(2) - 8);
    const QFontMetrics metrics(tbTable->font());
    const int maxText = metrics.lineSpacing() * kMaxErrorLines;
    for (int i = 0; i < m_skus.size(); ++i) {
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, m_skus.at(i)->errors());
        const int height = std::min(needed.height(), maxText) + 6;
        tbTable->setRowHeight(i, std::min(height, kMaxRowHeight));
    }
}

void frmListingError::cmdCloseClicked() { CloseMe(); }

void frmListingError::CloseMe() { done(QDialog::Accepted); }

QString frmListingError::sheetName(const QString& feedId) {
    QString name = feedId + QStringLiteral("_errors");
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) name.replace(c, QLatin1Char('_'));
    return name.left(31);
}

QString frmListingError::fileName(const QString& feedId) {
    QString safe = feedId;
    for (QChar& c : safe) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'_' || c == u'-';
        if (!ok) c = QLatin1Char('_');
    }
    return safe + QStringLiteral("_errors.xlsx");
}

QString frmListingError::cellErrorText(const QString& errors) {
    QString text = errors;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

bool frmListingError::exportFile(const QString& path) {
    const QString feedId = m_feed ? m_feed->batchid : QString();
    QString failure;
    const QByteArray nativePath = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(nativePath.constData());
    if (!workbook) {
        failure = QStringLiteral("the file cannot be created");
    } else {
        const QByteArray sheet = sheetName(feedId).toUtf8();
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.constData());
        if (!worksheet) {
            failure = QStringLiteral("the sheet cannot be made");
        } else {
            worksheet_write_string(worksheet, 0, 0, "SKU", nullptr);
            worksheet_write_string(worksheet, 0, 1, "ID", nullptr);
            worksheet_write_string(worksheet, 0, 2, "Error", nullptr);
            lxw_row_t row = 1;
            for (const FeedSKU* sku : m_skus) {
                const QString id = !sku->asin().isEmpty() ? sku->asin() : sku->yourid();
                worksheet_write_string(worksheet, row, 0, sku->sku().toUtf8().constData(), nullptr);
                worksheet_write_string(worksheet, row, 1, id.toUtf8().constData(), nullptr);
                worksheet_write_string(worksheet, row, 2, cellErrorText(sku->errors()).toUtf8().constData(), nullptr);
                ++row;
            }
        }
        const lxw_error closed = workbook_close(workbook);
        if (failure.isEmpty() && closed != LXW_NO_ERROR) failure = QString::fromUtf8(lxw_strerror(closed));
    }
    if (failure.isEmpty() && QFile::exists(path)) return true;
    if (failure.isEmpty()) failure = QStringLiteral("the file was not written");
    const QString message = QStringLiteral("The SKU errors could not be written to %1: %2").arg(path, failure);
    Log::write(message);
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
    return false;
}

void frmListingError::cmdExportClicked() {
    try {
        const QString feedId = m_feed ? m_feed->batchid : QString();
        const QString path = FileDialogs::saveFile(this, tr("Export SKU Errors"), QString(), fileName(feedId),
                                                   QStringLiteral("Excel workbook (*.xlsx)"));
        if (path.isEmpty()) return;
        if (!exportFile(path)) return;
        if (Utilities::AskYesNo_title_isWarning(
                QStringLiteral("SKU Errors have been exported successfully!\n\nWould you like to open this file?"),
                QStringLiteral("Export SKU Errors"), false) == 1000) {
            Browser::open(QUrl::fromLocalFile(path));
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void frmListingError::cmdCreateSupportTicket() {
    try {
        const QString folder = QDir(Paths::applicationSupport()).filePath(QStringLiteral("Orvanta/Temp"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(fileName(m_feed ? m_feed->batchid : QString()));
        if (!exportFile(path)) return;
        if (!SupportTicketService::open(this, path)) return;
        CloseMe();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
