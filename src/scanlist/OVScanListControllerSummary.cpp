// The summary panel and the count-and-weight line (kept by the screen's
// ScanListSummary), and the two hint popovers.
#include "scanlist/OVScanListController.h"

#include "catalog/HintPrice.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListSummary.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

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

}  // namespace

void OVScanListController::showSummaryAtStart() {
    m_summary->placeAtRightOf(lstExtendedPrice->geometry());
    QTimer::singleShot(3000, this, [this] { checkShowSummary(); });
}

void OVScanListController::checkShowSummary() { m_summary->checkShowSummary(); }

void OVScanListController::doShowSummary(bool show) { m_summary->doShowSummary(show); }

void OVScanListController::showSummary() { m_summary->showSummary(); }

void OVScanListController::calculateProfit(ScanListObject* row) { ScanListSummary::calculateProfit(row); }

void OVScanListController::refreshCountAndWeight() { m_summary->refreshCountAndWeight(); }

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
