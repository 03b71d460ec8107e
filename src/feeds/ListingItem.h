#pragma once
// The seller's listings as the listings search (listings/2021-08-01,
// searchListingsItems) answers them, and the values the program derives from
// one listing.
//
// Reading: a reply that lacks `numberOfResults` or `items`, an issue that
// lacks one of its four keys, or any value of the wrong shape does not map at
// all. The listing's `attributes` are the exception: each of `item_weight`
// and `condition_note` is read on its own, and one that is missing or of the
// wrong shape reads as an empty list, so a listing without a weight keeps its
// condition note and the rest of the listing maps.
#include "catalog/Item.h"
#include "feeds/ValueWithMarketplace.h"
#include "spapi/Pagination.h"
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The catalog's value-with-unit as a listing attribute carries it:
// {"value": 1.2, "unit": "pounds", "marketplace_id": ...}. A missing value
// reads as 0 and a missing unit as the null text.
template <>
struct JsonCodec<ValueWithUnit> {
    static bool read(const QJsonValue& v, ValueWithUnit& out, JsonReadError& e);
    static QJsonValue write(const ValueWithUnit& value);
};

// The catalog's image record as a listing summary's mainImage carries it
// ({"link": ..., "height": ..., "width": ...}); link and variant are read,
// each the null text when missing.
template <>
struct JsonCodec<ItemImage> {
    static bool read(const QJsonValue& v, ItemImage& out, JsonReadError& e);
    static QJsonValue write(const ItemImage& value);
};

// One summary of a listing, per marketplace.
struct ItemSummaryByMarketplace_Listing : JsonModel<ItemSummaryByMarketplace_Listing> {
    std::optional<QString> marketplaceId;
    std::optional<QString> asin;
    std::optional<QString> productType;
    std::optional<QString> conditionType;  // "new_new", "used_good", ...
    std::optional<QString> fnSku;
    std::optional<QStringList> status;  // "BUYABLE", "DISCOVERABLE"
    std::optional<QString> itemName;
    std::optional<QString> createdDate;  // as sent
    std::optional<ItemImage> mainImage;

    static auto fields() {
        using S = ItemSummaryByMarketplace_Listing;
        return std::tuple{opt("marketplaceId", &S::marketplaceId), opt("asin", &S::asin),
                          opt("productType", &S::productType),     opt("conditionType", &S::conditionType),
                          opt("fnSku", &S::fnSku),                 opt("status", &S::status),
                          opt("itemName", &S::itemName),           opt("createdDate", &S::createdDate),
                          opt("mainImage", &S::mainImage)};
    }
};

// The listing attributes the program reads.
struct ItemAttributes_ListingItem : JsonModel<ItemAttributes_ListingItem> {
    QList<ValueWithUnit> item_weight;
    QList<ValueWithMarketplace> condition_note;

    // The first entry of item_weight, or nothing.
    std::optional<ValueWithUnit> first_item_weight() const;

    static auto fields() {
        return std::tuple{req("item_weight", &ItemAttributes_ListingItem::item_weight),
                          req("condition_note", &ItemAttributes_ListingItem::condition_note)};
    }
};

// A problem the marketplace reports for a listing.
struct ItemIssue : JsonModel<ItemIssue> {
    QString code;
    QString message;
    QString severity;  // "ERROR", "WARNING", "INFO"
    QStringList categories;

    static auto fields() {
        return std::tuple{req("code", &ItemIssue::code), req("message", &ItemIssue::message),
                          req("severity", &ItemIssue::severity), req("categories", &ItemIssue::categories)};
    }
};

// Stock of a listing in one fulfilment channel ("DEFAULT" for the seller's
// own; codes beginning "AMAZON_" for Amazon's fulfilment network).
struct fulfillmentAvailability : JsonModel<fulfillmentAvailability> {
    std::optional<QString> fulfillmentChannelCode;
    std::optional<double> quantity;

    static auto fields() {
        return std::tuple{opt("fulfillmentChannelCode", &fulfillmentAvailability::fulfillmentChannelCode),
                          opt("quantity", &fulfillmentAvailability::quantity)};
    }
};

// One listing of the seller.
struct ListingItem : JsonModel<ListingItem> {
    std::optional<QString> sku;
    std::optional<QList<ItemSummaryByMarketplace_Listing>> summaries;
    std::optional<ItemAttributes_ListingItem> attributes;
    // Present only in searches with stock.
    std::optional<QList<::fulfillmentAvailability>> fulfillmentAvailability;
    std::optional<QList<ItemIssue>> issues;

    // The first summary, or nothing when there is none.
    std::optional<ItemSummaryByMarketplace_Listing> firstSummary() const;
    // The first summary's ASIN and FNSKU; "" when missing or empty.
    QString asin() const;
    QString fnsku() const;
    // The value of the first condition note; "" when there is none.
    QString conditionNote() const;
    // The program's condition name of the first summary's condition type
    // ("New", "UsedGood", ...); "New" for a code it does not know and for a
    // listing without summary.
    QString conditionType() const;
    // The stock of the first fulfilment channel; 0 when none is given.
    qint64 quantity() const;
    // Fulfilled by Amazon: the first channel is one of Amazon's, or the
    // listing has an FNSKU. A listing read without stock never is.
    bool isFBA() const;
    // Issues of severity "error" (any letter case), leaving out those that
    // concern the price (category "INVALID_PRICE").
    int errorCount() const;

    // The program's condition name of a marketplace condition type.
    static QString conditionName(const QString& conditionType);

    static auto fields() {
        return std::tuple{opt("sku", &ListingItem::sku), opt("summaries", &ListingItem::summaries),
                          opt("attributes", &ListingItem::attributes),
                          opt("fulfillmentAvailability", &ListingItem::fulfillmentAvailability),
                          opt("issues", &ListingItem::issues)};
    }
};

// A listing is read with its attributes left unset when they do not map (see
// the top of this file); everything else as the mapper reads models.
template <>
struct JsonCodec<ListingItem> {
    static bool read(const QJsonValue& v, ListingItem& out, JsonReadError& e);
    static QJsonValue write(const ListingItem& item) { return item.toJson(); }
};

// One page of a listings search.
struct SearchListingsItemsResults : SPAPIResponse, JsonModel<SearchListingsItemsResults> {
    qint64 numberOfResults = 0;  // as the marketplace reports it; nothing reads it
    QList<ListingItem> items;
    std::optional<Pagination> pagination;  // present when there are further pages

    // pagination.nextToken, or "" when there is none.
    QString nextToken() const;

    static auto fields() {
        using R = SearchListingsItemsResults;
        return std::tuple{req("numberOfResults", &R::numberOfResults), req("items", &R::items),
                          opt("pagination", &R::pagination), opt("error", &R::error)};
    }
};
