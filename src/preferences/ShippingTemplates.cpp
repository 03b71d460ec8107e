#include "preferences/ShippingTemplateSource.h"

namespace ShippingTemplateSource {

namespace {
Loader& installed() {
    static Loader loader;
    return loader;
}
}  // namespace

std::optional<Templates> load(bool refresh) {
    if (installed()) return installed()(refresh);
    return loadShippingTemplate(refresh);
}

void install(Loader loader) { installed() = std::move(loader); }

}  // namespace ShippingTemplateSource
