#include "preferences/NoteBuilderHooks.h"

#include "platform/Commands.h"
#include "preferences/DetailedNoteBuilder.h"
#include "preferences/OVNoteBuilder.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"

#include <QPointer>

namespace {
const QString kBuildNoteCommand = QStringLiteral("cmdBuildNote");
}

void NoteBuilderHooks::install() {
    MainScreenServices::shared().showNoteBuilder = [](OVScanListController& screen) { showNoteBuilder(screen); };
    Commands::setAvailable(kBuildNoteCommand, true);
    DetailedListingNoteBuilder::install([] { return std::make_unique<DetailedNoteBuilder>(); });
}

void NoteBuilderHooks::uninstall() {
    MainScreenServices::shared().showNoteBuilder = {};
    Commands::setAvailable(kBuildNoteCommand, false);
    DetailedListingNoteBuilder::install({});
}

void NoteBuilderHooks::showNoteBuilder(OVScanListController& screen) {
    auto* builder = screen.findChild<OVNoteBuilder*>(QStringLiteral("OVNoteBuilder"), Qt::FindDirectChildrenOnly);
    if (!builder) builder = new OVNoteBuilder(&screen);
    const QPointer<OVScanListController> target(&screen);
    builder->mMainScreen = [target](const QString& note) {
        if (target) target->AssignNote(note);
    };
    builder->Reset();
    builder->showWindow();
}
