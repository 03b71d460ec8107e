/*
 * Connects the main screen to the feed-status window and to the making of a new workflow from a
 * feed. install() places two callbacks in the shared MainScreenServices object, and uninstall()
 * empties them. What comes back from the window or the new workflow reaches the screen through
 * weak pointers, because the screen may be gone by then.
 */
#include "sta/STAHooks.h"

#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "sta/LostPlanWatch.h"
#include "sta/NewWorkflowFromFeed.h"
#include "sta/OVSTAStatus.h"
#include "sta/OVSTAStatusDelegate.h"

#include <QPointer>

namespace {

// The main screen as the window's delegate, held weakly.
class MainScreenFeedStatusDelegate : public OVSTAStatus_Delegate {
public:
    explicit MainScreenFeedStatusDelegate(OVScanListController& screen) : m_screen(&screen) {}
    void startScanBoxProcessClicked(const QString& feedId) override {
        if (m_screen) m_screen->startScanBoxProcessClicked(feedId);
    }
    void OVSTAStatusExit() override {
        if (m_screen) m_screen->OVSTAStatusExit();
    }

private:
    // Turns null when the screen is destroyed, so late clicks and exits are dropped.
    QPointer<OVScanListController> m_screen;
};

}  // namespace

void STAHooks::install() {
    MainScreenServices::shared().openFeedStatus = [](OVScanListController& screen, const QString& feedId) {
        return openFeedStatus(screen, feedId);
    };
    MainScreenServices::shared().newWorkflowFromFeed = [](OVScanListController& screen, const QString& feedId) {
        QPointer<OVScanListController> guard(&screen);
        // The callback receives the copy's id, not that of the feed the run started with.
        NewWorkflowFromFeed(&screen, [guard](const QString& copyId) {
            if (guard) guard->Feed_ScanBoxShipClicked(copyId);
        }).run(feedId);
    };
    // Plan creations whose outcome the last run never learnt are followed from the start.
    LostPlanWatch::startAtLaunch();
}

void STAHooks::uninstall() {
    MainScreenServices::shared().openFeedStatus = {};
    MainScreenServices::shared().newWorkflowFromFeed = {};
}

QWidget* STAHooks::openFeedStatus(OVScanListController& screen, const QString& feedId) {
    auto* window = new OVSTAStatus(&screen);
    window->setDelegate(std::make_shared<MainScreenFeedStatusDelegate>(screen));
    // Delegate and feed id are set before show(), so the window has both when it first appears.
    window->set_feedId(feedId);
    window->show();
    return window;
}
