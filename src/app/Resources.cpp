#include "app/Resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResourcesOnce() { Q_INIT_RESOURCE(resources); }

namespace Resources {

void ensureLoaded() {
    static std::once_flag once;
    std::call_once(once, initResourcesOnce);
}

}  // namespace Resources
