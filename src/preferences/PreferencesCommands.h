#pragma once
// The commands of the preferences window (platform/Commands.h). A pane
// whose subsystem has not landed keeps its controls disabled until that
// subsystem registers its command as available.
namespace PreferencesCommands {
// The main screen's command that opens the window: the outlet name of its
// Settings button, under which the main screen triggers it.
inline constexpr const char* kPreferences = "cmdSettings";
// Handlers the main screen registers (platform/CommandHandlers.h), run after
// a successful close: the condition-note list and its edit state, then the
// settings re-applied to the screen.
inline constexpr const char* kReloadConditionNotes = "ReloadConditionNotes";
inline constexpr const char* kReloadSettings = "ReloadSettings";
// Panes served by other subsystems.
inline constexpr const char* kBackup = "PreferencesBackup";
inline constexpr const char* kTickets = "PreferencesTickets";
}  // namespace PreferencesCommands
