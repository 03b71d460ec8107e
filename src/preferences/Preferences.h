#pragma once

class OVConditionsNotesController;
class QWidget;

// The preferences subsystem's start-up. install() runs once, after the
// application delegate exists (the store opens on first use) and before the
// main screen is created and reads its settings:
//   1. the preferences window and its controller are created and started
//      (on the first launch that seeds the conditions, the condition notes and
//      the first-launch settings);
//   2. the note categories are seeded and the legacy note files moved, and
//      the condition-note builder is offered to the main screen's Build Note
//      and the detailed listing's Grade (NoteBuilderHooks);
//   3. the command "Preferences" is registered as available, with a handler
//      that opens the window modally over the given parent. A successful
//      close triggers the main screen's handlers "ReloadConditionNotes" and
//      then "ReloadSettings" (platform/CommandHandlers.h).
// uninstall() removes the handler and destroys the window (before the
// application object goes).
class Preferences {
public:
    Preferences() = delete;

    static void install();
    static void uninstall();
    // The window's controller while installed; nullptr otherwise.
    static OVConditionsNotesController* controller();
    // Opens the window modally over `parent`; returns when it has closed.
    static void show(QWidget* parent);
};
