#pragma once
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// Where the preferences window gets the seller's merchant shipping
// templates: the template id to template name pairs of the selected
// marketplace, read from the per-country cache unless `refresh` is set (then,
// or when the cache holds none, downloaded from the marketplace and cached);
// nothing when neither gave a list. Blocks while downloading.
namespace ShippingTemplateSource {

using Templates = QMap<QString, QString>;  // template id -> template name
using Loader = std::function<std::optional<Templates>(bool refresh)>;

// The product-type client of the active account (ShippingTemplateSource.cpp).
std::optional<Templates> loadShippingTemplate(bool refresh);
// The per-country cache alone; never asks the marketplace.
std::optional<Templates> loadCachedShippingTemplate();

// What the window calls: the installed loader, or loadShippingTemplate.
std::optional<Templates> load(bool refresh);
// The cache alone (no account is connected): the installed cache reader, or
// loadCachedShippingTemplate.
std::optional<Templates> loadCached();
// Tests: answers from `loader` instead; an empty loader restores the client.
void install(Loader loader);
// Tests: answers the cache from `reader` instead; an empty one restores the client.
void installCacheReader(std::function<std::optional<Templates>()> reader);

}  // namespace ShippingTemplateSource
