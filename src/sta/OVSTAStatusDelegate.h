#pragma once
// What the feed-status window tells its opener (the main screen). Both
// operations are optional: the defaults do nothing.
#include <QString>

class OVSTAStatus_Delegate {
public:
    virtual ~OVSTAStatus_Delegate() = default;
    // The seller chose to go on with box packing for the feed; the window
    // closes once this returns.
    virtual void startScanBoxProcessClicked(const QString& feedId) { Q_UNUSED(feedId); }
    // The window has closed.
    virtual void OVSTAStatusExit() {}
};
