// The catalog item read from replies shaped as catalog/2022-04-01 sends them,
// and the looked-up product record made from it.
#include "catalog/Item.h"
#include "catalog/OVProductDetails.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A parse error is reported with a non-fatal EXPECT, so the helper still returns. The object of an
// unparsed document is empty, and the test then runs on as if the reply had no keys. When several
// checks fail together, look first for the parse message.
QJsonObject parse(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// A book with every data set the catalog client asks for.
const char* kBook = R"({
  "asin": "0316769487",
  "attributes": {
    "item_type_name": [{"value": "Paperback Book", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}],
    "binding": [{"value": "paperback", "language_tag": "en_US", "marketplace_id": "ATVPDKIKX0DER"}],
    "item_weight": [{"unit": "pounds", "value": 0.4, "marketplace_id": "ATVPDKIKX0DER"}]
  },
  "dimensions": [{
    "marketplaceId": "ATVPDKIKX0DER",
    "item": {"height": {"unit": "inches", "value": 7.5}, "length": {"unit": "inches", "value": 4.2},
             "weight": {"unit": "pounds", "value": 0.4}, "width": {"unit": "inches", "value": 0.9}},
    "package": {"height": {"unit": "inches", "value": 0.9}, "length": {"unit": "inches", "value": 7.6},
                "weight": {"unit": "ounces", "value": 16}, "width": {"unit": "inches", "value": 4.3}}
  }],
  "identifiers": [{"marketplaceId": "ATVPDKIKX0DER", "identifiers": [
    {"identifierType": "ISBN", "identifier": "0316769487"},
    {"identifierType": "EAN", "identifier": "9780316769488"},
    {"identifierType": "UPC", "identifier": "072742011228"}]}],
  "images": [{"marketplaceId": "ATVPDKIKX0DER", "images": [
    {"variant": "PT01", "link": "https://m.media-amazon.com/images/I/back.jpg", "height": 500, "width": 333},
    {"variant": "MAIN", "link": "https://m.media-amazon.com/images/I/front.jpg", "height": 500, "width": 333},
    {"variant": "MAIN", "link": "https://m.media-amazon.com/images/I/front-2.jpg", "height": 75, "width": 50}]}],
  "productTypes": [{"marketplaceId": "ATVPDKIKX0DER", "productType": "ABIS_BOOK"}],
  "relationships": [{"marketplaceId": "ATVPDKIKX0DER", "relationships": [
    {"type": "VARIATION", "parentAsins": ["B000PARENT"]}, {"type": "PACKAGE_HIERARCHY", "parentAsins": ["B000BUNDLE"]}]}],
  "salesRanks": [{"marketplaceId": "ATVPDKIKX0DER",
    "classificationRanks": [{"classificationId": "10159", "title": "Literary Fiction", "rank": 3}],
    "displayGroupRanks": [{"websiteDisplayGroup": "book_display_on_website", "title": "Books", "rank": 1200},
                          {"websiteDisplayGroup": "kindle_display_on_website", "title": "Kindle", "rank": 5}]}],
  "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "brand": "Back Bay Books", "itemClassification": "BASE_PRODUCT",
    "itemName": "The Catcher in the Rye", "manufacturer": "Little, Brown and Company", "packageQuantity": 1,
    "websiteDisplayGroup": "book_display_on_website"},
    {"marketplaceId": "A2EUQ1WTGCTBG2", "itemName": "Another marketplace's title", "manufacturer": "Other"}]
})";

}  // namespace

