#pragma once

// The application's compiled-in resources (resources/resources.qrc, prefix
// ":/"). orv_app is a static library, so the resource data is registered
// explicitly before the first lookup; calling this more than once is harmless.
namespace Resources {
void ensureLoaded();
}
