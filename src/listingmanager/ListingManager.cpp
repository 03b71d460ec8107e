/*
 * Builds the two-tab dialog and carries an action chosen in a tab back to the code that opened it.
 * The constructor makes the tab pages, then windowDidLoad places a controller in each and runs the
 * first load. A chosen action arrives in performAction_feed, is stored, and ends the dialog
 * through closeMe; Escape and the title bar take the same path with no action stored. The close
 * paths and the destructor share m_isForceClosing, which tells them that the tabs are already
 * being stopped.
 */
#include "listingmanager/ListingManager.h"

#include "feeds/FeedUtils.h"
#include "listingmanager/ListingActiveWorkflow.h"
#include "listingmanager/ListingSession.h"
#include "platform/WindowFit.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

ListingManager::ListingManager(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ListingManager"));
    setWindowTitle(tr("Listing Manager"));
    tabView = new QTabWidget(this);
    tabView->setObjectName(QStringLiteral("tabView"));
    boxListingSession = new QWidget;
    boxListingSession->setObjectName(QStringLiteral("boxListingSession"));
    boxActiveSession = new QWidget;
    boxActiveSession->setObjectName(QStringLiteral("boxActiveSession"));
    tabView->addTab(boxListingSession, tr("Listing Sessions"));
    const int workflows = tabView->addTab(boxActiveSession, tr("Active Workflows"));
    // The slot recognises the workflow tab by this property, so neither the tab order nor the
    // translated title matters to it.
    tabView->widget(workflows)->setProperty("identifier", QStringLiteral("tabWorkflow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabView);
    resize(1100, 720);
    // Connected after both tabs are added, so the current-tab change raised by adding them never
    // reaches the slot while m_workflows is still null.
    connect(tabView, &QTabWidget::currentChanged, this, &ListingManager::tabView_didSelectTabViewItem);
    windowDidLoad();
}

ListingManager::~ListingManager() {
    // The tabs' background work ends while every widget still stands.
    if (!m_isForceClosing) {
        m_session->closeMe();
        m_workflows->closeMe();
    }
}

void ListingManager::showEvent(QShowEvent* event) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centred in the area the desktop's panels leave, its frame counted,
        // and never larger than that area.
        const QRect area = WindowFit::availableArea(screen);
        // With a free area of 1920 x 1040 at 0,0 and a frame of 8, 31, 8, 8 (left, top, right,
        // bottom), 1100 x 720 grows to 1116 x 759 and the window moves to 402, 140.
        const QMargins border = WindowFit::frameOf(*this);
        const QSize framed = size().grownBy(border);
        move(area.x() + (area.width() - framed.width()) / 2, area.y() + (area.height() - framed.height()) / 2);
        WindowFit::fit(*this, area);
    }
    QDialog::showEvent(event);
}

void ListingManager::windowDidLoad() {
    FeedUtils::createFeedFolder();
    placeListingSessions();
    placeActiveWorkflowSessions();
    LoadData();
    m_selectedFeed.reset();
    m_selectedAction = QStringLiteral("");
}

void ListingManager::placeListingSessions() {
    m_session = new ListingSession(boxListingSession);
    m_session->delegate = this;
    auto* layout = new QVBoxLayout(boxListingSession);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_session);
}

void ListingManager::placeActiveWorkflowSessions() {
    m_workflows = new ListingActiveWorkflow(boxActiveSession);
    m_workflows->delegate = this;
    auto* layout = new QVBoxLayout(boxActiveSession);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_workflows);
}

void ListingManager::LoadData() { m_session->LoadData(); }

void ListingManager::tabView_didSelectTabViewItem(int index) {
    QWidget* tab = tabView->widget(index);
    if (!tab || tab->property("identifier").toString() != QLatin1String("tabWorkflow")) return;
    Log::write(QStringLiteral("Selected tab: %1").arg(tabView->tabText(index)));
    ++m_workflowSelections;
    m_workflows->InitMe();
}

void ListingManager::performAction_feed(const QString& action, const FeedManagerRowPtr& feed) {
    m_selectedFeed = feed;
    m_selectedAction = action;
    closeMe();
}

void ListingManager::closeMe() {
    // Set before the tabs stop, so a reject or close event arriving from here on goes to QDialog
    // instead of entering closeMe again.
    m_isForceClosing = true;
    m_session->closeMe();
    m_workflows->closeMe();
    // The result code only says whether an action was stored.
    done(m_selectedAction.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

void ListingManager::reject() {
    // Escape and the title bar close through closeMe, which stops the tabs.
    if (m_isForceClosing) {
        QDialog::reject();
        return;
    }
    closeMe();
}

void ListingManager::closeEvent(QCloseEvent* event) {
    if (m_isForceClosing) {
        QDialog::closeEvent(event);
        return;
    }
    // The event is refused here because closeMe ends the dialog itself through done().
    event->ignore();
    closeMe();
}
