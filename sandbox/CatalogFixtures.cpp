// The catalog the sandbox starts with: a book, a television with item and
// package sizes, and a toy whose sizes are missing. Every per-marketplace part
// is answered for the marketplace asked for.
#include "SandboxState.h"

namespace {

const char* kFixtures = R"json([
{
  "asin": "0306406152",
  "attributes": {
    "binding": [{"value": "paperback", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}],
    "item_type_name": [{"value": "Book", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}],
    "author": [{"value": "Ada Quill", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}]
  },
  "dimensions": [{"marketplaceId": "ATVPDKIKX0DER",
    "item": {"height": {"unit": "inches", "value": 9.0}, "length": {"unit": "inches", "value": 0.8},
             "width": {"unit": "inches", "value": 6.0}, "weight": {"unit": "pounds", "value": 1.1}},
    "package": {"height": {"unit": "inches", "value": 9.3}, "length": {"unit": "inches", "value": 1.0},
                "width": {"unit": "inches", "value": 6.2}, "weight": {"unit": "pounds", "value": 1.2}}}],
  "identifiers": [{"marketplaceId": "ATVPDKIKX0DER", "identifiers": [
    {"identifier": "9780306406157", "identifierType": "EAN"},
    {"identifier": "9780306406157", "identifierType": "ISBN"},
    {"identifier": "0306406152", "identifierType": "ISBN"}]}],
  "images": [{"marketplaceId": "ATVPDKIKX0DER", "images": [
    {"variant": "MAIN", "link": "https://images.sandbox.invalid/I/0306406152-main.jpg", "height": 1500, "width": 1000},
    {"variant": "PT01", "link": "https://images.sandbox.invalid/I/0306406152-back.jpg", "height": 1500, "width": 1000}]}],
  "productTypes": [{"marketplaceId": "ATVPDKIKX0DER", "productType": "ABIS_BOOK"}],
  "relationships": [{"marketplaceId": "ATVPDKIKX0DER", "relationships": []}],
  "salesRanks": [{"marketplaceId": "ATVPDKIKX0DER",
    "classificationRanks": [{"classificationId": "4736", "title": "Field Guides", "rank": 37}],
    "displayGroupRanks": [{"websiteDisplayGroup": "book_display_on_website", "title": "Books", "rank": 1200}]}],
  "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "brand": "Quill House",
    "browseClassification": {"displayName": "Field Guides", "classificationId": "4736"},
    "itemClassification": "BASE_PRODUCT", "itemName": "Warehouse Birds: A Field Guide",
    "manufacturer": "Quill House Press", "packageQuantity": 1,
    "websiteDisplayGroup": "book_display_on_website", "websiteDisplayGroupName": "Books"}]
},
{
  "asin": "B0SBX00001",
  "attributes": {
    "item_type_name": [{"value": "Television", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}],
    "total_hdmi_ports": [{"value": 3, "marketplace_id": "ATVPDKIKX0DER"}]
  },
  "dimensions": [{"marketplaceId": "ATVPDKIKX0DER",
    "item": {"height": {"unit": "inches", "value": 17.1}, "length": {"unit": "inches", "value": 3.1},
             "width": {"unit": "inches", "value": 28.9}, "weight": {"unit": "pounds", "value": 8.6}},
    "package": {"height": {"unit": "inches", "value": 20.5}, "length": {"unit": "inches", "value": 5.4},
                "width": {"unit": "inches", "value": 32.2}, "weight": {"unit": "kilograms", "value": 5.35}}}],
  "identifiers": [{"marketplaceId": "ATVPDKIKX0DER", "identifiers": [
    {"identifier": "0012345678905", "identifierType": "EAN"},
    {"identifier": "00012345678905", "identifierType": "GTIN"},
    {"identifier": "012345678905", "identifierType": "UPC"}]}],
  "images": [{"marketplaceId": "ATVPDKIKX0DER", "images": [
    {"variant": "PT01", "link": "https://images.sandbox.invalid/I/B0SBX00001-side.jpg", "height": 1000, "width": 1000},
    {"variant": "MAIN", "link": "https://images.sandbox.invalid/I/B0SBX00001-main.jpg", "height": 1707, "width": 2560}]}],
  "productTypes": [{"marketplaceId": "ATVPDKIKX0DER", "productType": "TELEVISION"}],
  "relationships": [{"marketplaceId": "ATVPDKIKX0DER", "relationships": [
    {"type": "VARIATION", "parentAsins": ["B0SBX0000P"],
     "variationTheme": {"attributes": ["size"], "theme": "SIZE_NAME"}}]}],
  "salesRanks": [{"marketplaceId": "ATVPDKIKX0DER",
    "classificationRanks": [{"classificationId": "6459737011", "title": "LED & LCD TVs", "rank": 113}],
    "displayGroupRanks": [{"websiteDisplayGroup": "ce_display_on_website", "title": "Electronics", "rank": 72855}]}],
  "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "brand": "Sandtronic",
    "browseClassification": {"displayName": "LED & LCD TVs", "classificationId": "6459737011"},
    "color": "Black", "itemClassification": "VARIATION_PARENT",
    "itemName": "Sandtronic 32-Inch HD Smart Television", "manufacturer": "Sandtronic",
    "modelNumber": "ST-32HD", "packageQuantity": 1, "partNumber": "ST-32HD", "size": "32-Inch",
    "websiteDisplayGroup": "ce_display_on_website", "websiteDisplayGroupName": "Electronics"}]
},
{
  "asin": "B0SBX00002",
  "attributes": {
    "item_type_name": [{"value": "Stacking Blocks", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}]
  },
  "identifiers": [{"marketplaceId": "ATVPDKIKX0DER", "identifiers": [
    {"identifier": "4006381333931", "identifierType": "EAN"}]}],
  "images": [{"marketplaceId": "ATVPDKIKX0DER", "images": [
    {"variant": "MAIN", "link": "https://images.sandbox.invalid/I/B0SBX00002-main.jpg", "height": 1200, "width": 1200}]}],
  "productTypes": [{"marketplaceId": "ATVPDKIKX0DER", "productType": "TOY_BUILDING_BLOCK"}],
  "salesRanks": [{"marketplaceId": "ATVPDKIKX0DER",
    "displayGroupRanks": [{"websiteDisplayGroup": "toy_display_on_website", "title": "Toys & Games", "rank": 4321}]}],
  "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "brand": "Toyful",
    "browseClassification": {"displayName": "Stacking Blocks", "classificationId": "166099011"},
    "itemClassification": "BASE_PRODUCT", "itemName": "Toyful Wooden Stacking Blocks, 40 Pieces",
    "manufacturer": "Toyful", "packageQuantity": 1,
    "websiteDisplayGroup": "toy_display_on_website", "websiteDisplayGroupName": "Toys & Games"}]
}
])json";

}  // namespace

QList<QJsonObject> Sandbox::State::catalogFixtures() {
    QList<QJsonObject> items;
    for (const QJsonValue& item : QJsonDocument::fromJson(QByteArray(kFixtures)).array()) items.append(item.toObject());
    return items;
}
