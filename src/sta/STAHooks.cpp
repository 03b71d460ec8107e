#include "sta/STAHooks.h"

#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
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
    QPointer<OVScanListController> m_screen;
};

}  // namespace

void STAHooks::install() {
    MainScreenServices::shared().openFeedStatus = [](OVScanListController& screen, const QString& feedId) {
        return openFeedStatus(screen, feedId);
    };
}

void STAHooks::uninstall() { MainScreenServices::shared().openFeedStatus = {}; }

QWidget* STAHooks::openFeedStatus(OVScanListController& screen, const QString& feedId) {
    auto* window = new OVSTAStatus(&screen);
    window->setDelegate(std::make_shared<MainScreenFeedStatusDelegate>(screen));
    window->set_feedId(feedId);
    window->show();
    return window;
}
