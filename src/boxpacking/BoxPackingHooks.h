#pragma once
class OVScanListController;
class QString;

// Box packing's place in the main screen: the screen's hand-off opens the
// packing window for a feed (one kept in the screen's `wdscan`, reused while
// open) with the screen as its delegate. install() registers that with the
// main screen; uninstall() takes it back. GUI thread.
class BoxPackingHooks {
public:
    BoxPackingHooks() = delete;

    static void install();
    static void uninstall();

    static void openBoxPacking(OVScanListController& screen, const QString& feedId);
};
