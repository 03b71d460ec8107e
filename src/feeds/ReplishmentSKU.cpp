/*
 * Shows the seller the existing listings of a product and takes the decision to relist under them,
 * to use a new SKU or to reject. The caller fills the products and the product shown before the
 * first show, which loads the table; ticks and typed quantities are written straight back into the
 * products, and each change redraws its row from there. The products are thus the one source of
 * truth, and the table is only their picture. The closing buttons leave their answer in
 * selectedAction, and a drawing flag keeps the window's own cell writes from being taken for the
 * seller's edits.
 */
#include "feeds/ReplishmentSKU.h"
#include "platform/CountText.h"

#include "platform/Modal.h"

#include "app/Utilities.h"
#include "feeds/FeedSettings.h"
#include "platform/Dispatch.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>
#include <iterator>

namespace {

constexpr int kRowHeight = 23;
constexpr const char* kTagProperty = "tag";

// Column identifiers and their titles, in column order.
struct Column {
    const char* identifier;
    const char* title;
    int width;
};
// The position in this table is the column number, so the relist quantity is column 6. Drawing and
// editing find their columns by identifier: entries may be reordered freely, but a renamed
// identifier must be changed in those lookups too.
constexpr Column kColumns[] = {
    {"isreplish", "", 28},         {"asin", "ASIN", 100},     {"sku", "SKU", 140},
    {"title", "Title", 220},       {"condition", "Condition", 110}, {"qty", "Qty", 50},
    {"replishqty", "Relist Qty", 70}, {"channel", "Channel", 80}, {"fnsku", "FNSKU", 100},
    {"conditionnote", "Condition Note", 200},
};

}  // namespace

const QStringList& ReplishmentSKU::columnIdentifiers() {
    static const QStringList ids = [] {
        QStringList list;
        for (const Column& c : kColumns) list.append(QString::fromLatin1(c.identifier));
        return list;
    }();
    return ids;
}

// The match is exact and case-sensitive; an unknown identifier gives -1.
int ReplishmentSKU::columnOf(const QString& identifier) { return int(columnIdentifiers().indexOf(identifier)); }

ReplishmentSKU::ReplishmentSKU(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplishmentSKU"));
    setWindowTitle(QStringLiteral("Replenishment"));

    auto* heading = new QLabel(QStringLiteral("You already have listings of this product:"), this);
    m_lblASIN = new QLabel(this);
    m_lblASIN->setObjectName(QStringLiteral("lblASIN"));
    m_lblASIN->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setWordWrap(true);
    m_lblTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_tbProducts = new QTableWidget(0, int(std::size(kColumns)), this);
    m_tbProducts->setObjectName(QStringLiteral("tbProducts"));
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumns[c].title));
        header->setData(Qt::UserRole, QString::fromLatin1(kColumns[c].identifier));
        m_tbProducts->setHorizontalHeaderItem(c, header);
        m_tbProducts->setColumnWidth(c, kColumns[c].width);
    }
    // The last column takes whatever width is left, so the 200 given to the condition note does
    // not hold once the window is laid out.
    m_tbProducts->horizontalHeader()->setStretchLastSection(true);
    m_tbProducts->verticalHeader()->setVisible(false);
    m_tbProducts->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_tbProducts->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tbProducts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tbProducts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tbProducts->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);

    m_cmdRelistUsingNewSKU = new QPushButton(QStringLiteral("Relist Using New SKU"), this);
    m_cmdRelistUsingNewSKU->setObjectName(QStringLiteral("cmdRelistUsingNewSKU"));
    m_cmdRelistExistingSKU = new QPushButton(QStringLiteral("Relist Existing SKU"), this);
    m_cmdRelistExistingSKU->setObjectName(QStringLiteral("cmdRelistExistingSKU"));
    m_cmdRelistExistingSKU->setDefault(true);
    m_cmdReject = new QPushButton(QStringLiteral("Reject"), this);
    m_cmdReject->setObjectName(QStringLiteral("cmdReject"));
    m_cmdTurnOff = new QPushButton(QStringLiteral("Turn Off"), this);
    m_cmdTurnOff->setObjectName(QStringLiteral("cmdTurnOff"));

    auto* product = new QHBoxLayout;
    product->addWidget(m_lblASIN);
    product->addWidget(m_lblTitle, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdTurnOff);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdReject);
    buttons->addWidget(m_cmdRelistUsingNewSKU);
    buttons->addWidget(m_cmdRelistExistingSKU);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(product);
    layout->addWidget(m_tbProducts, 1);
    layout->addLayout(buttons);
    resize(1000, 360);

    connect(m_cmdRelistUsingNewSKU, &QPushButton::clicked, this, &ReplishmentSKU::cmdRelistNewSKUClick);
    connect(m_cmdRelistExistingSKU, &QPushButton::clicked, this, &ReplishmentSKU::cmdRelistExistingSKU);
    connect(m_cmdReject, &QPushButton::clicked, this, &ReplishmentSKU::cmdReject);
    connect(m_cmdTurnOff, &QPushButton::clicked, this, &ReplishmentSKU::cmdTurnOff);
    // The end of editing a cell (the relist quantity is the only editable one).
    connect(m_tbProducts, &QTableWidget::itemChanged, this, &ReplishmentSKU::cellEdited);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

