// Models declared after the marketplace's published shapes, read from the
// published examples and written back.
#include "spapi/Pagination.h"
#include "spapi/json/JsonModel.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// --- catalog/2022-04-01 searchCatalogItems ---------------------------------

const char* kSearchReply = R"({
 "numberOfResults": 1,
 "pagination": {"nextToken": "xsdflkj324lkjsdlkj3423klkjsdfkljlk2j34klj2l3k4jlksdjl234",
                "previousToken": "ilkjsdflkj234lkjds234234lkjl234lksjdflkj234234lkjsfsdflkj333d"},
 "refinements": {"brands": [{"numberOfResults": 1, "brandName": "SAMSUNG"}],
                 "classifications": [{"numberOfResults": 1, "displayName": "Electronics", "classificationId": "493964"}]},
 "items": [{
   "asin": "B07N4M94X4",
   "attributes": {"total_hdmi_ports": [{"value": 4, "marketplace_id": "ATVPDKIKX0DER"}],
                  "item_weight": [{"unit": "pounds", "value": 107.6, "marketplace_id": "ATVPDKIKX0DER"}]},
   "dimensions": [{"marketplaceId": "ATVPDKIKX0DER",
                   "item": {"height": {"unit": "inches", "value": 41.4}, "length": {"unit": "inches", "value": 2.4},
                            "weight": {"unit": "pounds", "value": 107.6}, "width": {"unit": "inches", "value": 72.4}},
                   "package": {"height": {"unit": "inches", "value": 10.49999998929},
                               "length": {"unit": "inches", "value": 79.9999999184},
                               "weight": {"unit": "kilograms", "value": 62.142},
                               "width": {"unit": "inches", "value": 47.99999995104}}}],
   "identifiers": [{"marketplaceId": "ATVPDKIKX0DER",
                    "identifiers": [{"identifier": "0887276302195", "identifierType": "EAN"},
                                    {"identifier": "00887276302195", "identifierType": "GTIN"},
                                    {"identifier": "887276302195", "identifierType": "UPC"}]}],
   "images": [{"marketplaceId": "ATVPDKIKX0DER",
               "images": [{"variant": "MAIN", "link": "https://m.media-amazon.com/images/I/91uohwV+k3L.jpg", "height": 1707, "width": 2560},
                          {"variant": "PT01", "link": "https://m.media-amazon.com/images/I/81w2rTVShlL.jpg", "height": 2560, "width": 2560}]}],
   "productTypes": [{"marketplaceId": "ATVPDKIKX0DER", "productType": "TELEVISION"}],
   "salesRanks": [{"marketplaceId": "ATVPDKIKX0DER",
                   "classificationRanks": [{"classificationId": "21489946011", "title": "QLED TVs",
                                            "link": "http://www.amazon.com/gp/bestsellers/electronics/21489946011", "rank": 113}],
                   "displayGroupRanks": [{"websiteDisplayGroup": "ce_display_on_website", "title": "Electronics",
                                          "link": "http://www.amazon.com/gp/bestsellers/electronics", "rank": 72855}]}],
   "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "brand": "SAMSUNG",
                  "browseClassification": {"displayName": "QLED TVs", "classificationId": "21489946011"},
                  "color": "Black", "itemClassification": "BASE_PRODUCT",
                  "itemName": "Samsung QN82Q60RAFXZA Flat 82-Inch QLED 4K Q60 Series (2019) Ultra HD Smart TV",
                  "manufacturer": "Samsung", "modelNumber": "QN82Q60RAFXZA", "packageQuantity": 1,
                  "partNumber": "QN82Q60RAFXZA", "size": "82-Inch", "style": "TV only",
                  "websiteDisplayGroup": "home_theater_display_on_website", "websiteDisplayGroupName": "Home Theater"}],
   "relationships": [{"marketplaceId": "ATVPDKIKX0DER",
                      "relationships": [{"type": "VARIATION", "parentAsins": ["B08J7TQ9FL"],
                                         "variationTheme": {"attributes": ["color", "size"], "theme": "SIZE_NAME/COLOR_NAME"}}]}]
 }]
})";

