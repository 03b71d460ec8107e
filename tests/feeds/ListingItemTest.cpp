// A found listing: how a reply maps and what the program derives from it.
#include "feeds/ListingItem.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One listing inside a reply, read as the client reads a page.
std::optional<ListingItem> listing(const QByteArray& itemJson, QString* error = nullptr) {
    // The item is wrapped in a full page because the parser rejects a reply that lacks
    // numberOfResults or items. With the default null error, a failed parse shows only as an empty
    // return value.
    const auto page = SearchListingsItemsResults::fromJson("{\"numberOfResults\": 1, \"items\": [" + itemJson + "]}",
                                                           error);
    // A rejected page becomes an empty optional, so callers assert on the result and print the
    // error text before they read any field.
    if (!page) return std::nullopt;
    // The check has to be EXPECT, since the ASSERT macros return without a value and compile only
    // in functions returning void.
    EXPECT_EQ(page->items.size(), 1);
    // On an empty list value(0) gives a default item instead of reading out of range, so a wrong
    // count is reported as a failed check and not a crash.
    return page->items.value(0);
}

// A null argument leaves its key out, while "" writes the key with an empty string, and the tests
// below rely on that difference. Values are inserted unescaped, so they must not contain quotes or
// backslashes.
QByteArray summary(const char* conditionType, const char* fnSku = nullptr) {
    QByteArray s = "{\"marketplaceId\": \"ATVPDKIKX0DER\", \"asin\": \"B0SBX00001\"";
    if (conditionType) s += ", \"conditionType\": \"" + QByteArray(conditionType) + "\"";
    if (fnSku) s += ", \"fnSku\": \"" + QByteArray(fnSku) + "\"";
    return s + "}";
}

}  // namespace

TEST(ListingItem, AWholeListingMaps) {
    QString error;
    const auto item = listing(R"({
        "sku": "SBX-BIRDS-UG",
        "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "asin": "0306406152", "productType": "ABIS_BOOK",
                       "conditionType": "used_good", "status": ["BUYABLE", "DISCOVERABLE"], "fnSku": "X00SBXB009",
                       "itemName": "Warehouse Birds: A Field Guide", "createdDate": "2025-11-05T16:45:09Z",
                       "lastUpdatedDate": "2025-11-05T16:45:09Z",
                       "mainImage": {"link": "https://images.sandbox.invalid/I/main.jpg", "height": 1500, "width": 1000}},
                      {"marketplaceId": "A2EUQ1WTGCTBG2", "asin": "OTHER00001"}],
        "attributes": {"condition_note": [{"value": "Name inside the cover.", "marketplace_id": "ATVPDKIKX0DER"}],
                       "item_weight": [{"value": 1.2, "unit": "pounds", "marketplace_id": "ATVPDKIKX0DER"},
                                       {"value": 2, "unit": "kilograms"}],
                       "condition_type": [{"value": "used_good"}]},
        "issues": [{"code": "18027", "message": "Image too small", "severity": "WARNING", "categories": ["INVALID_IMAGE"],
                    "attributeNames": ["main_product_image_locator"]}],
        "fulfillmentAvailability": [{"fulfillmentChannelCode": "DEFAULT", "quantity": 3}],
        "offers": [{"marketplaceId": "ATVPDKIKX0DER", "offerType": "B2C"}]})",
                              &error);
    ASSERT_TRUE(item) << error.toStdString();
    EXPECT_EQ(item->sku, "SBX-BIRDS-UG");
    // Both marketplaces are kept in the list, but the derived values checked below come from the
    // first summary: asin() gives 0306406152, not OTHER00001.
    EXPECT_EQ(item->summaries->size(), 2);
    const auto first = item->firstSummary();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->productType, "ABIS_BOOK");
    EXPECT_EQ(first->status, (QStringList{"BUYABLE", "DISCOVERABLE"}));
    EXPECT_EQ(first->itemName, "Warehouse Birds: A Field Guide");
    EXPECT_EQ(first->createdDate, "2025-11-05T16:45:09Z");
    ASSERT_TRUE(first->mainImage);
    EXPECT_EQ(first->mainImage->link, "https://images.sandbox.invalid/I/main.jpg");
    // The image carries no variant key, and isNull() is stricter than isEmpty(): an absent key
    // must leave the string null.
    EXPECT_TRUE(first->mainImage->variant.isNull());
    EXPECT_EQ(item->asin(), "0306406152");
    EXPECT_EQ(item->fnsku(), "X00SBXB009");
    EXPECT_EQ(item->conditionType(), "UsedGood");
    EXPECT_EQ(item->conditionNote(), "Name inside the cover.");
    ASSERT_TRUE(item->attributes);
    // Two weights are listed, 1.2 pounds and 2 kilograms; the first entry is taken as it stands,
    // with no conversion of units.
    const auto weight = item->attributes->first_item_weight();
    ASSERT_TRUE(weight);
    // 1.2 has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ(weight->value, 1.2f);
    EXPECT_EQ(weight->unit, "pounds");
    EXPECT_EQ(item->quantity(), 3);
    EXPECT_TRUE(item->isFBA());  // a merchant channel, but the listing has an FNSKU
    // The single issue is a WARNING, which doesn't count as an error.
    EXPECT_EQ(item->errorCount(), 0);
}

