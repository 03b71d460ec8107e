#pragma once

class OVScanListController;
class QWidget;
class QString;

// The Send-to-Amazon workflow's place in the main screen: after a workflow
// listing in FBA mode the screen opens the feed-status window for the feed,
// with the screen as its delegate (Continue asks the screen for box packing;
// closing lets the screen drop the window). install() registers that with
// the main screen, and starts the watch for plans of creates whose outcome
// the last run never learnt (LostPlanWatch::startAtLaunch); uninstall()
// takes the hooks back. GUI thread.
class STAHooks {
public:
    STAHooks() = delete;

    static void install();
    static void uninstall();

    // A new feed-status window for the feed, shown, reporting to the screen.
    static QWidget* openFeedStatus(OVScanListController& screen, const QString& feedId);
};
