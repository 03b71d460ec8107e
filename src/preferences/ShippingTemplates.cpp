#include "preferences/ShippingTemplateSource.h"

namespace ShippingTemplateSource {

namespace {
Loader& installedLoader() {
    static Loader loader;
    return loader;
}
}  // namespace

std::optional<Templates> load(bool refresh) {
    if (installedLoader()) return installedLoader()(refresh);
    return loadShippingTemplate(refresh);
}

void install(Loader loader) { installedLoader() = std::move(loader); }

}  // namespace ShippingTemplateSource
