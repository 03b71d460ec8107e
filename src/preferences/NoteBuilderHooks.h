#pragma once

class OVScanListController;

// The note builder's place in the screens that open it: the main screen's
// Build Note (one floating builder per main screen, kept for its lifetime,
// handing each finished note to the selected row) and the detailed listing
// window's Grade (a modal builder per detailed window). install() makes both
// commands available; uninstall() takes them back. GUI thread.
class NoteBuilderHooks {
public:
    NoteBuilderHooks() = delete;

    static void install();
    static void uninstall();

    // The main screen's Build Note: sets the builder up for the screen,
    // floating, resets it and shows it.
    static void showNoteBuilder(OVScanListController& screen);
};
