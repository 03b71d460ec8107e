/*
 * Describes the JSON text of a listings feed as nested plain structs. A feed holds a header and
 * messages, a message holds one SKU with its attributes, and each attribute is a list of small
 * value structs. Every struct pairs its members with their JSON keys in fields(), the table its
 * JsonModel base works from, so a member and its entry there have to change together. Several
 * attributes share one value struct, and a change to such a struct reaches all of them.
 */
#pragma once
// The document of the marketplace's JSON listings feed ("JSON_LISTINGS_FEED",
// version 2.0) as the feed builder fills it. Field names are the JSON keys.
// Every array the builder fills holds one element; a field left unset is left
// out of the JSON text (nothing is written as null), so the write side holds
// every field but messageId as a std::optional.
#include "feeds/ValueWithMarketplace.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>

#include <optional>

// The plain text value, shared by six attributes, from condition_type to country_of_origin; a key
// added here becomes available in all six.
struct ListingMarketplaceType : JsonModel<ListingMarketplaceType> {
    std::optional<QString> marketplace_id;
    std::optional<QString> value;
    // The key strings are what the marketplace reads, so renaming a member is harmless only while
    // its string stays the same.
    static auto fields() {
        return std::tuple{opt("marketplace_id", &ListingMarketplaceType::marketplace_id),
                          opt("value", &ListingMarketplaceType::value)};
    }
};

// Kept apart from ListingMarketplaceType because free text also needs its language; condition_note
// uses it.
struct ListingMarketplaceWithLanguageTag : JsonModel<ListingMarketplaceWithLanguageTag> {
    std::optional<QString> marketplace_id;
    std::optional<QString> value;
    std::optional<QString> language_tag;
    static auto fields() {
        return std::tuple{opt("marketplace_id", &ListingMarketplaceWithLanguageTag::marketplace_id),
                          opt("value", &ListingMarketplaceWithLanguageTag::value),
                          opt("language_tag", &ListingMarketplaceWithLanguageTag::language_tag)};
    }
};

struct ListingBooleanMarketplace : JsonModel<ListingBooleanMarketplace> {
    std::optional<QString> marketplace_id;
    // Three states: true, false and unset. A set false is a statement of its own and is written,
    // so do not use it for "not known".
    std::optional<bool> value;
    static auto fields() {
        return std::tuple{opt("marketplace_id", &ListingBooleanMarketplace::marketplace_id),
                          opt("value", &ListingBooleanMarketplace::value)};
    }
};

// Unlike most of the value structs it has no marketplace id: the stock belongs to a fulfilment
// channel.
struct ListingFulfillmentAvailability : JsonModel<ListingFulfillmentAvailability> {
    std::optional<QString> fulfillment_channel_code;
    // A quantity of 0 is a set value and goes out as 0; to leave the stock unmentioned the field
    // must stay unset.
    std::optional<qint32> quantity;
    std::optional<qint32> lead_time_to_ship_max_days;
    static auto fields() {
        return std::tuple{
            opt("fulfillment_channel_code", &ListingFulfillmentAvailability::fulfillment_channel_code),
            opt("quantity", &ListingFulfillmentAvailability::quantity),
            opt("lead_time_to_ship_max_days", &ListingFulfillmentAvailability::lead_time_to_ship_max_days)};
    }
};

// The innermost level of an offer price, where the amount itself sits.
struct ListingOurPriceScheduleType : JsonModel<ListingOurPriceScheduleType> {
    std::optional<double> value_with_tax;
    static auto fields() { return std::tuple{opt("value_with_tax", &ListingOurPriceScheduleType::value_with_tax)}; }
};

// Adds the schedule level around the amount. A price of 19.99 becomes
// {"schedule":[{"value_with_tax":19.99}]}, and that object is in turn one element of our_price.
struct ListingOurPriceType : JsonModel<ListingOurPriceType> {
    std::optional<QList<ListingOurPriceScheduleType>> schedule;
    static auto fields() { return std::tuple{opt("schedule", &ListingOurPriceType::schedule)}; }
};

struct ListingPurchasableOffer : JsonModel<ListingPurchasableOffer> {
    // Stated once for the offer; the three prices below carry no currency of their own.
    std::optional<QString> currency;
    std::optional<QList<ListingOurPriceType>> our_price;
    // The lower and upper limits have the same nested shape as the price, and each can be left out
    // separately.
    std::optional<QList<ListingOurPriceType>> minimum_seller_allowed_price;
    std::optional<QList<ListingOurPriceType>> maximum_seller_allowed_price;
    static auto fields() {
        return std::tuple{opt("currency", &ListingPurchasableOffer::currency),
                          opt("our_price", &ListingPurchasableOffer::our_price),
                          opt("minimum_seller_allowed_price", &ListingPurchasableOffer::minimum_seller_allowed_price),
                          opt("maximum_seller_allowed_price", &ListingPurchasableOffer::maximum_seller_allowed_price)};
    }
};

// A flat price, used by list_price: amount, currency and marketplace sit side by side, without the
// schedule levels of ListingPurchasableOffer.
struct ListingPriceType : JsonModel<ListingPriceType> {
    std::optional<QString> currency;
    std::optional<QString> marketplace_id;
    std::optional<double> value;
    static auto fields() {
        return std::tuple{opt("currency", &ListingPriceType::currency),
                          opt("marketplace_id", &ListingPriceType::marketplace_id),
                          opt("value", &ListingPriceType::value)};
    }
};

