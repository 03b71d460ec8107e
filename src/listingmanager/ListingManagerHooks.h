#pragma once

// The listing manager's place in the main screen: its command, the window
// with the choice it hands back, the list-file reader and the ship-from check
// of the hand-off. install() registers them with the main screen;
// uninstall() takes them back. GUI thread.
class ListingManagerHooks {
public:
    ListingManagerHooks() = delete;

    static void install();
    static void uninstall();
};
