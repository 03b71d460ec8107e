/*
 * Shows the item rows of one shipment in a read-only table and writes the same rows to a text file
 * on request. runForShipment has the rows built from the listed boxes and hands them to
 * setProducts, which keeps them in m_products and refills the table, before the dialog runs
 * modally. The export reads m_products and not the table cells, so screen and file agree only
 * while each change of the rows goes through setProducts. Column identifiers tie the table
 * together: they choose a cell's text and are stored in the cell as its tag.
 */
#include "shipping/ScanBoxShipShipmentDetail.h"

#include "app/AppSettings.h"
#include "app/FTWCache.h"
#include "app/UtilitiesMessages.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "shipping/ShipmentDetailExport.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace {

constexpr int kDetailRowHeight = 20;

}  // namespace

// The position in this list is the table's column number. A new or moved identifier needs the same
// change in the header labels, the widths and the stretched column number of the constructor, and
// a branch in cellText.
const QStringList& ScanBoxShipShipmentDetail::columnIdentifiers() {
    static const QStringList ids{QStringLiteral("colrow"),   QStringLiteral("colsku"),   QStringLiteral("colfnsku"),
                                 QStringLiteral("colasin"),  QStringLiteral("coltitle"), QStringLiteral("colcondition"),
                                 QStringLiteral("colqty")};
    return ids;
}

ScanBoxShipShipmentDetail::ScanBoxShipShipmentDetail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ScanBoxShipShipmentDetail"));
    setModal(true);
    tbProduct = new QTableWidget(this);
    tbProduct->setObjectName(QStringLiteral("tbProduct"));
    tbProduct->setColumnCount(int(columnIdentifiers().size()));
    tbProduct->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("SKU"), QStringLiteral("FNSKU"), QStringLiteral("ASIN"),
         QStringLiteral("Title"), QStringLiteral("Condition"), QStringLiteral("Qty")});
    tbProduct->verticalHeader()->setVisible(false);
    tbProduct->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tbProduct->verticalHeader()->setDefaultSectionSize(kDetailRowHeight);
    tbProduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 4 is the title: it takes whatever width the other columns leave, so its entry in the
    // widths below is 0 and the loop skips it.
    tbProduct->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    const int widths[] = {40, 130, 110, 110, 0, 110, 50};
    // The widths are indexed without a check, so the array needs an entry for each column.
    for (int c = 0; c < tbProduct->columnCount(); ++c) {
        if (widths[c] > 0) tbProduct->setColumnWidth(c, widths[c]);
    }

    cmdExport = new QPushButton(QStringLiteral("Export"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExportClick(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdExport);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbProduct, 1);
    layout->addLayout(buttons);
    resize(820, 460);
    Modal::keepReturnOnDefaultButton(*this);
    // Comes after resize, because the centring is worked out from the window's size.
    windowDidLoad();
}

void ScanBoxShipShipmentDetail::runForShipment(QWidget* parent, const ScanBoxShipShipment& shipment,
                                               const QList<Box>& listedBoxes, const QString& batchid) {
    const QList<ScanBoxShipDetailRow> rows = ScanBoxShipDetailRow::rowsFor(listedBoxes, shipment.shipmentid, batchid);
    // The window is a local: its table and rows go with it when the modal run returns, and nothing
    // carries over to the next shipment.
    ScanBoxShipShipmentDetail window(parent);
    // The title is also the source of the file name that cmdExportClick suggests.
    window.setWindowTitle(shipment.name);
    window.setProducts(rows);
    Modal::run(window);
}

void ScanBoxShipShipmentDetail::setProducts(const QList<ScanBoxShipDetailRow>& rows) {
    m_products = rows;
    fillTable();
}

QString ScanBoxShipShipmentDetail::cellText(const ScanBoxShipDetailRow& row, const QString& column) {
    if (row.isgrouprow) return QString();
    if (column == QLatin1String("colrow")) return QString::number(row.ord);
    if (column == QLatin1String("colsku")) return row.msku;
    if (column == QLatin1String("colfnsku")) return row.fnsku;
    if (column == QLatin1String("colasin")) return row.asin;
    if (column == QLatin1String("coltitle")) return row.name;
    if (column == QLatin1String("colcondition")) return row.condition;
    if (column == QLatin1String("colqty")) return QString::number(row.quantity);
    // An identifier without a branch above gives an empty cell and no error.
    return QString();
}

void ScanBoxShipShipmentDetail::fillTable() {
    // Spans belong to table positions, not to items. Left in place, a heading of the previous fill
    // would still cover the columns of an item row now at that position.
    tbProduct->clearSpans();
    tbProduct->setRowCount(int(m_products.size()));
    QFont headingFont = font();
    headingFont.setBold(true);
    headingFont.setPointSize(13);
    const QBrush secondary = palette().brush(QPalette::Disabled, QPalette::WindowText);
    const QStringList& columns = columnIdentifiers();
    for (int r = 0; r < int(m_products.size()); ++r) {
        const ScanBoxShipDetailRow& row = m_products.at(r);
        tbProduct->setRowHeight(r, kDetailRowHeight);
        if (row.isgrouprow) {
            // The box name across the whole row.
            auto* item = new QTableWidgetItem(row.boxname);
            item->setFont(headingFont);
            item->setForeground(secondary);
            item->setData(Qt::UserRole, QStringLiteral("GroupRow"));
            tbProduct->setItem(r, 0, item);
            // The heading takes all seven columns as one cell, so only column 0 gets an item.
            tbProduct->setSpan(r, 0, 1, int(columns.size()));
            continue;
        }
        for (int c = 0; c < int(columns.size()); ++c) {
            auto* item = new QTableWidgetItem(cellText(row, columns.at(c)));
            item->setData(Qt::UserRole, columns.at(c));
            if (columns.at(c) == QLatin1String("colrow") || columns.at(c) == QLatin1String("colqty")) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            tbProduct->setItem(r, c, item);
        }
    }
}

// Works from the primary screen's area without panels and docks. With an area of 1920 x 1040 at
// (0, 0), the 820 x 460 window goes to x = 960 - 410 = 550 and y = 520 - 230 = 290. Without a
// screen the position is left alone.
void ScanBoxShipShipmentDetail::windowDidLoad() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
}

void ScanBoxShipShipmentDetail::cmdExportClick() {
    const QString suggested = FTWCache::fileNameForKey(windowTitle()) + QStringLiteral(".txt");
    const QString path = FileDialogs::saveFile(this, QStringLiteral("Export"), QString(), suggested,
                                               QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty()) return;
    QString error;
    const bool written = ShipmentDetailExport::write(m_products, AppSettings().marketplaceIndex(), path, &error);
    // Logged after success too, with "(null)" as the error text; only a failure is shown to the
    // user.
    Log::write(QStringLiteral("fileSaveError = %1").arg(written ? QStringLiteral("(null)") : error));
    if (!written) UtilitiesMessages::LogError_showMsg(error, true);
}

void ScanBoxShipShipmentDetail::cmdCloseClick() {
    // done has to come first: closing a QDialog that is still visible rejects it, and the modal
    // run would then end with Rejected.
    done(QDialog::Accepted);
    close();
}
