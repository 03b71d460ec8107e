#include "scanlist/DetailedListingNoteBuilder.h"

#include "platform/Commands.h"

#include <mutex>

namespace {
std::mutex g_detailedListingNoteBuilderMutex;

DetailedListingNoteBuilder::Factory& factory() {
    static DetailedListingNoteBuilder::Factory f;
    return f;
}
}  // namespace

void DetailedListingNoteBuilder::install(Factory f) {
    const bool available = bool(f);
    {
        std::lock_guard lock(g_detailedListingNoteBuilderMutex);
        factory() = std::move(f);
    }
    Commands::setAvailable(kGradeCommand, available);
}

bool DetailedListingNoteBuilder::available() {
    std::lock_guard lock(g_detailedListingNoteBuilderMutex);
    return bool(factory());
}

std::unique_ptr<DetailedListingNoteBuilder> DetailedListingNoteBuilder::create() {
    Factory f;
    {
        std::lock_guard lock(g_detailedListingNoteBuilderMutex);
        f = factory();
    }
    return f ? f() : nullptr;
}
