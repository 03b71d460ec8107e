// The summary panel, the count-and-weight line, the fallback profit of a
// row, and the two hint popovers.
#include "scanlist/OVScanListController.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "catalog/HintPrice.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTally.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// A hint shown above its icon. It takes no focus, so typing (a scanner)
// goes on into the field that had it; any click elsewhere closes it.
class HintPopover : public QFrame {
public:
    HintPopover(QWidget* content, const QString& tag) : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("hintPopover_") + tag);
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        content->setParent(this);
        layout->addWidget(content);
        // Installed once the event that opened it has been delivered: a filter
        // added while the application's filters run would be run again.
        QTimer::singleShot(0, this, [this] { qApp->installEventFilter(this); });
    }
    ~HintPopover() override { qApp->removeEventFilter(this); }

    // Opens above `anchor`, centred on it.
    void showAbove(QWidget* anchor) {
        adjustSize();
        const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
        move(top.x() - width() / 2, top.y() - height() - 4);
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w || (w != this && !isAncestorOf(w))) close();
        }
        return false;
    }
};

QString summaryNumber(float value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(value), 'g', 7);
}

}  // namespace

void OVScanListController::showSummaryAtStart() {
    QRect frame = pnBatchAnalytic->geometry();
    const QRect extended = lstExtendedPrice->geometry();
    frame.moveLeft(extended.x() + extended.width() - frame.width());
    pnBatchAnalytic->setGeometry(frame);
    QTimer::singleShot(3000, this, [this] { checkShowSummary(); });
}

void OVScanListController::checkShowSummary() {
    const bool show = !AppSettings().listingMethod().startsWith(QLatin1String("Bulk")) &&
                      ScanListSettings().showBatchAnalytic();
    doShowSummary(show);
    refreshCountAndWeight();
}

void OVScanListController::doShowSummary(bool show) {
    if (show) {
        showSummary();
        pnBatchAnalytic->show();
        pnBatchAnalytic->raise();
    } else {
        pnBatchAnalytic->hide();
    }
}

void OVScanListController::showSummary() {
    qint64 rows = 0;
    qint64 items = 0;
    qint64 rankSum = 0;
    float cost = 0;
    float profitTotal = 0;
    try {
        for (ScanListObject* row : productsToList()) {
            float p = Utilities::currency2Float(row->profit());
            const qint64 q = NSString::integerValue(row->quantity());
            if (p <= 0) {
                calculateProfit(row);
                p = Utilities::currency2Float(row->profit());
            }
            rows += 1;
            items += q;
            rankSum += NSString::integerValue(row->rank());
            cost += float(q) * Utilities::currency2Float(row->pricePerUnit());
            profitTotal += float(q) * p;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    txtSumItemCount->setText(QString::number(items));
    txtSumSKUCount->setText(QString::number(rows));
    txtSumAvgRank->setText(rows > 0 ? QString::number(rankSum / rows) : QStringLiteral("0"));
    txtSumTotalCost->setText(summaryNumber(cost));
    txtSumTotalProfit->setText(summaryNumber(profitTotal));
}

void OVScanListController::calculateProfit(ScanListObject* row) {
    if (!row) return;
    const float profit = Utilities::currency2Float(row->priceTotal()) + Utilities::currency2Float(row->markup()) -
                         Utilities::currency2Float(row->pricePerUnit()) - Utilities::currency2Float(row->fee());
    row->setProfit(QString::asprintf("%.02f", double(profit)));
}

void OVScanListController::refreshCountAndWeight() {
    long count = 0;
    double weight = 0;
    if (scanListArrayController) {
        // The tally follows the list's model, and keeps each row's share.
        if (!m_countWeightTally || m_countWeightTally->model() != scanListArrayController) {
            delete m_countWeightTally;
            m_countWeightTally = new ScanListTally(scanListArrayController, this);
        }
        count = m_countWeightTally->count();
        weight = m_countWeightTally->weight();
    }
    if (Utilities::isEUMetric()) {
        weight *= 0.453592;
        lblCount_Weight->setText(QString::asprintf("Count: %ld   Weight: %0.2f KG", count, weight));
    } else {
        lblCount_Weight->setText(QString::asprintf("Count: %ld   Weight: %0.2f LB", count, weight));
    }
}

void OVScanListController::configHint() {
    // Entry and exit reach the controller through its application-wide event
    // filter, whichever window is active.
    imgBoxHintPrice->setProperty("id", QStringLiteral("price"));
    imgBoxHintPrice->setMouseTracking(true);
    imgHintListingManager->setProperty("id", QStringLiteral("listingmanager"));
    imgHintListingManager->setFixedSize(16, 16);
    imgHintListingManager->setScaledContents(true);
    imgHintListingManager->setMouseTracking(true);
}

void OVScanListController::mouseEntered(const QString& tag) {
    if (tag == QLatin1String("price")) {
        auto* hint = new HintPrice;
        (new HintPopover(hint, tag))->showAbove(imgBoxHintPrice);
    } else if (tag == QLatin1String("listingmanager")) {
        // The listing manager's own hint, once the listing manager has landed.
        const auto& factory = MainScreenServices::shared().listingManagerHint;
        if (!factory) return;
        if (QWidget* content = factory()) (new HintPopover(content, tag))->showAbove(imgHintListingManager);
    }
}

void OVScanListController::mouseExited(const QString&) {
    // The popover stays until the seller clicks elsewhere.
}
