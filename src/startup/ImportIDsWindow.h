#pragma once
// The Import IDs window (src/importids) as the main screen's batch import
// opens it: registered with the main screen's services at start-up, before
// the main screen is made.
class ImportIDsWindow {
public:
    ImportIDsWindow() = delete;
    static void install();
    static void uninstall();
};
