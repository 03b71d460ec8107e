#pragma once
// The merchant-fulfilled warehouse windows (src/mfwarehouse) as the main
// screen's MF menu opens them: registered with the main screen's services at
// start-up, before the main screen is made.
class WarehouseWindows {
public:
    WarehouseWindows() = delete;
    static void install();
    static void uninstall();
};