void ReplishmentSKU::showEvent(QShowEvent* event) {
    // Loaded before the base class handles the event, so the rows, labels and position are set
    // when the window appears. Later shows skip this and keep the table and selectedAction as they
    // stand.
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void ReplishmentSKU::windowDidLoad() {
    m_loaded = true;
    // Centred on the screen it is on, keeping its size.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added so the window stays on that screen: at 1000 by 360 on a
        // 1920 by 1080 screen starting at x 1920, it goes to x 2380, y 360.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // The answer until a relist button changes it, so closing the window by Escape or its frame
    // counts as a rejection.
    selectedAction = kRejected;
    if (!products.isEmpty()) reloadData();
    m_lblASIN->setText(theProduct.ASIN);
    m_lblTitle->setText(theProduct.title);
}

void ReplishmentSKU::reloadData() {
    m_drawing = true;
    m_tbProducts->clearContents();
    m_tbProducts->setRowCount(int(products.size()));
    m_drawing = false;
    // The flag is down again before this loop because drawRow raises and lowers it itself for each
    // row.
    for (int row = 0; row < int(products.size()); ++row) drawRow(row);
}

void ReplishmentSKU::drawRow(int row) {
    if (row < 0 || row >= int(products.size())) return;
    const ReplishmentProduct& p = products.at(row);
    // Setting an item, its flags or its text emits itemChanged, which would reach cellEdited; the
    // flag makes that slot ignore these writes. Each path out below this point has to lower it, or
    // the seller's later edits would be dropped.
    m_drawing = true;
    auto text = [&](const char* identifier, const QString& value, bool editable = false) {
        const int column = columnOf(QString::fromLatin1(identifier));
        QTableWidgetItem* item = m_tbProducts->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            m_tbProducts->setItem(row, column, item);
        }
        item->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                                : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        item->setText(value);
    };
    text("asin", p.asin);
    text("sku", p.sku);
    text("title", p.title);
    text("condition", p.condition);
    text("qty", QString::number(p.qty));
    text("replishqty", QString::number(p.replishQty), true);
    text("channel", p.fulfillmentby);
    text("fnsku", p.fnsku);
    text("conditionnote", p.condition.isNull() ? QString() : p.note);

    const int tickColumn = columnOf(QStringLiteral("isreplish"));
    auto* box = qobject_cast<QCheckBox*>(m_tbProducts->cellWidget(row, tickColumn));
    // Items and boxes are made on the first drawing of a row and reused afterwards, so the click
    // is connected once per box.
    if (!box) {
        box = new QCheckBox;
        box->setObjectName(QStringLiteral("isreplish"));
        // The box finds its listing by this row number, which holds only while the table rows keep
        // the order of the products.
        box->setProperty(kTagProperty, row);
        // The clicked signal comes from the user and not from setChecked, so the redraw below
        // cannot call tickClicked again.
        connect(box, &QCheckBox::clicked, this, [this, box] { tickClicked(box); });
        m_tbProducts->setCellWidget(row, tickColumn, box);
    }
    box->setChecked(p.isreplish);
    m_drawing = false;
}

