/*
 * Adds up the products of a feed's sent list file and shows the totals in read-only fields. The
 * constructor arms a delayed load; loadData finds and imports the file, showSummary passes each
 * row through summariseRow into one Totals, and the fields are filled from that. Rows may be
 * changed on the way, because a missing profit is worked out and written back into the row.
 */
#include "listingmanager/frmSummary.h"
#include "platform/CountText.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "importexport/ImportExportFunctions.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

namespace {

QLineEdit* summaryField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    return field;
}

// Amounts are kept as text in the rows; each is parsed here and widened to double before it enters
// a sum.
double money(const QString& text) { return static_cast<double>(Utilities::currency2Float(text)); }

}  // namespace

frmSummary::frmSummary(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSummary"));
    setWindowTitle(tr("Listing Summary"));
    txtItem = summaryField("txtItem", this);
    txtSkus = summaryField("txtSkus", this);
    txtRank = summaryField("txtRank", this);
    txtCost = summaryField("txtCost", this);
    txtProfit = summaryField("txtProfit", this);
    auto* form = new QFormLayout;
    form->addRow(tr("Units:"), txtItem);
    form->addRow(tr("SKUs:"), txtSkus);
    form->addRow(tr("Average rank:"), txtRank);
    form->addRow(tr("Total cost:"), txtCost);
    form->addRow(tr("Total profit:"), txtProfit);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &frmSummary::cmdCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(320, 220);
    windowDidLoad();
}

void frmSummary::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = screen->geometry();
        move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

// The load is armed once and runs 200 ms later, so the caller can set the feed after construction.
// The guarded pointer drops it if the window is gone by then.
void frmSummary::windowDidLoad() {
    if (m_loadArmed) return;
    m_loadArmed = true;
    QPointer<frmSummary> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(200), [self] {
        Dispatch::asyncMain([self] {
            if (self) self->loadData();
        });
    });
}

// An empty file name is refused on its own, whatever path was built from it. In that case, or when
// the import throws, the fields stay blank; an import without a result counts as an empty list and
// shows zeros.
void frmSummary::loadData() {
    const QString listfile = m_feed ? m_feed->listfile : QString();
    const QString path = Utilities::BuildSentFile(listfile);
    if (listfile.isEmpty() || !QFile::exists(path)) {
        Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(listfile),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    try {
        showSummary(ImportExportFunctions().importFile(path).value_or(QList<OrvantaProduct>()));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Profit of one unit: with priceTotal 20, markup 2, pricePerUnit 8 and fee 5.50 the row gets
// "8.50". It is stored as text with two decimals, so a caller that reads it back sums the rounded
// value.
void frmSummary::calculateProfit(OrvantaProduct& row) {
    const double profit = money(row.priceTotal) + money(row.markup) - money(row.pricePerUnit) - money(row.fee);
    row.profit = QString::asprintf("%.02f", profit);
}

void frmSummary::addRow(Totals& t, OrvantaProduct& row) {
    t.skus += 1;
    double profit = money(row.profit);
    const qint64 quantity = NSString::integerValue(row.quantity);
    // A stored profit above 0 is taken as it is; zero or a negative one is worked out again from
    // the prices. The new value may still be a loss and then lowers the total.
    if (profit <= 0) {
        calculateProfit(row);
        profit = money(row.profit);
    }
    // Sums that cannot wrap, whatever a row holds.
    t.units = CountText::add(t.units, quantity);
    // The rank is added once per row, not per unit, to match averageRank, which divides by the
    // rows: ranks 1000 and 3001 give 4001 / 2 = 2000 in whole numbers.
    t.rankSum = CountText::add(t.rankSum, NSString::integerValue(row.rank));
    // Price and profit are per unit, so both are multiplied: 3 units at 8 with a profit of 8.50
    // add 24 to the cost and 25.50 to the profit.
    t.cost += static_cast<double>(quantity) * money(row.pricePerUnit);
    t.profit += static_cast<double>(quantity) * profit;
}

frmSummary::Totals frmSummary::sum(QList<OrvantaProduct>& rows) {
    Totals t;
    for (OrvantaProduct& row : rows) addRow(t, row);
    return t;
}

void frmSummary::summariseRow(Totals& totals, OrvantaProduct& row) { addRow(totals, row); }

// With 'g' the seven digits count both sides of the point and trailing zeros are dropped: 24 shows
// as 24 and 12345.678 as 12345.68, while 12345678 goes over to exponent form.
QString frmSummary::moneyText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 7);
}

void frmSummary::showSummary(QList<OrvantaProduct> rows) {
    // Summed into the figures shown: a row that fails leaves those before it.
    Totals t;
    // The try surrounds the whole loop, so the first exception ends the summing and later rows are
    // not counted; the fields below are filled all the same. The list is this method's own copy,
    // so profits written into its rows do not reach the caller's.
    try {
        for (OrvantaProduct& row : rows) summariseRow(t, row);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    txtItem->setText(locale.toString(t.units));
    txtSkus->setText(locale.toString(t.skus));
    txtRank->setText(locale.toString(t.averageRank()));
    txtCost->setText(moneyText(t.cost));
    txtProfit->setText(moneyText(t.profit));
}

void frmSummary::cmdCloseClick() { CloseMe(); }

void frmSummary::CloseMe() { done(QDialog::Accepted); }