// The sample holds decoys around each wanted value: a second marketplace's summary, a lower rank,
// another image ahead of the main one, and item sizes beside package sizes. Changing kBook can
// therefore remove what a check proves even while it still passes.
TEST(CatalogItem, ReadsEveryDerivedValueOfARealisticBook) {
    const Item item = Item::initFromDictionary(parse(kBook));
    EXPECT_EQ(item.asin, "0316769487");
    EXPECT_EQ(item.Name(), "The Catcher in the Rye");  // the first summary entry, whatever its marketplace
    EXPECT_EQ(item.Publisher(), "Little, Brown and Company");
    // The sample's attributes hold a type name, a binding and a weight but nothing about an
    // author, so the expected text is empty.
    EXPECT_EQ(item.Author(), "");
    EXPECT_EQ(item.Binding(), "paperback");
    // The list opens with a PT01 image and holds two MAIN ones, so this address is neither the
    // first image nor the last MAIN one.
    EXPECT_EQ(item.ImageURL(), "https://m.media-amazon.com/images/I/front.jpg");
    // The classification rank 3 and the second display group's rank 5 are both lower than 1200.
    // Taking the best rank, or reading the classification ranks, would fail here.
    EXPECT_EQ(item.SalesRank(), 1200);
    EXPECT_EQ(item.ProductGroup(), "Books");  // the display-group title, not the item type name
    EXPECT_EQ(item.ISBN(), "0316769487");
    EXPECT_EQ(item.EAN(), "9780316769488");
    EXPECT_EQ(item.UPC(), "072742011228");
    EXPECT_EQ(item.ProductType, "ABIS_BOOK");
    ASSERT_TRUE(item.relationships);
    // The two relationships of the one marketplace entry come out as a single element. Its parent
    // list joins both in reply order, although one is a VARIATION and the other a
    // PACKAGE_HIERARCHY.
    ASSERT_EQ(item.relationships->size(), 1);
    EXPECT_EQ(item.relationships->first().parentAsins, (QList<QString>{"B000PARENT", "B000BUNDLE"}));
    ASSERT_TRUE(item.summaries);
    // The quantity is held as a JSON value and converted on use. That is how the next check can
    // tell a key the reply lacks (undefined) from one that is present.
    EXPECT_EQ(item.summaries->packageQuantity.toInt(), 1);
    EXPECT_TRUE(item.summaries->color.isUndefined());

    // Sizes stay in the reply's units; the package wins over the item.
    ASSERT_TRUE(item.Weight());
    // The item weighs 0.4 pounds and the package 16 ounces, so value and unit have to come from
    // the same place; a mix of the two would be badly wrong.
    EXPECT_FLOAT_EQ(item.Weight()->value, 16.0f);
    EXPECT_EQ(item.Weight()->unit, "ounces");
    // Item and package sides differ in every direction (height 7.5 against 0.9, length 4.2 against
    // 7.6, width 0.9 against 4.3), so a swapped side or a wrong source shows up.
    EXPECT_FLOAT_EQ(item.Height()->value, 0.9f);
    EXPECT_FLOAT_EQ(item.Length()->value, 7.6f);
    EXPECT_FLOAT_EQ(item.Width()->value, 4.3f);
    EXPECT_FALSE(item.isMissingDimension());

    EXPECT_TRUE(item.containID("9780316769488"));
    // This number differs from the stored EAN in its last digit alone, so a match on the leading
    // digits is not enough.
    EXPECT_FALSE(item.containID("9780316769489"));
}

// An empty object yields the parts as present but empty, while a null value leaves them unset.
// Callers that test a part for presence depend on this difference.
TEST(CatalogItem, AnEmptyObjectAndAnAbsentObjectDiffer) {
    const Item empty = Item::initFromDictionary(QJsonObject());
    // The ASIN of an empty object is a null string, unlike ProductType below, which is empty but
    // not null.
    EXPECT_TRUE(empty.asin.isNull());
    ASSERT_TRUE(empty.attributes);
    EXPECT_TRUE(empty.attributes->item_type_name.isNull());
    EXPECT_TRUE(empty.attributes->binding.isNull());
    ASSERT_TRUE(empty.relationships);
    EXPECT_TRUE(empty.relationships->isEmpty());
    ASSERT_TRUE(empty.identifiers);
    EXPECT_TRUE(empty.identifiers->isEmpty());
    // QString treats a null string as equal to "", so the comparison on the next line would pass
    // for either. This check is the one that pins the difference from the absent object, whose
    // ProductType is null.
    EXPECT_FALSE(empty.ProductType.isNull());
    EXPECT_EQ(empty.ProductType, "");
    // For these values emptiness is all that is required; a null string and an empty one both
    // pass.
    for (const QString& text : {empty.Name(), empty.ImageURL(), empty.ProductGroup(), empty.Binding(),
                                empty.Publisher(), empty.ISBN(), empty.EAN(), empty.UPC()}) {
        EXPECT_TRUE(text.isEmpty());
    }
    // A missing rank reads as 0, so a caller cannot tell it from a rank of 0 in the reply.
    EXPECT_EQ(empty.SalesRank(), 0);
    EXPECT_FALSE(empty.Weight());
    EXPECT_TRUE(empty.isMissingDimension());
    EXPECT_FALSE(empty.containID("anything"));

    // A default-constructed QJsonValue is JSON null, which stands here for a reply part that is
    // not there at all.
    const Item absent = Item::initFromDictionary(QJsonValue());
    EXPECT_FALSE(absent.attributes);
    EXPECT_FALSE(absent.relationships);
    EXPECT_FALSE(absent.identifiers);
    EXPECT_TRUE(absent.ProductType.isNull());
    EXPECT_TRUE(absent.isMissingDimension());
}

