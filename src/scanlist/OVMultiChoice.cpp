/*
 * Shows a list of products in a read-only table and remembers the row the user picks. The list
 * sits behind a mutex in the dialog; the table model keeps no copy and asks the dialog for the row
 * count and for each cell's text. Replacing the list does not notify the model, so Reset must
 * follow setData if the table is already attached to older rows. OK records the selected row, and
 * every way of rejecting the dialog records -1.
 */
#include "scanlist/OVMultiChoice.h"

#include "platform/Modal.h"

#include "catalog/OVProductDetails.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The identifier is the key by which the cell text is looked up, the title is the header text and
// the width is in pixels.
struct Column {
    const char* identifier;
    const char* title;
    int width;
};

// The order here is the column order on screen. A new entry also needs a branch in
// tableView_viewForTableColumn_row, or its cells stay empty.
const Column kColumns[] = {
    {"asin", "ASIN", 110},      {"salesrank", "Sales Rank", 90}, {"title", "Title", 320},
    {"author", "Author", 140},  {"publisher", "Publisher", 140}, {"binding", "Binding", 100},
};

}  // namespace

// The table's model: every cell asks the window.
class OVMultiChoice::Model : public QAbstractTableModel {
public:
    // The owner is also the model's QObject parent, so the model is deleted along with the dialog
    // it points to.
    explicit Model(OVMultiChoice* owner) : QAbstractTableModel(owner), m_owner(owner) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent asks for the children of a cell; a flat table has none and must answer 0.
        return parent.isValid() ? 0 : m_owner->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(std::size(kColumns));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.column() >= int(std::size(kColumns))) return {};
        // The tooltip repeats the cell text, so a title cut off by its column can still be read.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        return m_owner->tableView_viewForTableColumn_row(QString::fromLatin1(kColumns[index.column()].identifier),
                                                         index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(std::size(kColumns))) return {};
        if (role == Qt::DisplayRole) return QString::fromLatin1(kColumns[section].title);
        // Gives the column's identifier to code that holds only the model.
        if (role == Qt::UserRole) return QString::fromLatin1(kColumns[section].identifier);
        return {};
    }
    // The data has already changed in the dialog, so nothing happens between the two calls. The
    // reset makes the view drop its selection and ask for all rows again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    OVMultiChoice* m_owner;
};

OVMultiChoice::OVMultiChoice(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVMultiChoice"));
    setWindowTitle(tr("Select Product"));
    setModal(true);

    auto* heading = new QLabel(tr("This code matches several products. Select the one you are listing."), this);
    heading->setObjectName(QStringLiteral("lblHeading"));

    m_model = new Model(this);
    m_tbProduct = new QTableView(this);
    m_tbProduct->setObjectName(QStringLiteral("tbProduct"));
    m_tbProduct->setModel(m_model);
    m_tbProduct->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tbProduct->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tbProduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tbProduct->setAlternatingRowColors(true);
    m_tbProduct->verticalHeader()->setVisible(false);
    m_tbProduct->horizontalHeader()->setStretchLastSection(true);
    // Needs the model attached first, as the header has no sections without it. The widths add up
    // to 900; the last column stretches over whatever room is left.
    for (int i = 0; i < int(std::size(kColumns)); ++i) m_tbProduct->setColumnWidth(i, kColumns[i].width);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Keeps Cancel from becoming the default button when it has the focus.
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &OVMultiChoice::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &OVMultiChoice::cmdCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_tbProduct, 1);
    layout->addLayout(buttons);
    resize(940, 320);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

OVMultiChoice::~OVMultiChoice() = default;

// Built from the column table on the first call and kept, so the returned reference stays valid.
const QStringList& OVMultiChoice::columnIdentifiers() {
    static const QStringList ids = [] {
        QStringList out;
        for (const Column& c : kColumns) out << QString::fromLatin1(c.identifier);
        return out;
    }();
    return ids;
}

void OVMultiChoice::setData(QList<std::shared_ptr<OVProductDetails>> data) {
    std::lock_guard lock(m_mutex);
    m_data = std::move(data);
}

// The list is copied under the lock, but its entries are shared pointers: the caller sees the same
// product objects as the table.
QList<std::shared_ptr<OVProductDetails>> OVMultiChoice::data() const {
    std::lock_guard lock(m_mutex);
    return m_data;
}

void OVMultiChoice::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void OVMultiChoice::windowDidLoad() {
    m_loaded = true;
    m_selectedRow = -1;
    // The middle of the screen by sizes alone: the screen's own origin is not added.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize area = screen->size();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    update();
}

// Forgets the chosen row together with the view's selection, since a row number means nothing once
// the list has changed.
void OVMultiChoice::Reset() {
    m_selectedRow = -1;
    m_model->reload();
}

int OVMultiChoice::numberOfRowsInTableView() const {
    std::lock_guard lock(m_mutex);
    return int(m_data.size());
}

// The lock covers only the bounds check and taking the pointer. That shared pointer keeps the
// product alive if setData replaces the list meanwhile. A row outside the current list, a null
// entry or an unknown column gives an empty text.
QString OVMultiChoice::tableView_viewForTableColumn_row(const QString& column, int row) const {
    std::shared_ptr<OVProductDetails> product;
    {
        std::lock_guard lock(m_mutex);
        if (row < 0 || row >= m_data.size()) return QString();
        product = m_data.at(row);
    }
    if (!product) return QString();
    if (column == QLatin1String("asin")) return product->ASIN;
    // A product without a sales rank (none, or "0") shows an empty cell.
    if (column == QLatin1String("salesrank")) return product->saleRankInt() > 0 ? product->saleRankformated : QString();
    if (column == QLatin1String("title")) return product->title;
    if (column == QLatin1String("author")) return product->author;
    if (column == QLatin1String("publisher")) return product->publisher;
    if (column == QLatin1String("binding")) return product->binding;
    return QString();
}

// No sorting model lies between, so the view's row is also the index into the list. With nothing
// selected the dialog still accepts, with -1, so callers must check the row as well as the result.
void OVMultiChoice::cmdOKClick() {
    qint64 row = -1;
    if (QItemSelectionModel* selection = m_tbProduct ? m_tbProduct->selectionModel() : nullptr) {
        const QModelIndexList rows = selection->selectedRows();
        if (!rows.isEmpty()) row = rows.first().row();
    }
    // Stored before accept, which ends the modal run.
    m_selectedRow = row;
    accept();
}

void OVMultiChoice::cmdCancelClick() { reject(); }

// Escape and closing the window also arrive here through QDialog, so they clear the choice just as
// Cancel does.
void OVMultiChoice::reject() {
    m_selectedRow = -1;
    QDialog::reject();
}
