// The remaining-items window: list, search, sort, highlighted weight, box
// menu, last-box placing, FNSKU labels, the 30-up sheet and the text export.
#include "boxpacking/OVScanBoxShip_Remaining.h"

#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "boxpacking/RemainingItemsExport.h"
#include "boxpacking/RemainingItemsModel.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/BusyPanel.h"
#include "platform/ProgressSpinner.h"
#include "printing/Print30UpUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The object name equals the member's name, so a control can be looked up by it with findChild().
QPushButton* remainingButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise; with that left on, Enter
    // in the search field would click one of them.
    button->setAutoDefault(false);
    return button;
}

// Units still to pack: Quantity 10 with Scanned 4 gives 6. Nothing is clamped here, so a row
// scanned beyond its quantity gives a negative number, and showSelectedWeight() does its own
// clamping.
qint64 remainingOf(const ShipmentItem& row) { return row.Quantity - row.Scanned; }

// Negative, zero or positive as `a` sorts before, with or after `b` in the column.
int compareRows(const ShipmentItem& a, const ShipmentItem& b, const QString& column) {
    // `ord` is the number the previous performSort() gave the row, so this column sorts relative
    // to the order last shown. Numbers restart under each header, and rows of different pack
    // groups can therefore compare equal here.
    if (column == QLatin1String("colrow")) return a.ord < b.ord ? -1 : (a.ord > b.ord ? 1 : 0);
    // Counts are compared as numbers because as text "10" would come before "9".
    if (RemainingItemsModel::isNumberColumn(column)) {
        // A number column other than quantity and scanned falls through to the remaining count, so
        // a new number column needs its own line here.
        auto number = [&column](const ShipmentItem& row) -> qint64 {
            if (column == QLatin1String("colqty")) return row.Quantity;
            if (column == QLatin1String("colscanned")) return row.Scanned;
            return remainingOf(row);
        };
        const qint64 x = number(a);
        const qint64 y = number(b);
        // Comparing instead of returning x - y avoids squeezing a 64-bit difference into the int
        // result, which could change its sign.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Other columns compare the text the cell shows, so the order agrees with what the user reads.
    // Texts that differ only in case count as equal and keep their earlier order.
    return QString::compare(RemainingItemsModel::cellText(a, column), RemainingItemsModel::cellText(b, column),
                            Qt::CaseInsensitive);
}

}  // namespace

// Builds an empty window; the rows come with InitMe(). The owner also sets `delegate`, without
// which rows cannot be placed, and `Shipments`, without which the box menu stays empty.
OVScanBoxShip_Remaining::OVScanBoxShip_Remaining(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVScanBoxShip_Remaining"));
    setWindowTitle(QStringLiteral("Remaining Items"));
    buildWindow();
}

// The widgets, the model and the menu are children of the dialog and are deleted by Qt; `delegate`
// belongs to someone else and is left alone.
OVScanBoxShip_Remaining::~OVScanBoxShip_Remaining() = default;