TEST(ListingItem, ConditionNames) {
    // Each pair is a conditionType code and the name derived from it. "New" is also the fallback:
    // an empty string, an unlisted code such as club_club or a different letter case all end there
    // instead of failing.
    const std::pair<const char*, const char*> cases[] = {
        {"new_new", "New"},
        {"new_open_box", "New"},
        {"new_oem", "New"},
        {"club_club", "New"},
        {"", "New"},
        {"USED_GOOD", "New"},  // the comparison is exact
        {"refurbished_refurbished", "Refurbished"},
        {"used_like_new", "UsedLikeNew"},
        {"used_very_good", "UsedVeryGood"},
        {"used_good", "UsedGood"},
        {"used_acceptable", "UsedAcceptable"},
        {"collectible_like_new", "CollectibleLikeNew"},
        {"collectible_very_good", "CollectibleVeryGood"},
        {"collectible_good", "CollectibleGood"},
        {"collectible_acceptable", "CollectibleAcceptable"},
    };
    for (const auto& [code, name] : cases) {
        const auto item = listing("{\"sku\": \"S\", \"summaries\": [" + summary(code) + "]}");
        ASSERT_TRUE(item) << code;
        EXPECT_EQ(item->conditionType(), QString::fromLatin1(name)) << code;
    }
    // Here the key is missing altogether, unlike the empty string in the table, and the result is
    // the same fallback.
    const auto noCondition = listing("{\"sku\": \"S\", \"summaries\": [" + summary(nullptr) + "]}");
    EXPECT_EQ(noCondition->conditionType(), "New");
}

TEST(ListingItem, AListingWithoutSummaries) {
    // A missing summaries key and an empty list must look alike to the accessors, which fall back
    // to empty strings, "New", 0 and false.
    for (const char* json : {R"({"sku": "S"})", R"({"sku": "S", "summaries": []})"}) {
        const auto item = listing(json);
        ASSERT_TRUE(item) << json;
        EXPECT_FALSE(item->firstSummary());
        EXPECT_TRUE(item->asin().isEmpty());
        EXPECT_TRUE(item->fnsku().isEmpty());
        EXPECT_EQ(item->conditionType(), "New");
        EXPECT_TRUE(item->conditionNote().isEmpty());
        EXPECT_EQ(item->quantity(), 0);
        EXPECT_FALSE(item->isFBA());
    }
    // An empty FNSKU is no FNSKU.
    const auto empty = listing("{\"sku\": \"S\", \"summaries\": [" + summary("new_new", "") + "], "
                               "\"fulfillmentAvailability\": [{\"fulfillmentChannelCode\": \"DEFAULT\"}]}");
    // The DEFAULT channel is present on purpose: with a filled FNSKU this listing would count as
    // FBA, so the next result depends on the empty string being treated as none.
    EXPECT_TRUE(empty->fnsku().isEmpty());
    EXPECT_FALSE(empty->isFBA());
}