// Each model passes itself to JsonModel as the template argument, which lets the shared base reach
// the static fields() and its pairs of JSON key and member pointer. A key given with req must be
// in the text, while one given with opt may be absent. Keys of the reply that have no entry are
// passed over on reading, as the search reply below shows.
struct BrandRefinement : JsonModel<BrandRefinement> {
    // Numbers need the initialiser, since a plain qint32 in a default-made object would otherwise
    // hold an indeterminate value; QString starts out empty by itself.
    qint32 numberOfResults = 0;
    QString brandName;
    static auto fields() {
        return std::tuple{req("numberOfResults", &BrandRefinement::numberOfResults),
                          req("brandName", &BrandRefinement::brandName)};
    }
};
struct ClassificationRefinement : JsonModel<ClassificationRefinement> {
    qint32 numberOfResults = 0;
    QString displayName, classificationId;
    static auto fields() {
        return std::tuple{req("numberOfResults", &ClassificationRefinement::numberOfResults),
                          req("displayName", &ClassificationRefinement::displayName),
                          req("classificationId", &ClassificationRefinement::classificationId)};
    }
};
// Both lists are required once the object is there, although ItemSearchResults may lack
// "refinements" altogether.
struct Refinements : JsonModel<Refinements> {
    QList<BrandRefinement> brands;
    QList<ClassificationRefinement> classifications;
    static auto fields() {
        return std::tuple{req("brands", &Refinements::brands), req("classifications", &Refinements::classifications)};
    }
};
struct Dimension : JsonModel<Dimension> {
    std::optional<QString> unit;
    // An optional keeps a missing measure apart from one that is really 0.
    std::optional<double> value;
    static auto fields() { return std::tuple{opt("unit", &Dimension::unit), opt("value", &Dimension::value)}; }
};
struct Dimensions : JsonModel<Dimensions> {
    // Optionals nest here: a side may be missing, and a side that is there may still lack its unit
    // or value. Code that reads one has to pass both levels, as the test does with
    // package->length->value.
    std::optional<Dimension> height, length, weight, width;
    static auto fields() {
        return std::tuple{opt("height", &Dimensions::height), opt("length", &Dimensions::length),
                          opt("weight", &Dimensions::weight), opt("width", &Dimensions::width)};
    }
};
struct ItemDimensionsByMarketplace : JsonModel<ItemDimensionsByMarketplace> {
    QString marketplaceId;
    // Units can differ between the two and even within one: the sample weighs the item in pounds
    // and the package in kilograms, while its lengths are in inches. Compare values only together
    // with their unit.
    std::optional<Dimensions> item, package;
    static auto fields() {
        return std::tuple{req("marketplaceId", &ItemDimensionsByMarketplace::marketplaceId),
                          opt("item", &ItemDimensionsByMarketplace::item),
                          opt("package", &ItemDimensionsByMarketplace::package)};
    }
};
// All four keys are required, and the catalog test depends on it: it removes one "width" and
// expects the whole read to fail. Making width optional would turn that check around.
struct ItemImage : JsonModel<ItemImage> {
    QString variant, link;
    qint32 height = 0, width = 0;
    static auto fields() {
        return std::tuple{req("variant", &ItemImage::variant), req("link", &ItemImage::link),
                          req("height", &ItemImage::height), req("width", &ItemImage::width)};
    }
};
// Pictures are grouped by marketplace, so the path to one has two steps called "images": first the
// group, then the picture inside it.
struct ItemImagesByMarketplace : JsonModel<ItemImagesByMarketplace> {
    QString marketplaceId;
    QList<ItemImage> images;
    static auto fields() {
        return std::tuple{req("marketplaceId", &ItemImagesByMarketplace::marketplaceId),
                          req("images", &ItemImagesByMarketplace::images)};
    }
};
// Only some of the summary's keys are declared. Others in the sample, such as "color" and "size",
// have no member here, so a typed read does not offer them.
struct ItemSummaryByMarketplace : JsonModel<ItemSummaryByMarketplace> {
    QString marketplaceId;
    std::optional<QString> brand, itemName, manufacturer;
    std::optional<qint32> packageQuantity;
    // Three states are possible: absent, true and false. The sample leaves the key out, so the
    // test expects an empty optional rather than false.
    std::optional<bool> adultProduct;
    static auto fields() {
        return std::tuple{req("marketplaceId", &ItemSummaryByMarketplace::marketplaceId),
                          opt("brand", &ItemSummaryByMarketplace::brand),
                          opt("itemName", &ItemSummaryByMarketplace::itemName),
                          opt("manufacturer", &ItemSummaryByMarketplace::manufacturer),
                          opt("packageQuantity", &ItemSummaryByMarketplace::packageQuantity),
                          opt("adultProduct", &ItemSummaryByMarketplace::adultProduct)};
    }
};
// Sections such as "identifiers" and "salesRanks" are in the sample but not declared, and the read
// must still succeed. That makes this type a check that undeclared keys do no harm.
struct CatalogItem : JsonModel<CatalogItem> {
    QString asin;
    std::optional<QJsonObject> attributes;  // keyed by attribute name, free-form
    // The optional around the list keeps a section that was left out apart from one sent as an
    // empty array.
    std::optional<QList<ItemDimensionsByMarketplace>> dimensions;
    std::optional<QList<ItemImagesByMarketplace>> images;
    std::optional<QList<ItemSummaryByMarketplace>> summaries;
    static auto fields() {
        return std::tuple{req("asin", &CatalogItem::asin), opt("attributes", &CatalogItem::attributes),
                          opt("dimensions", &CatalogItem::dimensions), opt("images", &CatalogItem::images),
                          opt("summaries", &CatalogItem::summaries)};
    }
};
// The root of the typed reading. An error deep inside, such as in one picture, makes the read of
// this whole object fail instead of giving a partial result.
struct ItemSearchResults : JsonModel<ItemSearchResults> {
    qint32 numberOfResults = 0;
    std::optional<Pagination> pagination;
    std::optional<Refinements> refinements;
    QList<CatalogItem> items;
    static auto fields() {
        return std::tuple{req("numberOfResults", &ItemSearchResults::numberOfResults),
                          opt("pagination", &ItemSearchResults::pagination),
                          opt("refinements", &ItemSearchResults::refinements), req("items", &ItemSearchResults::items)};
    }
};
// The client's own reading: "items" required, each kept as parsed JSON.
struct SearchPage : JsonModel<SearchPage> {
    std::optional<Pagination> pagination;
    // The elements stay QJsonObject, so the rules of CatalogItem, such as the required "asin", are
    // not applied to them, and keys which CatalogItem does not declare can still be looked up.
    QList<QJsonObject> items;
    static auto fields() {
        return std::tuple{opt("pagination", &SearchPage::pagination), req("items", &SearchPage::items)};
    }
};

