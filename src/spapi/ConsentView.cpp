#include "spapi/ConsentView.h"

#include <mutex>

namespace {
std::mutex g_consentViewMutex;
ConsentViews::Factory& factory() {
    static ConsentViews::Factory f;
    return f;
}
}  // namespace

void ConsentViews::install(Factory f) {
    std::lock_guard lock(g_consentViewMutex);
    factory() = std::move(f);
}

bool ConsentViews::available() {
    std::lock_guard lock(g_consentViewMutex);
    return bool(factory());
}

std::unique_ptr<ConsentView> ConsentViews::create(QWidget* parent) {
    Factory f;
    {
        std::lock_guard lock(g_consentViewMutex);
        f = factory();
    }
    return f ? f(parent) : nullptr;
}
