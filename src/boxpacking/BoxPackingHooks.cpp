/*
 * Puts an opener into the main screen's services and, when it is called, shows the screen's one
 * packing window. A new or reused window goes through the same steps: it gets a fresh delegate, is
 * initialised with the feed, shown, and only then starts a batch.
 */
#include "boxpacking/BoxPackingHooks.h"

#include "boxpacking/OVScanBoxShip.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"

#include <QPointer>

namespace {

// The main screen as the packing window's delegate, held weakly.
class MainScreenPackingDelegate : public ScanBoxShip_Delegate {
public:
    // The weak pointer turns null when the screen is destroyed, so a late exit call from the
    // window does nothing.
    explicit MainScreenPackingDelegate(OVScanListController& screen) : m_screen(&screen) {}
    void ScanBoxWindowExit() override {
        if (m_screen) m_screen->ScanBoxWindowExit();
    }

private:
    QPointer<OVScanListController> m_screen;
};

}  // namespace

void BoxPackingHooks::install() {
    MainScreenServices::shared().openBoxPacking = [](OVScanListController& screen, const QString& feedId) {
        openBoxPacking(screen, feedId);
    };
}

void BoxPackingHooks::uninstall() { MainScreenServices::shared().openBoxPacking = {}; }

void BoxPackingHooks::openBoxPacking(OVScanListController& screen, const QString& feedId) {
    // The cast is null for an empty `wdscan` and for another type of window alike; both lead to a
    // new one.
    auto* window = qobject_cast<OVScanBoxShip*>(screen.wdscan.data());
    if (!window) {
        window = new OVScanBoxShip(&screen);
        screen.wdscan = window;
    }
    // Kept alive by the window as long as it is open.
    auto delegate = std::make_shared<MainScreenPackingDelegate>(screen);
    window->setDelegate(delegate);
    window->setOwnedDelegate(delegate);
    window->InitMe(feedId);
    window->show();
    window->startNewBatch(true);
}
