// The one place the preferences window reaches the product-type client for
// the shipping templates. A build without that client has no template list.
#include "preferences/ShippingTemplateSource.h"

#if __has_include("catalog/ProductTypeAPI.h")
#include "catalog/ProductTypeAPI.h"
#define ORV_HAS_PRODUCT_TYPE_API 1
#endif

namespace ShippingTemplateSource {

#ifdef ORV_HAS_PRODUCT_TYPE_API
namespace {
template <class Pairs>
Templates copied(const Pairs& pairs) {
    Templates out;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) out.insert(it.key(), it.value());
    return out;
}
template <class Pairs>
std::optional<Templates> toTemplates(const std::optional<Pairs>& pairs) {
    if (!pairs) return std::nullopt;
    return copied(*pairs);
}
template <class Pairs>
std::optional<Templates> toTemplates(const Pairs& pairs) {
    return copied(pairs);
}
}  // namespace
#endif

std::optional<Templates> loadShippingTemplate(bool refresh) {
#ifdef ORV_HAS_PRODUCT_TYPE_API
    auto client = ProductTypeAPI::InitUsingDefaultAccount();
    return toTemplates(client.loadShippingTemplate(refresh));
#else
    Q_UNUSED(refresh);
    return std::nullopt;
#endif
}

std::optional<Templates> loadCachedShippingTemplate() {
#ifdef ORV_HAS_PRODUCT_TYPE_API
    return toTemplates(ProductTypeAPI::loadExistingShipping());
#else
    return std::nullopt;
#endif
}

}  // namespace ShippingTemplateSource