// Both halves look at the variant text: the first shows that letter case matters, the second that
// the word may stand inside a longer text.
TEST(CatalogItem, ImagesMatchMainInCapitalsOnly) {
    const Item lower = Item::initFromDictionary(parse(R"({"images": [{"marketplaceId": "X", "images": [
        {"variant": "main", "link": "https://a/1.jpg"}, {"variant": "PT02", "link": "https://a/2.jpg"}]}]})"));
    ASSERT_TRUE(lower.images);
    // Both images are kept even though neither qualifies as the main one; the choice is made when
    // ImageURL is called, not while reading.
    EXPECT_EQ(lower.images->images.size(), 2);
    EXPECT_EQ(lower.ImageURL(), "");
    // A single image object instead of a list, and "MAIN" anywhere in the variant.
    const Item single = Item::initFromDictionary(
        parse(R"({"images": {"marketplaceId": "X", "images": {"variant": "XMAINX", "link": "https://a/3.jpg"}}})"));
    // Here both levels are bare objects, the marketplace entry and the image inside it, so each
    // level has to accept an object where a list is usual.
    EXPECT_EQ(single.ImageURL(), "https://a/3.jpg");
}

// Rank and group are both taken from the first display-group entry. Once such an entry exists,
// whatever it lacks stays 0 or empty and is not filled from elsewhere.
TEST(CatalogItem, SalesRankAndProductGroupFallBacks) {
    struct Case {
        const char* json;
        qint32 rank;
        const char* group;
    };
    // In the third row the classification rank 7 and its title "Dolls" are ignored: the rank is 0
    // and the group comes from the attributes. That row also gives item_type_name as a bare object
    // instead of a list, which must read the same.
    const Case cases[] = {
        // A rank without "rank" counts 0; without "title" the group is empty,
        // not the item type name.
        {R"({"salesRanks": [{"displayGroupRanks": [{"title": "Toys"}]}],
             "attributes": {"item_type_name": [{"value": "Toy"}]}})",
         0, "Toys"},
        {R"({"salesRanks": [{"displayGroupRanks": [{"rank": 42}]}],
             "attributes": {"item_type_name": [{"value": "Toy"}]}})",
         42, ""},
        // No display-group rank at all (classification ranks only): the item type name.
        {R"({"salesRanks": [{"classificationRanks": [{"title": "Dolls", "rank": 7}]}],
             "attributes": {"item_type_name": {"value": "Toy"}}})",
         0, "Toy"},
        // An empty display-group list ends the step.
        {R"({"salesRanks": [{"displayGroupRanks": []}], "attributes": {"item_type_name": []}})", 0, ""},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the JSON text itself marks a failing row in the test output.
        SCOPED_TRACE(c.json);
        const Item item = Item::initFromDictionary(parse(c.json));
        EXPECT_EQ(item.SalesRank(), c.rank);
        EXPECT_EQ(item.ProductGroup(), QString::fromUtf8(c.group));
    }
}

// The typed getters pick an entry by its identifierType, while containID compares the identifier
// texts whatever their type. It finds 999 filed under "ean" and AbC-1 filed under "SKU".
TEST(CatalogItem, IdentifierTypesAreCaseSensitiveButContainIDIsNot) {
    const Item item = Item::initFromDictionary(parse(R"({"identifiers": [{"marketplaceId": "X", "identifiers": [
        {"identifierType": "EAN", "identifier": "111"}, {"identifierType": "ean", "identifier": "999"},
        {"identifierType": "SKU", "identifier": "AbC-1"}, {"identifierType": "UPC"}]}]})"));
    EXPECT_EQ(item.EAN(), "111");
    EXPECT_EQ(item.UPC(), "");  // the UPC entry has no text
    EXPECT_TRUE(item.containID("999"));
    EXPECT_TRUE(item.containID("abc-1"));
    // The UPC entry has no identifier, so its text is empty too. An empty search must still find
    // nothing, or any item with such a gap would match.
    EXPECT_FALSE(item.containID(""));
}