// One text is read through two models. The typed one is checked value by value and sent through a
// round trip; the looser SearchPage then reads the same text, and two damaged inputs show which
// error text comes out.
TEST(JsonRealShapes, CatalogSearchReply) {
    QString error;
    auto reply = ItemSearchResults::fromJson(QByteArray(kSearchReply), &error);
    // ASSERT rather than EXPECT, because the lines below dereference the result and must not run
    // when it is empty.
    ASSERT_TRUE(reply) << error.toStdString();
    EXPECT_EQ(reply->numberOfResults, 1);
    // pagination is dereferenced without a check, which holds only while the sample carries that
    // key; the same goes for refinements below.
    EXPECT_EQ(reply->pagination->nextToken, "xsdflkj324lkjsdlkj3423klkjsdfkljlk2j34klj2l3k4jlksdjl234");
    EXPECT_EQ(reply->refinements->brands[0].brandName, "SAMSUNG");
    EXPECT_EQ(reply->refinements->classifications[0].classificationId, "493964");
    // The size has to be settled before items[0] is touched, since an index out of range is not
    // allowed on a QList.
    ASSERT_EQ(reply->items.size(), 1);
    const CatalogItem& item = reply->items[0];
    EXPECT_EQ(item.asin, "B07N4M94X4");
    // at(0) picks the marketplace group and images[1] the second picture in it, the one with
    // variant PT01.
    EXPECT_EQ(item.images->at(0).images[1].variant, "PT01");
    EXPECT_EQ(item.images->at(0).images[0].width, 2560);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, far finer than the
    // gap between 79.9999999184 and 80, so a rounded value would be noticed.
    EXPECT_DOUBLE_EQ(*item.dimensions->at(0).package->length->value, 79.9999999184);
    EXPECT_EQ(item.dimensions->at(0).package->weight->unit, "kilograms");
    // Comparing an optional with a plain value also checks its presence: an empty optional is
    // unequal to 1.
    EXPECT_EQ(item.summaries->at(0).packageQuantity, 1);
    // This tests whether the optional holds something, not what it holds; a stored false would
    // make the check fail.
    EXPECT_FALSE(item.summaries->at(0).adultProduct);
    // The parentheses matter, because [] binds tighter than *. From there on the path goes by hand
    // through QJsonValue, as attributes have no model of their own.
    EXPECT_EQ((*item.attributes)["total_hdmi_ports"].toArray()[0].toObject()["value"].toInt(), 4);

    // Written back and read again: the same model, numbers exact.
    auto again = ItemSearchResults::fromJson(reply->toJsonText(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    // The models declare no operator==, so their JSON objects are compared. Both sides come from
    // the same type, which leaves undeclared keys of the sample out of the comparison.
    EXPECT_EQ(again->toJson(), reply->toJson());
    // Checked on a value with many decimals, as a writer that shortened numbers would change it.
    EXPECT_DOUBLE_EQ(*again->items[0].dimensions->at(0).package->height->value, 10.49999998929);

    auto page = SearchPage::fromJson(QByteArray(kSearchReply), &error);
    ASSERT_TRUE(page) << error.toStdString();
    EXPECT_EQ(page->items[0]["asin"].toString(), "B07N4M94X4");
    // A section is reachable here by its key alone, without a declared type for it.
    EXPECT_EQ(page->items[0]["summaries"].toArray().size(), 1);

    // A reply without "items" gives no result at all.
    EXPECT_FALSE(SearchPage::fromJson(QByteArray(R"({"numberOfResults":0,"pagination":{}})"), &error));
    // The message names the key and the model. No place is added, since the key is missing from
    // the outermost object; the nested failure below does carry one.
    EXPECT_EQ(error, R"(Required key "items" is missing in SearchPage)");
    // An image without its required width fails the whole reply, naming where.
    QByteArray broken(kSearchReply);
    // Only the second picture matches: the first is 1707 by 2560, the second 2560 by 2560. The
    // pattern depends on the exact spacing of the sample; if the two drift apart, nothing is
    // replaced and the read succeeds, which fails the next check.
    broken.replace(R"("height": 2560, "width": 2560)", R"("height": 2560)");
    EXPECT_FALSE(ItemSearchResults::fromJson(broken, &error));
    // Indexes in the place count from 0, and the path runs from the root down to the object that
    // lacks the key. The text of the earlier failure must be gone, since the same error string is
    // used again.
    EXPECT_EQ(error, R"(Required key "width" is missing in ItemImage (at items[0].images[0].images[1]))");
}

// --- inbound/fba/2024-03-20 listPackingOptions -----------------------------

const char* kPackingOptions = R"({
 "packingOptions": [{
   "packingOptionId": "po1234abcd-1234-abcd-5678-1234abcd5678",
   "packingGroups": ["pg1234abcd-1234-abcd-5678-1234abcd5678"],
   "fees": [{"value": {"code": "USD", "amount": 1}, "type": "FEE", "target": "Placement Services", "description": "description"}],
   "discounts": [{"value": {"code": "USD", "amount": 0.35}, "type": "DISCOUNT", "target": "Placement Services", "description": "description"}],
   "expiration": "2024-01-01T00:00:00.000Z",
   "status": "OFFERED",
   "supportedShippingConfigurations": [{"shippingSolution": "AMAZON_PARTNERED_CARRIER", "shippingMode": "GROUND_SMALL_PARCEL"}]
 }],
 "pagination": {"nextToken": "nextPaginationToken"}
})";

