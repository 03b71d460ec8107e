/*
 * Shows the items of one inbound plan in a read-only table and exports them as tab-separated text.
 * The first show event leads through windowDidLoad() to a delayed LoadData(), which fills m_data
 * from the plan's pages, lets the catalog lookup write titles into those same entries and then
 * redraws the table. Both the table and the export read m_data, so neither depends on the other.
 * m_busy is true while loading runs; it disables the buttons and makes reject() and closeEvent()
 * refuse to close. The plan id must be set before the load starts, as LoadData() reads it then.
 */
#include "sta/frmSTADetails.h"

#include "app/Utilities.h"
#include "catalog/CatalogAPI.h"
#include "catalog/CenterWindow.h"
#include "catalog/Item.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/BusyPanel.h"
#include "platform/ProgressSpinner.h"
#include "scanlist/ListFileWriter.h"
#include "spapi/PageWalker.h"
#include "sta/WorkflowPacing.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

namespace {

// Time given to the event loop before the first request, so that the status text and spinner can
// appear before the calls begin.
constexpr int kDetailsLoadSliceMs = 100;

// Headings are matched by id, not by position. An id unknown here gets an empty heading, so a new
// column needs an entry here, in columnIdentifiers() and in tableView_viewForTableColumn_row().
QString detailsColumnTitle(const QString& id) {
    if (id == QLatin1String("sku")) return QStringLiteral("MSKU");
    if (id == QLatin1String("asin")) return QStringLiteral("ASIN");
    if (id == QLatin1String("fnsku")) return QStringLiteral("FNSKU");
    if (id == QLatin1String("qty")) return QStringLiteral("Qty");
    if (id == QLatin1String("label")) return QStringLiteral("Label Owner");
    if (id == QLatin1String("name")) return QStringLiteral("Title");
    return QString();
}

}  // namespace

// The order here is the order on screen. The constructor sets widths by index (0 is sku, 3 is
// qty), so moving an id means moving its width too. The export has its own fixed order in
// doExport().
const QStringList& frmSTADetails::columnIdentifiers() {
    static const QStringList ids = {QStringLiteral("sku"), QStringLiteral("asin"), QStringLiteral("fnsku"),
                                    QStringLiteral("qty"), QStringLiteral("label"), QStringLiteral("name")};
    return ids;
}