// Two rules are kept apart here: where a measure is read from, and whether the item counts as
// having no dimensions.
TEST(CatalogItem, PackageBeforeItemAndTheMissingDimensionRule) {
    struct Case {
        const char* name;
        const char* dimensions;
        bool missing;
    };
    // The first row shows that the missing-dimension rule looks past the package. The package
    // there holds no sides, yet the item's 3, 4 and 5 inches are enough. In the third row one side
    // of 5 suffices beside two zeros, and in the fourth a weight of 3 pounds does not help.
    const Case cases[] = {
        {"package weight only, item sizes", R"([{"package": {"weight": {"unit": "pounds", "value": 1.2}},
            "item": {"height": {"unit": "inches", "value": 3}, "width": {"unit": "inches", "value": 4},
                     "length": {"unit": "inches", "value": 5}}}])",
         false},
        {"zero package, no item", R"([{"package": {"height": {"value": 0}, "width": {"value": 0},
            "length": {"value": 0}}}])",
         true},
        {"one positive package side", R"([{"package": {"height": {"value": 0}, "width": {"value": 0},
            "length": {"unit": "inches", "value": 5}}}])",
         false},
        {"weight alone counts for nothing", R"([{"item": {"weight": {"unit": "pounds", "value": 3}}}])", true},
        {"empty list", "[]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's text is pasted in as raw JSON, so it has to be a complete value, brackets
        // included.
        const QByteArray json = QByteArray(R"({"dimensions": )") + c.dimensions + "}";
        const Item item = Item::initFromDictionary(parse(json.constData()));
        EXPECT_EQ(item.isMissingDimension(), c.missing);
    }

    // A package without a weight gives a weight of 0 with no unit, not the item's weight.
    const Item item = Item::initFromDictionary(parse(R"({"dimensions": [{
        "package": {"weight": {"unit": "pounds", "value": 1.2}},
        "item": {"height": {"unit": "inches", "value": 3}, "weight": {"unit": "pounds", "value": 9}}}]})"));
    // The package gives a weight but no height. Weight is its 1.2, not the item's 9, and Height is
    // 0 without a unit, not the item's 3 inches. The choice between package and item is made once
    // for all measures, not separately for each.
    ASSERT_TRUE(item.Weight());
    EXPECT_FLOAT_EQ(item.Weight()->value, 1.2f);
    ASSERT_TRUE(item.Height());
    EXPECT_FLOAT_EQ(item.Height()->value, 0.0f);
    EXPECT_TRUE(item.Height()->unit.isNull());

    const Item emptyList = Item::initFromDictionary(parse(R"({"dimensions": []})"));
    // With an empty list there is nothing to choose from, so the getters return no value at all,
    // in contrast to the present but zero height above.
    EXPECT_FALSE(emptyList.dimension);
    EXPECT_FALSE(emptyList.Weight());
    EXPECT_FALSE(emptyList.Length());
}

// A number may arrive in quotes. Text that holds a number is converted, and anything else counts
// as 0 without making the whole reply unreadable.
TEST(CatalogItem, NumbersWrittenAsTextsAreReadAsNumbers) {
    const Item item = Item::initFromDictionary(parse(R"({
        "dimensions": [{"package": {"weight": {"unit": "ounces", "value": "12.5"}, "height": {"value": "two"},
                                    "width": {"value": true}, "length": {"unit": "inches", "value": " 3 "}}}],
        "salesRanks": [{"displayGroupRanks": [{"title": "Books", "rank": "1200"}]}]})"));
    ASSERT_TRUE(item.Weight());
    EXPECT_FLOAT_EQ(item.Weight()->value, 12.5f);
    EXPECT_FLOAT_EQ(item.Height()->value, 0.0f);  // not a number: 0
    // A JSON true is not taken as 1.
    EXPECT_FLOAT_EQ(item.Width()->value, 0.0f);
    // The blanks around the digits are ignored: " 3 " gives 3.
    EXPECT_FLOAT_EQ(item.Length()->value, 3.0f);
    // Height and width both came out as 0, so the length of 3 alone keeps the item from counting
    // as unmeasured.
    EXPECT_FALSE(item.isMissingDimension());
    EXPECT_EQ(item.SalesRank(), 1200);
}