// Shared by the item's own weight and its package weight. The number has no meaning without
// `unit`, so set both together.
struct ListingItemWeightType : JsonModel<ListingItemWeightType> {
    std::optional<QString> marketplace_id;
    std::optional<QString> unit;
    std::optional<double> value;
    static auto fields() {
        return std::tuple{opt("marketplace_id", &ListingItemWeightType::marketplace_id),
                          opt("unit", &ListingItemWeightType::unit), opt("value", &ListingItemWeightType::value)};
    }
};

// One side of a package. It has no marketplace id because the enclosing
// ListingItemPackageDimensionType carries one for all the sides.
struct ListingDimensionType : JsonModel<ListingDimensionType> {
    std::optional<QString> unit;
    std::optional<double> value;
    static auto fields() {
        return std::tuple{opt("unit", &ListingDimensionType::unit), opt("value", &ListingDimensionType::value)};
    }
};

struct ListingItemPackageDimensionType : JsonModel<ListingItemPackageDimensionType> {
    // The sides are single objects, not lists, and each brings its own unit: a length of 10 is
    // {"unit":"centimeters","value":10}.
    std::optional<ListingDimensionType> length;
    std::optional<ListingDimensionType> width;
    std::optional<ListingDimensionType> height;
    std::optional<QString> marketplace_id;
    static auto fields() {
        return std::tuple{opt("length", &ListingItemPackageDimensionType::length),
                          opt("width", &ListingItemPackageDimensionType::width),
                          opt("height", &ListingItemPackageDimensionType::height),
                          opt("marketplace_id", &ListingItemPackageDimensionType::marketplace_id)};
    }
};

// Each attribute is optional as a whole. Leave one unset to omit it; an optional holding an empty
// list counts as set, so do not use that to say "none".
struct ListingFeedAttributes : JsonModel<ListingFeedAttributes> {
    std::optional<QList<ListingFulfillmentAvailability>> fulfillment_availability;
    std::optional<QList<ListingMarketplaceType>> condition_type;
    std::optional<QList<ListingMarketplaceWithLanguageTag>> condition_note;
    std::optional<QList<ListingMarketplaceType>> merchant_suggested_asin;
    std::optional<QList<ListingPurchasableOffer>> purchasable_offer;
    std::optional<QList<ListingMarketplaceType>> product_tax_code;
    std::optional<QList<ListingItemWeightType>> item_weight;
    std::optional<QList<ListingMarketplaceType>> merchant_shipping_group;
    std::optional<QList<ListingBooleanMarketplace>> batteries_required;
    std::optional<QList<ListingBooleanMarketplace>> batteries_included;
    std::optional<QList<ListingPriceType>> list_price;
    std::optional<QList<ListingMarketplaceType>> supplier_declared_dg_hz_regulation;
    std::optional<QList<ListingMarketplaceType>> country_of_origin;
    std::optional<QList<ListingItemPackageDimensionType>> item_package_dimensions;
    std::optional<QList<ListingItemWeightType>> item_package_weight;
    static auto fields() {
        using A = ListingFeedAttributes;
        // Each entry ties a key to a member by pointer, and several members have the same type, so
        // a swapped pair would compile and send a value under the wrong key.
        return std::tuple{opt("fulfillment_availability", &A::fulfillment_availability),
                          opt("condition_type", &A::condition_type),
                          opt("condition_note", &A::condition_note),
                          opt("merchant_suggested_asin", &A::merchant_suggested_asin),
                          opt("purchasable_offer", &A::purchasable_offer),
                          opt("product_tax_code", &A::product_tax_code),
                          opt("item_weight", &A::item_weight),
                          opt("merchant_shipping_group", &A::merchant_shipping_group),
                          opt("batteries_required", &A::batteries_required),
                          opt("batteries_included", &A::batteries_included),
                          opt("list_price", &A::list_price),
                          opt("supplier_declared_dg_hz_regulation", &A::supplier_declared_dg_hz_regulation),
                          opt("country_of_origin", &A::country_of_origin),
                          opt("item_package_dimensions", &A::item_package_dimensions),
                          opt("item_package_weight", &A::item_package_weight)};
    }
};

struct ListingFeedMessage : JsonModel<ListingFeedMessage> {
    // Not optional, so it is present in every message. The processing report points back to
    // messages by this id, so the builder has to give each its own number within the feed; 0 is
    // merely the initial value.
    qint32 messageId = 0;
    std::optional<QString> sku;
    std::optional<QString> operationType;
    std::optional<QString> productType;
    std::optional<QString> requirements;
    // May stay unset, as in a message that deletes a listing and needs no attributes.
    std::optional<ListingFeedAttributes> attributes;
    static auto fields() {
        return std::tuple{req("messageId", &ListingFeedMessage::messageId),
                          opt("sku", &ListingFeedMessage::sku),
                          opt("operationType", &ListingFeedMessage::operationType),
                          opt("productType", &ListingFeedMessage::productType),
                          opt("requirements", &ListingFeedMessage::requirements),
                          opt("attributes", &ListingFeedMessage::attributes)};
    }
};

struct ListingFeedHeader : JsonModel<ListingFeedHeader> {
    // The header and message keys are in camel case while the attribute keys use underscores; both
    // are written exactly as the marketplace spells them.
    std::optional<QString> sellerId;
    std::optional<QString> version;
    static auto fields() {
        return std::tuple{opt("sellerId", &ListingFeedHeader::sellerId), opt("version", &ListingFeedHeader::version)};
    }
};

struct JsonListingFeed : JsonModel<JsonListingFeed> {
    std::optional<ListingFeedHeader> header;
    // A plain list marked as required: unlike the header it has no unset state, only an empty one.
    QList<ListingFeedMessage> messages;
    static auto fields() {
        return std::tuple{opt("header", &JsonListingFeed::header), req("messages", &JsonListingFeed::messages)};
    }
};