// The amount is a double, and the sample gives it both as a whole number (1) and as a fraction
// (0.35), so reading has to accept either form for the one member.
struct Currency : JsonModel<Currency> {
    double amount = 0;
    QString code;
    static auto fields() { return std::tuple{req("amount", &Currency::amount), req("code", &Currency::code)}; }
};
// Fees and discounts share this type. They differ in the list they stand in and in the text of
// type, which is a plain string and is not held to a set of values.
struct Incentive : JsonModel<Incentive> {
    QString description, target, type;
    Currency value;
    static auto fields() {
        return std::tuple{req("description", &Incentive::description), req("target", &Incentive::target),
                          req("type", &Incentive::type), req("value", &Incentive::value)};
    }
};
struct ShippingConfiguration : JsonModel<ShippingConfiguration> {
    std::optional<QString> shippingMode, shippingSolution;
    static auto fields() {
        return std::tuple{opt("shippingMode", &ShippingConfiguration::shippingMode),
                          opt("shippingSolution", &ShippingConfiguration::shippingSolution)};
    }
};
struct PackingOption : JsonModel<PackingOption> {
    QList<Incentive> discounts, fees;
    // The time stays the text that was sent, so no date format is checked here and the
    // milliseconds and the Z are kept as written.
    std::optional<QString> expiration;
    QStringList packingGroups;
    QString packingOptionId, status;
    QList<ShippingConfiguration> supportedShippingConfigurations;
    // The order here differs from that of the sample, which starts with "packingOptionId"; members
    // are matched by key, not by position.
    static auto fields() {
        return std::tuple{req("discounts", &PackingOption::discounts),
                          req("fees", &PackingOption::fees),
                          opt("expiration", &PackingOption::expiration),
                          req("packingGroups", &PackingOption::packingGroups),
                          req("packingOptionId", &PackingOption::packingOptionId),
                          req("status", &PackingOption::status),
                          req("supportedShippingConfigurations", &PackingOption::supportedShippingConfigurations)};
    }
};
struct ListPackingOptionsResponse : JsonModel<ListPackingOptionsResponse> {
    QList<PackingOption> packingOptions;
    std::optional<Pagination> pagination;
    static auto fields() {
        return std::tuple{req("packingOptions", &ListPackingOptionsResponse::packingOptions),
                          opt("pagination", &ListPackingOptionsResponse::pagination)};
    }
};