// Creates the controls first and connects signals last, so no handler can run while a control it
// uses is still null.
void OVScanBoxShip_Remaining::buildWindow() {
    resize(1100, 640);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("Search SKU or title"));
    txtSearch->setClearButtonEnabled(true);
    chkPreview = new QCheckBox(QStringLiteral("Preview"), this);
    chkPreview->setObjectName(QStringLiteral("chkPreview"));
    cmdPrint = remainingButton("cmdPrint", QStringLiteral("Print FNSKU Labels"), this);
    cmdPrint30Up = remainingButton("cmdPrint30Up", QStringLiteral("Print 30 up Labels"), this);
    top->addWidget(txtSearch, 1);
    top->addWidget(chkPreview);
    top->addWidget(cmdPrint);
    top->addWidget(cmdPrint30Up);
    layout->addLayout(top);

    tbProduct = new QTableView(this);
    tbProduct->setObjectName(QStringLiteral("tbProduct"));
    // Code that changes filteredProducts must call reloadTable() afterwards, as filterTableData()
    // and performSort() do, or the table and the list disagree about which row is which.
    m_model = new RemainingItemsModel(filteredProducts, this);
    tbProduct->setModel(m_model);
    tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProduct->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbProduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbProduct->verticalHeader()->hide();
    // Clickable sections let a header click move the sort indicator. Qt's own table sorting is not
    // switched on: performSort() reads the indicator and orders the rows itself, which keeps the
    // headers above their products.
    tbProduct->horizontalHeader()->setSectionsClickable(true);
    tbProduct->horizontalHeader()->setSortIndicatorShown(true);
    // The section must already exist when its resize mode is set, so this has to come after
    // setModel().
    tbProduct->horizontalHeader()->setSectionResizeMode(RemainingItemsModel::columnOf(QStringLiteral("coltitle")),
                                                        QHeaderView::Stretch);
    tbProduct->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tbProduct, 1);

    auto* bottom = new QHBoxLayout;
    lblTotalRows = new QLabel(this);
    lblTotalRows->setObjectName(QStringLiteral("lblTotalRows"));
    lblSelectedWeight = new QLabel(this);
    lblSelectedWeight->setObjectName(QStringLiteral("lblSelectedWeight"));
    cmdPlaceLast = remainingButton("cmdPlaceLast", QStringLiteral("Place All in Last Boxes"), this);
    cmdExport = remainingButton("cmdExport", QStringLiteral("Export"), this);
    cmdClose = remainingButton("cmdClose", QStringLiteral("Close"), this);
    bottom->addWidget(lblTotalRows);
    bottom->addSpacing(24);
    bottom->addWidget(lblSelectedWeight);
    bottom->addStretch(1);
    bottom->addWidget(cmdPlaceLast);
    bottom->addWidget(cmdExport);
    bottom->addWidget(cmdClose);
    layout->addLayout(bottom);

    // The panel is in no layout; it floats over the table and controlStatus() positions it. The
    // filled background keeps the rows beneath from showing through.
    auto* busy = new BusyPanel(this);
    busy->setAutoFillBackground(true);
    busy->resize(420, 60);
    boxInprogress = busy;
    progressIcon = busy->progressIcon;
    lblCurrentProcessStatus = busy->lblCurrentProcessStatus;

    myMenu = new QMenu(this);
    myMenu->setObjectName(QStringLiteral("myMenu"));

    connect(txtSearch, &QLineEdit::textChanged, this, [this] { searchFieldChanged(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintRenaining(); });
    connect(cmdPrint30Up, &QPushButton::clicked, this, [this] { cmdPrint30UpLabel(); });
    connect(cmdPlaceLast, &QPushButton::clicked, this, [this] { cmdPlaceLastBoxClick(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExportClick(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
    // This signal comes from a user's click and also from setSortIndicator() in code, which is why
    // windowDidLoad() blocks it while choosing the first sort.
    connect(tbProduct->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { tableView_sortDescriptorsDidChange(); });
    // The view gets its selection model from setModel(), and a later setModel() would bring a new
    // one, so this connection would have to be made again.
    connect(tbProduct->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // The position is in viewport coordinates, so it is mapped through the viewport; mapping
    // through the table would shift the menu by the header's height. The menu is rebuilt first and
    // not opened when it has no entry.
    connect(tbProduct, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        menuNeedsUpdate();
        if (!myMenu->actions().isEmpty()) myMenu->popup(tbProduct->viewport()->mapToGlobal(at));
    });
    // One connection on the menu serves its actions, which are thrown away and made anew at each
    // opening.
    connect(myMenu, &QMenu::triggered, this, [this](QAction* item) { handleMenuAction(item); });
}

// Both lists point to the caller's row objects, so the `ord` values performSort() writes are seen
// by the caller too. The rows must include the header rows, since a product is shown only under a
// header with its ShipmentId.
void OVScanBoxShip_Remaining::InitMe(const QList<ShipmentItemPtr>& rows) {
    allproducts = rows;
    filteredProducts = rows;
    windowDidLoad();
}

void OVScanBoxShip_Remaining::windowDidLoad() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Adding the area's origin matters when a panel or task bar takes the left or top edge.
        // With an area of 1920 x 1040 at 0,0 and a window of 1100 x 640 the corner lands at 960 -
        // 550 = 410 and 520 - 320 = 200.
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    }
    boxInprogress->raise();
    boxInprogress->hide();
    {
        // The SKU column's sort is the first one; setting it must not sort twice.
        const QSignalBlocker quiet(tbProduct->horizontalHeader());
        tbProduct->horizontalHeader()->setSortIndicator(RemainingItemsModel::columnOf(QStringLiteral("colsku")),
                                                        Qt::AscendingOrder);
    }
    // Column and direction are read from the header, so the indicator has to be set before this
    // call. The counters follow because they read the list it builds.
    performSort();
    showTotal();
    showSelectedWeight();
}

// Brings the view in line with filteredProducts. Spans belong to row positions, not to rows, so
// the old ones are cleared first; otherwise a product that moved to a former header position would
// show one merged cell.
void OVScanBoxShip_Remaining::reloadTable() {
    m_model->reload();
    tbProduct->clearSpans();
    const int columns = m_model->columnCount();
    for (int row = 0; row < filteredProducts.size(); ++row) {
        if (filteredProducts.at(row)->isgrouprow) {
            // A header row becomes one cell across the full width.
            tbProduct->setSpan(row, 0, 1, columns);
            tbProduct->setRowHeight(row, 20);
        }
    }
}

void OVScanBoxShip_Remaining::searchFieldChanged() { filterTableData(txtSearch->text()); }

// Chooses the shown rows by a piece of the name or SKU. Both sides are lowered, so "ab" finds the
// SKU "XAB-1". An empty needle brings the full list back.
void OVScanBoxShip_Remaining::filterTableData(const QString& text) {
    const QString needle = Utilities::TrimString(text).toLower();
    if (needle.isEmpty()) {
        filteredProducts = allproducts;
    } else {
        filteredProducts.clear();
        for (const ShipmentItemPtr& row : allproducts) {
            // Header rows pass whatever the text is, so a pack group without a match still shows
            // its header.
            if (row->isgrouprow || row->Name.toLower().contains(needle) || row->SKU.toLower().contains(needle)) {
                filteredProducts.append(row);
            }
        }
    }
    reloadTable();
    showTotal();
}

void OVScanBoxShip_Remaining::tableView_sortDescriptorsDidChange() { performSort(); }

// Splits allproducts into headers and products, sorts the products in one go, then deals them out
// under their headers. The pack groups keep the order they were given in; only the rows below each
// header move.
void OVScanBoxShip_Remaining::performSort() {
    const QHeaderView* header = tbProduct->horizontalHeader();
    const int section = header->sortIndicatorSection();
    // A section outside the known columns, such as -1 for none, falls back to the SKU column.
    const QString column = section >= 0 && section < RemainingItemsModel::columnIds().size()
                               ? RemainingItemsModel::columnIds().at(section)
                               : QStringLiteral("colsku");
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;

    QList<ShipmentItemPtr> headers;
    QList<ShipmentItemPtr> products;
    for (const ShipmentItemPtr& row : allproducts) (row->isgrouprow ? headers : products).append(row);
    // Descending tests order > 0 rather than negating the ascending test: negation would call
    // equal rows "before" each other, which std::stable_sort does not allow. Equal rows keep their
    // allproducts order in both directions.
    std::stable_sort(products.begin(), products.end(), [&](const ShipmentItemPtr& a, const ShipmentItemPtr& b) {
        const int order = compareRows(*a, *b, column);
        return descending ? order > 0 : order < 0;
    });
    QList<ShipmentItemPtr> result;
    for (const ShipmentItemPtr& head : headers) {
        result.append(head);
        // Sorted products a1, b1, a2 under headers A and B become A, a1, a2, B, b1. A product
        // whose ShipmentId matches no header is left out of the result.
        for (const ShipmentItemPtr& product : products) {
            if (product->ShipmentId == head->ShipmentId) result.append(product);
        }
    }
    // Row numbers restart at 1 under each header: groups of three and two products are numbered 1,
    // 2, 3 and 1, 2. This must run on the finished order, because the number is the row's place in
    // it.
    quint64 counter = 0;
    for (const ShipmentItemPtr& row : result) {
        if (row->isgrouprow) {
            counter = 0;
        } else {
            row->ord = ++counter;
        }
    }
    filteredProducts = result;
    reloadTable();
}

// Counts the product rows shown, not their units; a SKU with rows in two pack groups counts twice.
void OVScanBoxShip_Remaining::showTotal() {
    int products = 0;
    for (const ShipmentItemPtr& row : filteredProducts) {
        if (!row->isgrouprow) ++products;
    }
    lblTotalRows->setText(QStringLiteral("Number of SKUs: %1").arg(products));
}

void OVScanBoxShip_Remaining::tableViewSelectionDidChange() { showSelectedWeight(); }

// The selection model may list rows in the order they were selected, so the indexes are sorted to
// get display order. menuNeedsUpdate() relies on this when it takes the first row.
QList<ShipmentItemPtr> OVScanBoxShip_Remaining::selectedRows() const {
    QList<int> indexes;
    for (const QModelIndex& index : tbProduct->selectionModel()->selectedRows()) indexes.append(index.row());
    std::sort(indexes.begin(), indexes.end());
    QList<ShipmentItemPtr> rows;
    for (const int row : indexes) {
        // An index beyond the list is dropped, since at() must not be called out of range.
        if (row >= 0 && row < filteredProducts.size()) rows.append(filteredProducts.at(row));
    }
    return rows;
}

void OVScanBoxShip_Remaining::showSelectedWeight() {
    float sum = 0;
    for (const ShipmentItemPtr& row : selectedRows()) {
        if (row->isgrouprow) continue;
        // Clamped at zero so that a row scanned beyond its quantity does not take weight off the
        // others.
        sum += row->weight * float(std::max<qint64>(0, remainingOf(*row)));
    }
    if (Utilities::isEUMetric()) {
        // The factor turns pounds into kilograms, so row weights are taken to be in pounds. Four
        // units of 1.5 sum to 6.00 LB, shown as 2.72 KG under metric settings.
        sum *= 0.453592f;
        lblSelectedWeight->setText(QString::asprintf("Total Weight of Highlighted Items: %0.2f KG", double(sum)));
    } else {
        lblSelectedWeight->setText(QString::asprintf("Total Weight of Highlighted Items: %0.2f LB", double(sum)));
    }
}

// A row index out of range counts as no header.
bool OVScanBoxShip_Remaining::tableView_isGroupRow(int row) const {
    return row >= 0 && row < filteredProducts.size() && filteredProducts.at(row)->isgrouprow;
}

// Offers the boxes of the pack group that the topmost selected row belongs to. With no selection,
// or no entry in `Shipments` for that group, the menu stays empty and is not opened.
void OVScanBoxShip_Remaining::menuNeedsUpdate() {
    myMenu->clear();
    const QList<ShipmentItemPtr> rows = selectedRows();
    const qsizetype n = rows.size();
    if (n == 0) return;
    ShipmentRowDataPtr group;
    for (const ShipmentRowDataPtr& candidate : Shipments) {
        if (candidate->ShipmentID == rows.first()->ShipmentId) {
            group = candidate;
            break;
        }
    }
    if (!group) return;
    const QString plural = n < 2 ? QString() : QStringLiteral("s");
    QList<qint64> boxes;
    for (const BoxItemDataPtr& tile : group->Boxes) {
        // Tiles numbered zero or below are not offered: tiles 3, 0 and 1 give entries for Box #1
        // and Box #3.
        if (tile->BoxNumber() > 0) boxes.append(tile->BoxNumber());
    }
    std::sort(boxes.begin(), boxes.end());
    for (const qint64 box : boxes) {
        QAction* item = myMenu->addAction(QStringLiteral("Add %1 sku%2 to Box #%3").arg(n).arg(plural).arg(box));
        // The box number travels in the action's data, where handleMenuAction() reads it, so the
        // wording can change without affecting the choice.
        item->setData(box);
    }
    // With no numbered box there is a single entry carrying 0, the value the delegate takes as the
    // highest-numbered box.
    if (boxes.isEmpty()) {
        QAction* item = myMenu->addAction(QStringLiteral("Add %1 sku%2 to the     last box").arg(n).arg(plural));
        item->setData(qint64(0));
    }
}

// The rows are taken before the delegate is called, because menuClicked() reloads the table and
// the selection cannot be relied on afterwards. Without a delegate nothing is placed, so nothing
// is removed either.
void OVScanBoxShip_Remaining::handleMenuAction(QAction* item) {
    if (!item) return;
    const qint64 box = item->data().toLongLong();
    const QList<ShipmentItemPtr> rows = selectedRows();
    if (rows.isEmpty() || !delegate) return;
    delegate->MenuClicked_rows(box, rows);
    menuClicked(rows);
}

void OVScanBoxShip_Remaining::menuClicked(const QList<ShipmentItemPtr>& rows) {
    // The rows asked for leave the list themselves; another pack group's row
    // of the same SKU stays while its units are unplaced.
    for (const ShipmentItemPtr& row : rows) {
        // Headers stay in allproducts even when their last product goes, so performSort() can
        // still place the rest.
        if (row->isgrouprow) continue;
        allproducts.removeOne(row);
    }
    // Rebuilds the shown list from the shortened allproducts; the count and the weight read that
    // list and must come after.
    performSort();
    showTotal();
    showSelectedWeight();
}

// "Yes" is the first button, so callers compare the result with kAlertFirstButton; changing the
// button order would reverse their meaning.
long long OVScanBoxShip_Remaining::runAlert(const QString& message) {
    AlertRequest alert;
    alert.message = message;
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    return Alerts::run(alert);
}

void OVScanBoxShip_Remaining::cmdPlaceLastBoxClick() {
    if (runAlert(QStringLiteral("Are you sure want to add all remaining products to the last box in each shipment?")) !=
        kAlertFirstButton) {
        return;
    }
    // A copy of the list, because menuClicked() replaces filteredProducts while these rows are
    // still in use.
    const QList<ShipmentItemPtr> rows = filteredProducts;
    if (delegate) {
        // Box 0 lets the delegate pick the last box in each pack group separately, so one call
        // serves rows of several groups.
        delegate->MenuClicked_rows(0, rows);
        menuClicked(rows);
    }
    cmdCloseClick();
}

// Both print commands get their labels here. A row with Quantity 10 and Scanned 4 adds one record
// with a count of 6; headers add none, as they are not products.
LabelList OVScanBoxShip_Remaining::getPendingData() const {
    LabelList records;
    for (const ShipmentItemPtr& row : filteredProducts) {
        if (row->isgrouprow) continue;
        records.append(BarcodeData::InitWithData_productname_ProductCondition_warehouse(row->FNSKU, row->Name,
                                                                                        row->Condition, row->Warehouse),
                       remainingOf(*row));
    }
    return records;
}

void OVScanBoxShip_Remaining::pause(int ms) { Dispatch::pumpFor(ms); }

// Checks the printer and label size before asking, so the user never confirms a print that cannot
// start. The settings are read at each click, so a change applies to the next print.
void OVScanBoxShip_Remaining::cmdPrintRenaining() {
    const PrintingSettings printing;
    const QString printer = printing.lablePrinter();
    const QString size = printing.fnskuLabel();
    if (printer.isEmpty() || size.isEmpty()) {
        Utilities::warningPrinterNotReady();
        return;
    }
    const LabelList records = getPendingData();
    if (records.isEmpty()) return;
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("Are you sure want to print %1 labels?").arg(records.count()),
            QStringLiteral("Print Confirm"), true) != kAlertFirstButton) {
        return;
    }
    doControlStatus_title(true, QStringLiteral("Print %1 FNSKU labels....").arg(records.count()));
    // Gives the window time to draw the busy panel before printing occupies the GUI thread.
    pause(200);
    try {
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(false, size, printer, records,
                                                                                          this, records.count());
    } catch (const std::exception& e) {
        // Both ways out must end the busy state; otherwise the table and the buttons, Close
        // included, would stay disabled. It ends before the message so the panel is gone when the
        // error shows.
        controlStatus(false);
        Utilities::LogException_showMsg(e, true);
        return;
    }
    controlStatus(false);
}