TEST(ListingItem, FulfilledByAmazonAndStock) {
    struct Case {
        const char* name;
        QByteArray availability;  // "" for none
        const char* fnSku;
        bool fba;
        qint64 quantity;
    };
    // isFBA() needs a first availability entry. Given one, either an Amazon channel code or a
    // DEFAULT channel together with an FNSKU makes it true. Without an entry the answer is false
    // and the quantity 0, even if the summary has an FNSKU.
    const Case cases[] = {
        {"no availability (a search without stock), with an FNSKU", "", "X00FNSKU01", false, 0},
        {"an Amazon channel", R"([{"fulfillmentChannelCode": "AMAZON_NA", "quantity": 7}])", nullptr, true, 7},
        {"an Amazon channel is matched exactly", R"([{"fulfillmentChannelCode": "amazon_na", "quantity": 1}])", nullptr,
         false, 1},
        {"the merchant channel with an FNSKU", R"([{"fulfillmentChannelCode": "DEFAULT", "quantity": 2}])",
         "X00FNSKU01", true, 2},
        {"the merchant channel without FNSKU", R"([{"fulfillmentChannelCode": "DEFAULT", "quantity": 2}])", nullptr,
         false, 2},
        {"only the first entry counts",
         R"([{"fulfillmentChannelCode": "DEFAULT", "quantity": 4}, {"fulfillmentChannelCode": "AMAZON_EU", "quantity": 9}])",
         nullptr, false, 4},
        {"no channel code and no quantity", R"([{}])", nullptr, false, 0},
        {"an empty list", "[]", "X00FNSKU01", false, 0},
        {"a fractional quantity is cut to its whole part", R"([{"fulfillmentChannelCode": "DEFAULT", "quantity": 2.9}])",
         nullptr, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray json = "{\"sku\": \"S\", \"summaries\": [" + summary("new_new", c.fnSku) + "]";
        // "[]" is not an empty byte array, so that case does write the key with an empty list,
        // while "" leaves the key out. The object is still open here and gets its closing brace on
        // the next line.
        if (!c.availability.isEmpty()) json += ", \"fulfillmentAvailability\": " + c.availability;
        const auto item = listing(json + "}");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isFBA(), c.fba);
        EXPECT_EQ(item->quantity(), c.quantity);
    }
}

TEST(ListingItem, ErrorCountLeavesOutPriceErrorsAndOtherSeverities) {
    const auto item = listing(R"({"sku": "S", "issues": [
        {"code": "1", "message": "a", "severity": "ERROR", "categories": ["MISSING_ATTRIBUTE"]},
        {"code": "2", "message": "b", "severity": "ERROR", "categories": ["INVALID_ATTRIBUTE", "INVALID_PRICE"]},
        {"code": "3", "message": "c", "severity": "WARNING", "categories": []},
        {"code": "4", "message": "d", "severity": "Error", "categories": []},
        {"code": "5", "message": "e", "severity": "INFO", "categories": ["INVALID_PRICE"]}]})");
    ASSERT_TRUE(item);
    // Issues 3 and 5 fall out by severity and issue 2 by INVALID_PRICE, although that is only its
    // second category. That leaves issues 1 and 4, so the severity "Error" counts like "ERROR",
    // unlike the exact matching of condition and channel codes.
    EXPECT_EQ(item->errorCount(), 2);
    // A listing without the issues key counts 0, the same as one with an empty list.
    EXPECT_EQ(listing(R"({"sku": "S"})")->errorCount(), 0);
    EXPECT_EQ(listing(R"({"sku": "S", "issues": []})")->errorCount(), 0);
}