void ReplishmentSKU::tickClicked(QCheckBox* box) {
    const int row = box->property(kTagProperty).toInt();
    if (row < 0 || row >= int(products.size())) return;
    ReplishmentProduct& p = products[row];
    if (box->isChecked()) {
        // The stored quantity read as a count: a text that is no count is
        // refused with its reason and the listing stays unticked.
        const std::optional<qint64> quantity = CountText::typed(FeedSettings().quantity(), CountText::kLargestCount);
        if (!quantity) {
            // The listing is still unticked in the products, so redrawing takes back the tick the
            // click has just put in the box.
            drawRow(row);
            return;
        }
        p.isreplish = true;
        // Ticking replaces any quantity typed earlier with the one from the settings, and
        // unticking sets it to 0. A different quantity therefore has to be typed after the tick.
        p.replishQty = *quantity;
    } else {
        p.isreplish = false;
        p.replishQty = 0;
    }
    drawRow(row);
}

void ReplishmentSKU::cellEdited(QTableWidgetItem* item) {
    if (m_drawing || !item) return;
    if (item->column() != columnOf(QStringLiteral("replishqty"))) return;
    const int row = item->row();
    if (row < 0 || row >= int(products.size())) return;
    // A count the seller types: a whole number within what a listing takes,
    // or refused with the quantity as it was.
    const CountText::Read typed = CountText::read(item->text(), CountText::kLargestCount);
    if (!typed.ok()) {
        // Drawn before the message, so the old quantity is already back in the cell while the
        // seller reads why the new one was refused.
        drawRow(row);
        Utilities::ShowMessage_title_isError(CountText::refusalText(typed, CountText::kLargestCount),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    // Typing a quantity does not tick the row, and an unticked row is passed over when the
    // existing SKUs are relisted.
    products[row].replishQty = typed.value;
    drawRow(row);
}

namespace {
std::atomic<int> g_relistPauseMs{ReplishmentSKU::kRelistPauseMs};
}  // namespace

int ReplishmentSKU::relistPauseMs() { return g_relistPauseMs.load(); }

// A negative pause is stored as 0, which skips the wait. The value is atomic and shared by all
// windows of this class.
void ReplishmentSKU::setRelistPauseMs(int ms) { g_relistPauseMs.store(ms < 0 ? 0 : ms); }

void ReplishmentSKU::cmdRelistNewSKUClick() {
    // Set before accept(), so whoever is told that the dialog finished already finds the answer.
    // Ticks and quantities play no part in it.
    selectedAction = kRelistNewSKU;
    accept();
}

void ReplishmentSKU::cmdRelistExistingSKU() {
    int ticked = 0;
    for (ReplishmentProduct& p : products) {
        if (!p.isreplish) continue;
        ++ticked;
        // A merchant-fulfilled listing's quantity is its whole stock: the
        // units on hand are added to the new ones.
        if (!p.isfba) p.replishQty = CountText::add(p.replishQty, p.qty);
    }
    // Nothing has been changed when no row is ticked, so the window can stay open for another try.
    if (ticked == 0) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select SKU(s) you want to relist."),
                                             QStringLiteral("Relist"), true);
        return;
    }
    selectedAction = kRelistExisting;
    accept();
    // The dialog is already hidden by accept() here. A caller waiting in exec() gets its answer
    // only after the pause, because this slot has to return first.
    if (const int pause = relistPauseMs(); pause > 0) Dispatch::pumpFor(pause);
}

// Leaves selectedAction as it was set on loading.
void ReplishmentSKU::cmdReject() { reject(); }

// Only tells the seller where the setting is: it changes nothing itself, and the window stays open
// for an answer.
void ReplishmentSKU::cmdTurnOff() {
    Utilities::ShowMessage_title_isError(QStringLiteral("Go to Settings - General and uncheck Replenishment"),
                                         QStringLiteral("Replenishment"), false);
}