// The position in the list decides, not the marketplace ID: the second summary is the one for the
// marketplace used elsewhere in these tests, and it is still passed over.
TEST(CatalogItem, OnlyTheFirstMarketplaceEntryOfEachPartIsRead) {
    const Item item = Item::initFromDictionary(parse(R"({
        "summaries": [{"marketplaceId": "A1F83G8C2ARO7P", "itemName": "First"}, {"marketplaceId": "ATVPDKIKX0DER", "itemName": "Second"}],
        "productTypes": [{"marketplaceId": "A", "productType": "TOY"}, {"marketplaceId": "B", "productType": "BOOK"}],
        "relationships": {"marketplaceId": "A", "relationships": {"type": "VARIATION", "parentAsins": "B0PARENT01"}}})"));
    EXPECT_EQ(item.Name(), "First");
    EXPECT_EQ(item.ProductType, "TOY");
    ASSERT_TRUE(item.relationships);
    ASSERT_EQ(item.relationships->size(), 1);
    // A single object at both levels and a plain text for parentAsins must read like lists of one.
    EXPECT_EQ(item.relationships->first().parentAsins, QList<QString>{"B0PARENT01"});
}

// ---------------------------------------------------------------- the looked-up product

TEST(ProductDetails, ConvertsEveryUnitOfTheReplyToPoundsAndInches) {
    struct Case {
        const char* name;
        const char* package;
        const char* item;
        // The expected sizes after conversion, in pounds and inches whatever units the row's reply
        // uses.
        float pounds, height, width, length;
        const char* weightText;
    };
    // Worked values: 16 ounces / 16 = 1 pound; 500 grams x 0.00220462 = 1.10231 pounds; 2
    // kilograms x 2.20462 = 4.40924 pounds; 10 centimetres / 2.54 = 3.93701 inches. The last row
    // mixes units within one item, so each measure is converted by its own unit.
    const Case cases[] = {
        {"pounds and inches", R"({"weight": {"unit": "pounds", "value": 2.5}, "height": {"unit": "inches", "value": 3},
            "width": {"unit": "inches", "value": 4}, "length": {"unit": "inches", "value": 5}})",
         nullptr, 2.5f, 3.0f, 4.0f, 5.0f, "2.50"},
        {"ounces", R"({"weight": {"unit": "ounces", "value": 16}, "height": {"unit": "inches", "value": 1},
            "width": {"unit": "inches", "value": 1}, "length": {"unit": "inches", "value": 1}})",
         nullptr, 1.0f, 1.0f, 1.0f, 1.0f, "1.00"},
        {"grams and centimetres", R"({"weight": {"unit": "grams", "value": 500}, "height": {"unit": "centimeters", "value": 10},
            "width": {"unit": "centimeters", "value": 20}, "length": {"unit": "centimeters", "value": 30}})",
         nullptr, 1.10231f, 3.93701f, 7.87402f, 11.81103f, "1.10"},
        {"kilograms", R"({"weight": {"unit": "kilograms", "value": 2}, "height": {"unit": "inches", "value": 1},
            "width": {"unit": "inches", "value": 1}, "length": {"unit": "inches", "value": 1}})",
         nullptr, 4.40924f, 1.0f, 1.0f, 1.0f, "4.41"},
        {"no package: the item's sizes", nullptr, R"({"weight": {"unit": "kilograms", "value": 1},
            "height": {"unit": "centimeters", "value": 2.54}, "width": {"unit": "inches", "value": 6},
            "length": {"unit": "inches", "value": 9}})",
         2.20462f, 1.0f, 6.0f, 9.0f, "2.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object is left open on purpose: the optional parts are appended next, and the
        // closing brace comes with the text that ends the list and the reply.
        QByteArray entry = R"({"marketplaceId": "ATVPDKIKX0DER")";
        // A null pointer leaves the key out entirely, which is what makes the last row fall back
        // on the item's sizes.
        if (c.package) entry += QByteArray(R"(, "package": )") + c.package;
        if (c.item) entry += QByteArray(R"(, "item": )") + c.item;
        const QByteArray json = R"({"asin": "B00TEST001", "dimensions": [)" + entry + "}]}";
        const OVProductDetails p = OVProductDetails::initWithItem(Item::initFromDictionary(parse(json.constData())));
        // The expected numbers are rounded to five decimals and the fields are compared after
        // float arithmetic, hence a tolerance instead of equality.
        EXPECT_NEAR(p.pkweight, c.pounds, 1e-4);
        EXPECT_NEAR(p.pkheight, c.height, 1e-4);
        EXPECT_NEAR(p.pkwidth, c.width, 1e-4);
        EXPECT_NEAR(p.pklenght, c.length, 1e-4);
        // The text form is the converted weight with two decimals, so 4.40924 becomes "4.41" and
        // not the figure in the reply's unit.
        EXPECT_EQ(p.weight, QString::fromLatin1(c.weightText));
        EXPECT_EQ(p.ASIN, "B00TEST001");
    }
}

