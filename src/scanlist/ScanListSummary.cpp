/*
 * Turns the scan list's rows into the figures of a summary panel and of a count-and-weight line.
 * Both build methods must run first, since the others write to the widgets they make.
 * checkShowSummary() decides from the settings, doShowSummary() shows or hides the panel, and
 * showSummary() adds up the rows anew. The count-and-weight line takes its numbers from a tally
 * bound to the list's model instead, and is refreshed whether or not the panel shows.
 */
#include "scanlist/ScanListSummary.h"
#include "platform/CountText.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTally.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>

#include <exception>

namespace {

// Seven significant digits, about what a float holds, with the locale's decimal sign but no
// thousands separators.
QString summaryNumber(float value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(value), 'g', 7);
}

}  // namespace

ScanListSummary::ScanListSummary(ScanListSummaryHost& host, QObject* parent) : QObject(parent), m_host(host) {}

QGroupBox* ScanListSummary::buildPanel(QWidget* place, int height) {
    m_panel = new QGroupBox(tr("Summary"), place);
    m_panel->setObjectName(QStringLiteral("pnBatchAnalytic"));
    m_panel->setGeometry(0, 0, 260, height);
    auto* summary = new QFormLayout(m_panel);
    summary->setContentsMargins(10, 6, 10, 6);
    summary->setVerticalSpacing(2);
    // The field is a reference to the member pointer, so the new label is kept there for
    // showSummary() to fill. The order of the calls is the order of the lines.
    auto addSum = [&](QLabel*& field, const char* name, const QString& title) {
        field = new QLabel(QStringLiteral("0"), m_panel);
        field->setObjectName(QLatin1String(name));
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        summary->addRow(title, field);
    };
    addSum(m_itemCount, "txtSumItemCount", tr("Items:"));
    addSum(m_skuCount, "txtSumSKUCount", tr("SKUs:"));
    addSum(m_avgRank, "txtSumAvgRank", tr("Avg. Rank:"));
    addSum(m_totalCost, "txtSumTotalCost", tr("Total Cost:"));
    addSum(m_totalProfit, "txtSumTotalProfit", tr("Total Profit:"));
    return m_panel;
}

QLabel* ScanListSummary::buildCountWeightLine(QWidget* parent) {
    m_countWeight = new QLabel(QString(), parent);
    m_countWeight->setObjectName(QStringLiteral("lblCount_Weight"));
    return m_countWeight;
}

void ScanListSummary::placeAtRightOf(const QRect& extended) {
    QRect frame = m_panel->geometry();
    // With the area at x 500 and 400 wide, a panel 260 wide moves to x 640; its size and vertical
    // place stay.
    frame.moveLeft(extended.x() + extended.width() - frame.width());
    m_panel->setGeometry(frame);
}

void ScanListSummary::checkShowSummary() {
    const bool show =
        !AppSettings().listingMethod().startsWith(QLatin1String("Bulk")) && ScanListSettings().showBatchAnalytic();
    doShowSummary(show);
    refreshCountAndWeight();
}

void ScanListSummary::doShowSummary(bool show) {
    if (show) {
        showSummary();
        m_panel->show();
        m_panel->raise();
    } else {
        m_panel->hide();
    }
}

void ScanListSummary::showSummary() {
    qint64 rows = 0;
    qint64 items = 0;
    qint64 rankSum = 0;
    float cost = 0;
    float profitTotal = 0;
    try {
        for (ScanListObject* row : m_host.productsToList()) {
            float p = Utilities::currency2Float(row->profit());
            // A row quantity that is no count counts no unit.
            const qint64 q = CountText::read(row->quantity(), CountText::kLargestCount).value;
            // The fallback is written into the row itself, then read back rounded to two decimals.
            // A row still below zero keeps its negative profit, which lowers the total, and is
            // worked out again on the next pass.
            if (p <= 0) {
                calculateProfit(row);
                p = Utilities::currency2Float(row->profit());
            }
            rows += 1;
            // Sums that cannot wrap, whatever a row holds.
            items = CountText::add(items, q);
            rankSum = CountText::add(rankSum, NSString::integerValue(row->rank()));
            cost += float(q) * Utilities::currency2Float(row->pricePerUnit());
            profitTotal += float(q) * p;
        }
    } catch (const std::exception& e) {
        // The rows added before the failure still count in the figures below.
        Utilities::LogException_showMsg(e, true);
    }
    m_itemCount->setText(QString::number(items));
    m_skuCount->setText(QString::number(rows));
    // Whole-number division: ranks 10 and 15 average 12. The test keeps an empty list from
    // dividing by zero.
    m_avgRank->setText(rows > 0 ? QString::number(rankSum / rows) : QStringLiteral("0"));
    m_totalCost->setText(summaryNumber(cost));
    m_totalProfit->setText(summaryNumber(profitTotal));
}

void ScanListSummary::calculateProfit(ScanListObject* row) {
    if (!row) return;
    // Price 20, markup 1, cost 8 and fee 5 store "8.00".
    const float profit = Utilities::currency2Float(row->priceTotal()) + Utilities::currency2Float(row->markup()) -
                         Utilities::currency2Float(row->pricePerUnit()) - Utilities::currency2Float(row->fee());
    row->setProfit(QString::asprintf("%.02f", double(profit)));
}

void ScanListSummary::refreshCountAndWeight() {
    long count = 0;
    double weight = 0;
    if (StoreTableModel* model = m_host.scanListModel()) {
        // The tally follows the list's model, and keeps each row's share.
        if (!m_tally || m_tally->model() != model) {
            // A tally serves one model, so another model needs a new tally; the old one goes at
            // once rather than living on as a child of this object.
            delete m_tally;
            m_tally = new ScanListTally(model, this);
        }
        count = m_tally->count();
        weight = m_tally->weight();
    }
    if (Utilities::isEUMetric()) {
        // The tally's weight is taken as pounds: 10 becomes 4.54 KG.
        weight *= 0.453592;
        m_countWeight->setText(QString::asprintf("Count: %ld   Weight: %0.2f KG", count, weight));
    } else {
        m_countWeight->setText(QString::asprintf("Count: %ld   Weight: %0.2f LB", count, weight));
    }
}