frmSTADetails::frmSTADetails(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSTADetails"));
    tbTable = new QTableWidget(0, int(columnIdentifiers().size()), this);
    tbTable->setObjectName(QStringLiteral("tbTable"));
    QStringList titles;
    for (const QString& id : columnIdentifiers()) titles << detailsColumnTitle(id);
    tbTable->setHorizontalHeaderLabels(titles);
    tbTable->verticalHeader()->hide();
    tbTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The title column, the last one, takes the remaining width, which is why no width is set for
    // index 5.
    tbTable->horizontalHeader()->setStretchLastSection(true);
    tbTable->setColumnWidth(0, 170);
    tbTable->setColumnWidth(1, 110);
    tbTable->setColumnWidth(2, 110);
    tbTable->setColumnWidth(3, 60);
    tbTable->setColumnWidth(4, 100);

    // The panel brings its own spinner and label. The three members only point into it; the panel
    // belongs to this dialog as its child.
    auto* busy = new BusyPanel(this);
    boxInprogress = busy;
    progressIcon = busy->progressIcon;
    lblCurrentProcessStatus = busy->lblCurrentProcessStatus;

    cmdExport = new QPushButton(tr("Export"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExportClicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { closeClicked(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(boxInprogress, 1);
    bottom->addWidget(cmdExport);
    bottom->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbTable, 1);
    layout->addLayout(bottom);
    resize(900, 520);
}

frmSTADetails::~frmSTADetails() = default;

void frmSTADetails::showEvent(QShowEvent* event) {
    // Qt sends a show event again when a window is hidden and shown or restored, so the flag keeps
    // the load to the first one.
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
    QDialog::showEvent(event);
}

// ============================================================================ loading

void frmSTADetails::windowDidLoad() {
    centerWindowOnScreen(this);
    setWindowTitle(m_staName);
    m_data.clear();
    reloadTable();
    // m_busy is still false during the delay, so the window can be closed and destroyed before the
    // callback runs. The guarded pointer is then null and the load is skipped; a plain `this`
    // would dangle.
    QPointer<frmSTADetails> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(kLoadDelayMs), [self] {
        Dispatch::asyncMain([self] {
            if (self) self->LoadData();
        });
    });
}

// Runs the whole load in order: busy state, plan items, titles, table. Exceptions are caught
// inside, so the last line ends the busy state on success and on failure alike; without it the
// window could not be closed.
void frmSTADetails::LoadData() {
    try {
        doControlStatus_title(true, QStringLiteral("Load details ..."));
        Dispatch::pumpFor(kDetailsLoadSliceMs);
        m_data.clear();
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        // Every page before any item is shown: a page that fails is said,
        // never shown as the end of the items.
        const PagesRead<ListInboundPlanItemsResponse> read = readEveryPage<ListInboundPlanItemsResponse>({
            .read =
                [&](const QString& token) {
                    // A reply is handed over on each call, even a failed one; the failure is
                    // recognised by its errorText() below.
                    return std::optional(client.listInboundPlanItems_nextToken(m_inboundPlanId, token));
                },
            .failure = [](const ListInboundPlanItemsResponse& page) { return page.errorText(); },
            .nextToken = paginationNextToken<ListInboundPlanItemsResponse>,
            .beforePage = [](int) { WorkflowPacing::pause(kPagePauseMs); },
            .what = QStringLiteral("Plan %1 items").arg(m_inboundPlanId),
        });
        // A failed read is reported but does not end the load: the items of the pages in
        // read.pages are still added, given titles and shown.
        if (!read.whole()) Utilities::ShowMessage_title_isError(read.error, QStringLiteral("Error"), true);
        for (const ListInboundPlanItemsResponse& page : read.pages) m_data.append(page.items);
        // Keeps the last page request and the first catalog search apart. After a failed read the
        // lookup follows at once.
        if (read.whole()) WorkflowPacing::pause(kPagePauseMs);
        LookupProductDetails_catalog();
        reloadTable();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        // Draws whatever m_data holds at this point, so the table and a later export agree.
        reloadTable();
    }
    controlStatus(false);
}

// Collects ASINs into blocks of kBlockSize and searches each block as it fills. With 45 items that
// have an ASIN the blocks are 20, 20 and 5, with a pause after the first two; with 40 there are
// two blocks and nothing is left for the final call. Items without an ASIN are skipped and keep an
// empty title.
void frmSTADetails::LookupProductDetails_catalog() {
    if (m_data.isEmpty()) return;
    try {
        QStringList block;
        // performLookupProductInfo() writes titles into m_data while this loop walks it. It may
        // change entries but must not add or remove any, as that would invalidate the loop's
        // iterators.
        for (const PlanItem& item : std::as_const(m_data)) {
            const QString asin = item.asin.value_or(QString());
            if (asin.isEmpty()) continue;
            block << asin;
            if (block.size() == kBlockSize) {
                performLookupProductInfo(block);
                block.clear();
                WorkflowPacing::pause(kBlockPauseMs);
            }
        }
        if (!block.isEmpty()) performLookupProductInfo(block);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Searches one block and copies the names found into the m_data entries with the same ASIN. Errors
// are shown here and not passed on: the result is true on every path, so the caller goes on to its
// next block after a failed one.
bool frmSTADetails::performLookupProductInfo(const QStringList& asins) {
    try {
        CatalogAPI client = CatalogAPI::InitUsingDefaultAccount();
        // Every page first: a search whose page fails gives no title.
        const std::optional<searchCatalogItemsResults> found =
            client.searchCatalogItemsByItemType_identifiersType_allPages(asins, QStringLiteral("ASIN"));
        if (found && found->hasError()) {
            Utilities::ShowMessage_title_isError(found->errorText(), QStringLiteral("Error"), true);
            return true;
        }
        // No reply or no item list leaves the titles of this block as they were.
        if (!found || !found->items) return true;
        for (const QJsonObject& object : *found->items) {
            const Item item = Item::initFromDictionary(object);
            for (PlanItem& planItem : m_data) {
                if (planItem.asin.value_or(QString()) == item.asin) {
                    planItem.title = item.Name();
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return true;
}

// The text is set before the panel is shown, so the panel never appears with the previous status.
void frmSTADetails::doControlStatus_title(bool busy, const QString& title) {
    lblCurrentProcessStatus->setText(title);
    controlStatus(busy);
}

// The one place that changes m_busy, together with the panel and the two buttons, so that what the
// user sees matches what reject() and closeEvent() allow.
void frmSTADetails::controlStatus(bool busy) {
    m_busy = busy;
    if (busy) {
        progressIcon->startAnimation();
        boxInprogress->show();
    } else {
        progressIcon->stopAnimation();
        boxInprogress->hide();
    }
    cmdExport->setEnabled(!busy);
    cmdClose->setEnabled(!busy);
}

// ============================================================================ the table

QString frmSTADetails::tableView_viewForTableColumn_row(const QString& column, qint64 row) const {
    // A row outside the list gives an empty text instead of an out-of-range access. Absent
    // optional fields also show as empty, while the quantity is always a number.
    if (row < 0 || row >= m_data.size()) return QString();
    const PlanItem& item = m_data.at(row);
    if (column == QLatin1String("sku")) return item.msku.value_or(QString());
    if (column == QLatin1String("asin")) return item.asin.value_or(QString());
    if (column == QLatin1String("fnsku")) return item.fnsku.value_or(QString());
    if (column == QLatin1String("qty")) return QString::number(item.quantity);
    if (column == QLatin1String("label")) return item.labelOwner.value_or(QString());
    if (column == QLatin1String("name")) return item.title.value_or(QString());
    return QString();
}

void frmSTADetails::reloadTable() {
    // The row count comes first because setItem() needs an existing cell. The table owns the new
    // cell items and deletes those they replace, so repeated reloads do not leak.
    tbTable->setRowCount(int(m_data.size()));
    for (int row = 0; row < m_data.size(); ++row) {
        for (int c = 0; c < columnIdentifiers().size(); ++c) {
            tbTable->setItem(row, c, new QTableWidgetItem(tableView_viewForTableColumn_row(columnIdentifiers().at(c), row)));
        }
    }
}

// ============================================================================ export and closing

void frmSTADetails::cmdExportClicked() {
    QString path;
    try {
        path = FileDialogs::saveFile(this, tr("Export"), QDir::homePath(), QString(), QStringLiteral("Text files (*.txt)"),
                                     QStringLiteral("txt"));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return;
    }
    // An empty path means that no file was chosen, which ends the export without a message. A
    // failed write is reported by doExport() itself, so only success is announced here.
    if (path.isEmpty()) return;
    if (doExport(path)) Utilities::ShowMessage_title_isError(QStringLiteral("DONE"), QStringLiteral("OK"), false);
}

// Removes the characters that separate fields and lines in the export, putting nothing in their
// place: "Red", a tab and "Mug" become "RedMug". Without this a title with a line break would
// split one item over two lines.
QString frmSTADetails::cleanString(const QString& text) {
    if (text.isEmpty()) return QString();
    QString clean = text;
    clean.remove(QLatin1Char('\n'));
    clean.remove(QLatin1Char('\t'));
    clean.remove(QLatin1Char('\r'));
    return clean;
}

// Builds the complete text from m_data before touching the file. The appends below must keep the
// order of this header line. An absent value still gets its tab, so an item without an FNSKU has
// two tabs in a row and its quantity stays in the fourth field.
bool frmSTADetails::doExport(const QString& path) {
    QString text = QStringLiteral("MSKU\tASIN\tFNSKU\tQTY\tLabelOwner\tTitle\n");
    for (const PlanItem& item : std::as_const(m_data)) {
        text += cleanString(item.msku.value_or(QString())) + QLatin1Char('\t');
        text += cleanString(item.asin.value_or(QString())) + QLatin1Char('\t');
        text += cleanString(item.fnsku.value_or(QString())) + QLatin1Char('\t');
        text += QString::number(item.quantity) + QLatin1Char('\t');
        text += cleanString(item.labelOwner.value_or(QString())) + QLatin1Char('\t');
        text += cleanString(item.title.value_or(QString())) + QLatin1Char('\n');
    }
    QString error;
    if (!ListFileWriter::writeAtomically(path, text.toUtf8(), &error)) {
        Utilities::LogError_showMsg(error, true);
        return false;
    }
    return true;
}

void frmSTADetails::closeClicked() { CloseMe(); }

// Must call done() and not reject(): reject() calls this method, so the two would recurse without
// end.
void frmSTADetails::CloseMe() { done(QDialog::Rejected); }

void frmSTADetails::reject() {
    // Escape and the title bar's close are Close, except while loading.
    if (m_busy) return;
    CloseMe();
}

void frmSTADetails::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    // The base class calls reject() for a visible dialog, so the title bar's close also ends in
    // CloseMe().
    QDialog::closeEvent(event);
}
