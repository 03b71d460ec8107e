#pragma once
// How the warehouse windows (inventory map, pick list, scan sold) tell the
// main screen that they have closed, so that its menu makes a new one the
// next time. Each window sends its own callback; the main screen drops its
// reference to that window.
class MFInventoryWindowClosed {
public:
    virtual ~MFInventoryWindowClosed() = default;
    virtual void InventoryMapClosed() = 0;
    virtual void MFPickupClosed() = 0;
    virtual void MFScanClosed() = 0;
};