TEST(ListingItem, EachAttributeIsReadOnItsOwnAndTheListingStillMaps) {
    // An empty note stands for no note. QString treats null and empty strings as equal, so the
    // comparison below holds for either.
    const struct {
        const char* attributes;
        bool weighed;
        const char* note;
    } cases[] = {
        {R"({"item_weight": [{"value": 1.2, "unit": "pounds"}]})", true, ""},                  // no condition note
        {R"({"condition_note": [{"value": "Scuffed"}]})", false, "Scuffed"},                   // no weight
        {R"({})", false, ""},                                                                  // neither
        {R"({"item_weight": "heavy", "condition_note": [{"value": "Scuffed"}]})", false, "Scuffed"},  // weight of the wrong shape
        {R"({"item_weight": [{"value": 2, "unit": "pounds"}], "condition_note": [{"value": 5}]})", true, ""},  // note of the wrong shape
        {R"({"item_weight": "heavy", "condition_note": "worn"})", false, ""},                  // both of the wrong shape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        QString error;
        const auto item =
            listing("{\"sku\": \"S\", \"summaries\": [" + summary("used_good", "X00FNSKU01") +
                        "], \"attributes\": " + c.attributes + ", \"issues\": []}",
                    &error);
        ASSERT_TRUE(item) << error.toStdString();
        // The attributes object stays present even when both values inside it have the wrong
        // shape; only the value that can't be read goes missing.
        ASSERT_TRUE(item->attributes);
        EXPECT_EQ(item->attributes->first_item_weight().has_value(), c.weighed);
        EXPECT_EQ(item->conditionNote(), QString::fromUtf8(c.note));
        EXPECT_EQ(item->sku, "S");
        EXPECT_EQ(item->conditionType(), "UsedGood");
        EXPECT_EQ(item->fnsku(), "X00FNSKU01");
        // This tests that the optional is set, not that it has content: the empty issues list in
        // the reply still counts as present.
        EXPECT_TRUE(item->issues);
    }

    // Both keys present: the attributes map, empty lists included.
    const auto empty = listing(R"({"sku": "S", "attributes": {"item_weight": [], "condition_note": []}})");
    ASSERT_TRUE(empty && empty->attributes);
    EXPECT_FALSE(empty->attributes->first_item_weight());
    EXPECT_TRUE(empty->conditionNote().isEmpty());
    // A note entry without a value reads as no note.
    const auto noValue = listing(R"({"sku": "S", "attributes": {"item_weight": [{"unit": "pounds"}], "condition_note": [{"marketplace_id": "X"}]}})");
    ASSERT_TRUE(noValue && noValue->attributes);
    EXPECT_TRUE(noValue->conditionNote().isEmpty());
    // An entry without a value still yields a weight, with value 0, whereas the empty list above
    // yields no weight at all. Code that uses the weight has to handle both.
    EXPECT_FLOAT_EQ(noValue->attributes->first_item_weight()->value, 0.0f);
}

TEST(ListingItem, WhatFailsTheWholeReply) {
    // One malformed item rejects the whole page, not just that item. In the third body an issue
    // lacks categories, which may be empty but not absent. Others have a wrong type: a numeric
    // sku, a status that is not a list, a quantity sent as the string "3". Only the values inside
    // attributes are read more leniently.
    const char* cases[] = {
        R"({"items": []})",                                   // no numberOfResults
        R"({"numberOfResults": 0})",                          // no items
        R"({"numberOfResults": 1, "items": [{"sku": "S", "issues": [{"code": "1", "message": "m", "severity": "ERROR"}]}]})",
        R"({"numberOfResults": 1, "items": [{"sku": 7}]})",
        R"({"numberOfResults": 1, "items": [{"sku": "S", "attributes": "none"}]})",  // attributes not an object
        R"({"numberOfResults": 1, "items": [{"sku": "S", "summaries": [{"status": "BUYABLE"}]}]})",
        R"({"numberOfResults": 1, "items": [{"sku": "S", "fulfillmentAvailability": [{"quantity": "3"}]}]})",
        R"({"numberOfResults": 1, "items": ["S"]})",
        R"(<html>Service Unavailable</html>)",
    };
    for (const char* body : cases) {
        QString error;
        EXPECT_FALSE(SearchListingsItemsResults::fromJson(QByteArray(body), &error)) << body;
        // A rejected reply must also explain itself, since the empty return value doesn't say what
        // went wrong.
        EXPECT_FALSE(error.isEmpty()) << body;
    }
}

TEST(ListingItem, PagingOfAReply) {
    const auto last = SearchListingsItemsResults::fromJson(R"({"numberOfResults": 0, "items": []})");
    ASSERT_TRUE(last);
    // An empty token means there is no further page. It results both from a reply without
    // pagination, as here, and from one that carries only a previousToken.
    EXPECT_TRUE(last->nextToken().isEmpty());
    EXPECT_FALSE(last->hasError());
    const auto more = SearchListingsItemsResults::fromJson(
        R"({"numberOfResults": 45, "items": [], "pagination": {"nextToken": "abc+/=", "previousToken": "x"}})");
    ASSERT_TRUE(more);
    // The total is taken as sent and not checked against the items in this page: 45 results with
    // an empty list still parse.
    EXPECT_EQ(more->numberOfResults, 45);
    // The token comes back unchanged, with +, / and = not percent-encoded.
    EXPECT_EQ(more->nextToken(), "abc+/=");
    const auto onlyPrevious =
        SearchListingsItemsResults::fromJson(R"({"numberOfResults": 45, "items": [], "pagination": {"previousToken": "x"}})");
    EXPECT_TRUE(onlyPrevious->nextToken().isEmpty());
}
