#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QDialog>

class ListingActiveWorkflow;
class ListingSession;
class QTabWidget;
class QWidget;

// The listing manager: a modal window with the listing sessions tab and the
// active workflows tab. A new window for every opening. An action that
// continues on the main screen is stored (selectedAction, selectedFeed) and
// closes the window; the main screen reads them afterwards. Closing from the
// title bar leaves no action.
class ListingManager : public QDialog, public FeedDelegate {
    Q_OBJECT
public:
    explicit ListingManager(QWidget* parent = nullptr);
    ~ListingManager() override;

    void windowDidLoad();
    void placeListingSessions();
    void placeActiveWorkflowSessions();
    void LoadData();
    void tabView_didSelectTabViewItem(int index);
    void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) override;
    void closeMe();

    QString selectedAction() const { return m_selectedAction; }
    FeedManagerRowPtr selectedFeed() const { return m_selectedFeed; }
    ListingSession* ctrListingSession() const { return m_session; }
    ListingActiveWorkflow* ctrActiveWorkflow() const { return m_workflows; }
    int workflowTabSelections() const { return m_workflowSelections; }

    QTabWidget* tabView = nullptr;
    QWidget* boxListingSession = nullptr;
    QWidget* boxActiveSession = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    ListingSession* m_session = nullptr;
    ListingActiveWorkflow* m_workflows = nullptr;
    QString m_selectedAction;
    FeedManagerRowPtr m_selectedFeed;
    bool m_isForceClosing = false;
    int m_workflowSelections = 0;
};
