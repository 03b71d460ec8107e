#include "preferences/ShippingTemplateSource.h"

namespace ShippingTemplateSource {

namespace {
Loader& installedLoader() {
    static Loader loader;
    return loader;
}

std::function<std::optional<Templates>()>& installedCacheReader() {
    static std::function<std::optional<Templates>()> reader;
    return reader;
}

}  // namespace

std::optional<Templates> load(bool refresh) {
    if (installedLoader()) return installedLoader()(refresh);
    return loadShippingTemplate(refresh);
}

std::optional<Templates> loadCached() {
    if (installedCacheReader()) return installedCacheReader()();
    return loadCachedShippingTemplate();
}

void install(Loader loader) { installedLoader() = std::move(loader); }

void installCacheReader(std::function<std::optional<Templates>()> reader) {
    installedCacheReader() = std::move(reader);
}

}  // namespace ShippingTemplateSource