// After checking single values, this test looks at the written text itself, since the form of the
// numbers matters as well as their value.
TEST(JsonRealShapes, InboundPackingOptionsReply) {
    QString error;
    auto reply = ListPackingOptionsResponse::fromJson(QByteArray(kPackingOptions), &error);
    ASSERT_TRUE(reply) << error.toStdString();
    ASSERT_EQ(reply->packingOptions.size(), 1);
    const PackingOption& option = reply->packingOptions[0];
    EXPECT_EQ(option.packingGroups, QStringList{"pg1234abcd-1234-abcd-5678-1234abcd5678"});
    EXPECT_EQ(option.fees[0].value.amount, 1.0);
    // Exact equality is right here: the literal and the JSON text both name 0.35 and must round to
    // the same nearest double.
    EXPECT_EQ(option.discounts[0].value.amount, 0.35);
    EXPECT_EQ(option.supportedShippingConfigurations[0].shippingMode, "GROUND_SMALL_PARCEL");
    EXPECT_EQ(reply->pagination->nextToken, "nextPaginationToken");

    const QByteArray text = reply->toJsonText();
    // Writing must give the short form, not the long expansion of the nearest double. The pattern
    // has no space after the colon, so compact output is expected too.
    EXPECT_TRUE(text.contains(R"("amount":0.35)")) << text.toStdString();
    // The comma marks the end of the number: without it, 10 or 1.5 would match as well. With it, a
    // whole double must come out as 1 and not as 1.0.
    EXPECT_TRUE(text.contains(R"("amount":1,)")) << text.toStdString();
    auto again = ListPackingOptionsResponse::fromJson(text, &error);
    ASSERT_TRUE(again) << error.toStdString();
    // The comparison is by bytes, so the order of keys and the form of numbers have to be stable:
    // writing, reading and writing again may change nothing.
    EXPECT_EQ(again->toJsonText(), text);
}

// --- definitions/2020-09-01 getDefinitionsProductType: a map of models -----

const char* kProductType = R"({
 "metaSchema": {"link": {"resource": "https://meta-schema-url", "verb": "GET"}, "checksum": "c7af9479ca7261645cea9db56c5f720d"},
 "schema": {"link": {"resource": "https://schema-url", "verb": "GET"}, "checksum": "c7af9479ca7261645cea9db56c5f720d"},
 "requirements": "LISTING",
 "requirementsEnforced": "ENFORCED",
 "propertyGroups": {
  "product_identity": {"title": "Product Identity", "description": "Information to uniquely identify your product",
                       "propertyNames": ["item_name", "brand", "external_product_id"]},
  "offer": {"title": "Offer", "propertyNames": ["purchasable_offer"]}
 },
 "locale": "en_US",
 "marketplaceIds": ["ATVPDKIKX0DER"],
 "productType": "LUGGAGE",
 "displayName": "Luggage",
 "productTypeVersion": {"version": "UHqSqmb4FNUk=", "latest": true, "releaseCandidate": false}
})";