void OVScanBoxShip_Remaining::cmdPrint30UpLabel() { generate30UpLabelsPDF(); }

// Follows the same steps as cmdPrintRenaining() but asks for no label printer or label size.
void OVScanBoxShip_Remaining::generate30UpLabelsPDF() {
    const LabelList records = getPendingData();
    if (records.isEmpty()) return;
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("Are you sure want to print %1 labels using '30up Labels'?").arg(records.count()),
            QStringLiteral("Print Confirm"), true) != kAlertFirstButton) {
        return;
    }
    doControlStatus_title(true, QStringLiteral("Print 30 up labels ...."));
    pause(200);
    try {
        Print30UpUtils sheet;
        sheet.setSKUS(records);
        sheet.print();
        // Taken only after print() has returned, so a failed run keeps the path of the earlier
        // sheet.
        m_lastSheet = sheet.lastWritten();
    } catch (const std::exception& e) {
        controlStatus(false);
        Utilities::LogException_showMsg(e, true);
        return;
    }
    controlStatus(false);
}

void OVScanBoxShip_Remaining::cmdExportClick() {
    const QString path = FileDialogs::saveFile(this, QStringLiteral("Export Remaining Items"), QString(), QString(),
                                               QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
    // An empty path means no file was chosen, and nothing is written.
    if (path.isEmpty()) return;
    QString error;
    // Exports the list as shown, header rows included and in display order.
    const bool written = RemainingItemsExport::write(path, filteredProducts, AppSettings().marketplaceIndex(), &error);
    // Logged after a successful export too, so the line alone does not mean that saving failed.
    Log::write(QStringLiteral("fileSaveError = %1").arg(error));
    if (!written) Utilities::LogError_showMsg(error, true);
}

// Closing has nothing left to save: rows went to the delegate at the moment they were placed.
void OVScanBoxShip_Remaining::cmdCloseClick() { accept(); }

// Locks the window while a print runs. Events are still handled during pause(), so an enabled
// button could start a second print inside the first.
void OVScanBoxShip_Remaining::controlStatus(bool busy) {
    busy ? progressIcon->startAnimation() : progressIcon->stopAnimation();
    boxInprogress->setVisible(busy);
    if (busy) {
        // Centred anew each time because the window can be resized: at 1100 x 640 the 420 x 60
        // panel goes to 340, 290.
        boxInprogress->move((width() - boxInprogress->width()) / 2, (height() - boxInprogress->height()) / 2);
        boxInprogress->raise();
    }
    // The casts give the braced list one element type; with mixed pointer types the loop would not
    // compile.
    for (QWidget* control : {static_cast<QWidget*>(cmdPrint), static_cast<QWidget*>(cmdPrint30Up),
                             static_cast<QWidget*>(tbProduct), static_cast<QWidget*>(cmdPlaceLast),
                             static_cast<QWidget*>(cmdExport), static_cast<QWidget*>(cmdClose),
                             static_cast<QWidget*>(txtSearch)}) {
        control->setEnabled(!busy);
    }
}

// The text is set first so that the panel never appears with the previous job's title.
void OVScanBoxShip_Remaining::doControlStatus_title(bool busy, const QString& title) {
    lblCurrentProcessStatus->setText(title);
    controlStatus(busy);
}
