#include "scanlist/DetailedListingNoteBuilder.h"

#include "platform/Commands.h"

#include <mutex>

namespace {
std::mutex g_mutex;

DetailedListingNoteBuilder::Factory& factory() {
    static DetailedListingNoteBuilder::Factory f;
    return f;
}
}  // namespace

void DetailedListingNoteBuilder::install(Factory f) {
    const bool available = bool(f);
    {
        std::lock_guard lock(g_mutex);
        factory() = std::move(f);
    }
    Commands::setAvailable(kGradeCommand, available);
}

bool DetailedListingNoteBuilder::available() {
    std::lock_guard lock(g_mutex);
    return bool(factory());
}

std::unique_ptr<DetailedListingNoteBuilder> DetailedListingNoteBuilder::create() {
    Factory f;
    {
        std::lock_guard lock(g_mutex);
        f = factory();
    }
    return f ? f() : nullptr;
}
