#include "preferences/Preferences.h"

#include "platform/CommandHandlers.h"
#include "platform/Commands.h"
#include "preferences/NoteBuilderHooks.h"
#include "preferences/NoteCategorySeed.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PreferencesCommands.h"

#include <memory>

namespace {
std::unique_ptr<OVConditionsNotesController>& installed() {
    static std::unique_ptr<OVConditionsNotesController> controller;
    return controller;
}
}  // namespace

void Preferences::install() {
    if (installed()) return;
    installed() = std::make_unique<OVConditionsNotesController>();
    installed()->awakeFromNib();
    NoteCategorySeed::seedAtStartup();
    NoteBuilderHooks::install();

    const QString command = QLatin1String(PreferencesCommands::kPreferences);
    CommandHandlers::setHandler(command, [](QWidget* parent) { Preferences::show(parent); });
    Commands::setAvailable(command, true);
}

void Preferences::uninstall() {
    NoteBuilderHooks::uninstall();
    const QString command = QLatin1String(PreferencesCommands::kPreferences);
    CommandHandlers::setHandler(command, {});
    Commands::setAvailable(command, false);
    installed().reset();
}

OVConditionsNotesController* Preferences::controller() { return installed().get(); }

void Preferences::show(QWidget* parent) {
    OVConditionsNotesController* window = controller();
    if (!window) return;
    window->mOrvantaController = parent;
    window->didClickShowSettings();
}