TEST(ProductDetails, TheFormattedRankIsDigitsOnlyInEveryLocale) {
    // A default-constructed QLocale is a copy of the current default. The loop changes that
    // default for the whole process, so it is kept here to be put back at the end.
    const QLocale before;
    // A rank every grouping locale would group.
    const QByteArray text = QByteArray(kBook).replace("\"rank\": 1200", "\"rank\": 1234567");
    // The replacement above relies on the exact spelling of the rank in kBook. If the sample
    // changes there, nothing is replaced and the check for 1234567 fails.
    const QJsonObject book = parse(text.constData());
    for (const char* name : {"en_US", "de_DE", "fr_FR", "de_CH", "en_IN", "C"}) {
        SCOPED_TRACE(name);
        // The default has to be set before the product is built, since the rank text is made
        // during that call. Grouped, the number would read 1,234,567 in en_US and 12,34,567 in
        // en_IN.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const OVProductDetails p = OVProductDetails::initWithItem(Item::initFromDictionary(book));
        EXPECT_EQ(p.saleRankInt(), 1234567);
        EXPECT_EQ(p.saleRankformated, "1234567");
        for (const QChar c : p.saleRankformated) EXPECT_TRUE(c.isDigit()) << p.saleRankformated.toStdString();
    }
    // The checks in the loop are EXPECTs, so this line is reached even when one fails. An ASSERT
    // there would return early and leave later tests in a foreign locale.
    QLocale::setDefault(before);
}

// Besides the copied texts, this pins which fields the item does not supply, so that a caller
// knows it has to fill them itself.
TEST(ProductDetails, FillsItsTextsFromTheItemAndLeavesTheRestNew) {
    const OVProductDetails p = OVProductDetails::initWithItem(Item::initFromDictionary(parse(kBook)));
    EXPECT_EQ(p.title, "The Catcher in the Rye");
    EXPECT_EQ(p.publisher, "Little, Brown and Company");
    EXPECT_EQ(p.binding, "paperback");
    EXPECT_EQ(p.productGroup, "Books");
    EXPECT_EQ(p.productLargeImagePath, "https://m.media-amazon.com/images/I/front.jpg");
    // The rank is stored as text, and saleRankInt converts that text back to a number when asked.
    EXPECT_EQ(p.saleRank, "1200");
    EXPECT_EQ(p.saleRankformated, "1200");
    EXPECT_EQ(p.saleRankInt(), 1200);
    EXPECT_EQ(p.ISBN, "0316769487");
    EXPECT_EQ(p.EAN, "9780316769488");
    EXPECT_EQ(p.UPC, "072742011228");
    EXPECT_FLOAT_EQ(p.pkweight, 1.0f);  // 16 ounces
    EXPECT_EQ(p.weight, "1.00");
    // Untouched by the item.
    EXPECT_TRUE(p.fnsku.isNull());
    EXPECT_EQ(p.price, 0.0f);
    EXPECT_EQ(p.qty, 0);
    EXPECT_TRUE(p.condition.isNull());
    // Building the product from an item does not mark it valid.
    EXPECT_FALSE(p.isvalid);
}

// An item with no data still gives a usable product: numbers are 0 and their texts say so instead
// of being blank.
TEST(ProductDetails, AnItemWithoutRankOrSizes) {
    const OVProductDetails p = OVProductDetails::initWithItem(Item::initFromDictionary(QJsonObject()));
    EXPECT_EQ(p.saleRank, "0");
    EXPECT_EQ(p.saleRankInt(), 0);
    EXPECT_EQ(p.productLargeImagePath, "");
    // The comparison with "" would also accept a null string, so this check is needed to show that
    // the path was set, though to nothing.
    EXPECT_FALSE(p.productLargeImagePath.isNull());
    EXPECT_EQ(p.pkweight, 0.0f);
    EXPECT_EQ(p.weight, "0.00");

    // A new product has no rank text yet, and that reads as 0.
    OVProductDetails q;
    EXPECT_EQ(q.saleRankInt(), 0);
    q.saleRank = "12abc";
    // The leading digits count and the rest is dropped. QString::toInt would refuse "12abc" as a
    // whole and give 0, so it cannot simply replace this conversion.
    EXPECT_EQ(q.saleRankInt(), 12);
    q.saleRank = "abc";
    EXPECT_EQ(q.saleRankInt(), 0);
}