struct SchemaLink : JsonModel<SchemaLink> {
    // A std::map takes whatever keys the object has. ProductTypeDefinition uses a QMap for its
    // groups, so this test covers both kinds of map.
    std::map<QString, QString> link;  // resource, verb
    QString checksum;
    static auto fields() { return std::tuple{req("link", &SchemaLink::link), req("checksum", &SchemaLink::checksum)}; }
};
struct PropertyGroup : JsonModel<PropertyGroup> {
    // The group "offer" in the sample has no description, so an optional is needed for the read to
    // succeed.
    std::optional<QString> title, description;
    std::optional<QStringList> propertyNames;
    static auto fields() {
        return std::tuple{opt("title", &PropertyGroup::title), opt("description", &PropertyGroup::description),
                          opt("propertyNames", &PropertyGroup::propertyNames)};
    }
};
struct ProductTypeVersion : JsonModel<ProductTypeVersion> {
    QString version;
    bool latest = false;
    std::optional<bool> releaseCandidate;
    static auto fields() {
        return std::tuple{req("version", &ProductTypeVersion::version), req("latest", &ProductTypeVersion::latest),
                          opt("releaseCandidate", &ProductTypeVersion::releaseCandidate)};
    }
};
struct ProductTypeDefinition : JsonModel<ProductTypeDefinition> {
    // Same type as schema, but allowed to be missing.
    std::optional<SchemaLink> metaSchema;
    SchemaLink schema;
    QString requirements, requirementsEnforced, locale, productType, displayName;
    QMap<QString, PropertyGroup> propertyGroups;
    QStringList marketplaceIds;
    ProductTypeVersion productTypeVersion;
    static auto fields() {
        using P = ProductTypeDefinition;
        // Each top-level key of the sample needs its entry here, because the test compares the
        // written object with the whole sample; a key left out would be missing from the result.
        return std::tuple{
            opt("metaSchema", &P::metaSchema),         req("schema", &P::schema),
            req("requirements", &P::requirements),     req("requirementsEnforced", &P::requirementsEnforced),
            req("propertyGroups", &P::propertyGroups), req("locale", &P::locale),
            req("marketplaceIds", &P::marketplaceIds), req("productType", &P::productType),
            req("displayName", &P::displayName),       req("productTypeVersion", &P::productTypeVersion)};
    }
};

TEST(JsonRealShapes, ProductTypeDefinitionWithMaps) {
    QString error;
    auto def = ProductTypeDefinition::fromJson(QByteArray(kProductType), &error);
    ASSERT_TRUE(def) << error.toStdString();
    // at() throws on a missing key, where [] on a std::map would quietly insert an empty entry.
    EXPECT_EQ(def->schema.link.at("resource"), "https://schema-url");
    EXPECT_EQ(def->propertyGroups.size(), 2);
    // On a QMap that is not const, [] inserts a default group when the key is absent. A mistyped
    // key here would leave propertyNames empty just before it is dereferenced, and would add a
    // group to the object written below.
    EXPECT_EQ(def->propertyGroups["product_identity"].propertyNames->size(), 3);
    EXPECT_FALSE(def->propertyGroups["offer"].description);
    EXPECT_TRUE(def->productTypeVersion.latest);
    // An empty optional is not equal to false, so this demands that the key was read and was
    // false. The EXPECT_FALSE on description above asks for the opposite, that nothing was read.
    EXPECT_EQ(def->productTypeVersion.releaseCandidate, false);

    // For the two objects to be equal, an empty optional must be left out and not written as null:
    // "offer" has to come back without any "description". The order of keys plays no part in
    // comparing QJsonObjects.
    const QJsonObject written = def->toJson();
    EXPECT_EQ(written, QJsonDocument::fromJson(kProductType).object());  // nothing lost, nothing added

    QByteArray broken(kProductType);
    // Puts a plain text where a list belongs. The pattern names purchasable_offer, so only the
    // group "offer" is changed.
    broken.replace(R"("propertyNames": ["purchasable_offer"])", R"("propertyNames": "purchasable_offer")");
    EXPECT_FALSE(ProductTypeDefinition::fromJson(broken, &error));
    // An optional key may be absent, but if it is there it must be of the right kind. A step
    // through a map appears in the place as its quoted key, where a list shows an index.
    EXPECT_EQ(error, R"(Key "propertyNames" in PropertyGroup is not an array (at propertyGroups["offer"]))");
}

}  // namespace
