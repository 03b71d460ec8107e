// Every kind of feed document the builder writes: valid under the
// marketplace's listings feed schema, and equal to its golden document once
// both are parsed (key order, white space and the written form of numbers
// are free; the values are not).
#include "FeedTestSupport.h"

#include <QLocale>

using namespace feedtest;

namespace {

// Used only for failure messages. QJsonObject keeps its keys sorted, so the two printed documents
// list their members in the same order and can be compared line by line.
QString pretty(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson()); }

// The written document against the golden one, after both are parsed.
void expectGolden(const QString& written, const QString& golden) {
    // Both files go through the same parser, so a difference below is a difference of values and
    // not of layout.
    const QJsonObject actual = readJson(written);
    const QJsonObject expected = readJson(goldenFile(golden));
    // Two empty objects would compare equal, so each side has to hold something before the
    // comparison means anything. An ASSERT leaves only this helper: the calling test goes on with
    // its next line.
    ASSERT_FALSE(expected.isEmpty()) << "no golden document " << qPrintable(goldenFile(golden));
    ASSERT_FALSE(actual.isEmpty()) << "no document written at " << qPrintable(written);
    EXPECT_EQ(actual, expected) << "written:\n"
                                << qPrintable(pretty(actual)) << "\nexpected (" << qPrintable(golden) << "):\n"
                                << qPrintable(pretty(expected));
}

// Adds nothing to FeedBuilderTest but the suite's name. A test sets its settings and rows first,
// then calls build(), which leaves its result in `last` and the document at path().
class FeedDocuments : public FeedBuilderTest {};

// A single row for a new item, with a note and a "0" maximum price among its fields. The golden
// document decides which of them appear.
TEST_F(FeedDocuments, NewMerchantFulfilledWithShippingTemplate) {
    setSetting("HandlingDay", 2);
    setSetting("ShippingTemplate", "  prime template\n");  // trimmed; letter case ignored
    ListingFeedRow r = row("NEW-1", "B0SBX00001");
    r.note = "Sealed in box";  // no note for new items
    r.quantity = "3";
    r.priceTotal = "24.99";
    r.min = "20";
    r.max = "0";
    r.listprice = "29.99";
    r.taxCode = "A_GEN_TAX";
    // 1.5 has an exact binary form, so widening the float to a double brings in no stray digits.
    r.weight = 1.5f;
    build({r});
    EXPECT_TRUE(last.status);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "new_merchant.json");
    // The templates came from the marketplace (the cache was empty).
    EXPECT_EQ(fx.sandbox.requestCount("/definitions/2020-09-01/productTypes/"), 1);
}

// The sparse counterpart of the test above: the list price is empty, the weight is 0 and the
// country is in small letters. Such a row still has to give a valid document.
TEST_F(FeedDocuments, UsedWithConditionNote) {
    ListingFeedRow r = row("USED-1", "B0SBX00002");
    r.conditionMessage = "UsedGood";
    r.note = "Light shelf wear, no writing";
    r.priceTotal = "8.5";
    r.max = "15";
    r.listprice = "";
    r.weight = 0;
    r.countryoforigin = "china";
    build({r});
    EXPECT_TRUE(last.status);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "used_with_note.json");
}

// Two rows go out in one call with the channel code "AMAZON_NA". The handling days and the
// template are set on purpose, so that leaving them out is the builder's doing and not a lack of
// settings.
TEST_F(FeedDocuments, FulfilledByAmazon) {
    setSetting("HandlingDay", 2);
    setSetting("ShippingTemplate", "Prime Template");  // not for an FBA call
    ListingFeedRow first = row("FBA-1", "B0SBX00003");
    first.conditionMessage = "CollectibleLikeNew";
    first.note = "Signed copy";
    first.quantity = "4";
    first.priceTotal = "45";
    first.listprice = "50";
    first.weight = 2.25f;
    ListingFeedRow second = row("FBA-2", "B0SBX00004");
    // Written all in small letters, unlike "CollectibleLikeNew" in the first row: the builder has
    // to cope with both spellings.
    second.conditionMessage = "usedacceptable";
    second.quantity = "2";
    second.priceTotal = "3.99";
    second.listprice = "0";
    second.taxCode = "A_BOOKS_GEN";
    second.weight = 0.75f;
    build({first, second}, "AMAZON_NA");
    EXPECT_TRUE(last.status);
    EXPECT_EQ(last.skucount, 2);
    // The items are the quantities added up, 4 + 2, while skucount counts the rows.
    EXPECT_EQ(last.items, 6);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "fba.json");
    EXPECT_EQ(fx.sandbox.requestCount(), 0);  // no template lookup
}

TEST_F(FeedDocuments, MerchantFulfilledCallWithAReplenishmentRowInTheMiddle) {
    setSetting("HandlingDay", 1);
    setSetting("ShippingTemplate", "Migrated Template");
    setSetting("ReplenishmentNotSendPrice", false);
    // Fills the template cache before build(), which is why no request goes out below. The pairs
    // are id and name: the setting names "Migrated Template", whose id is "legacy-template-id".
    ProductTypeAPI::saveNewGroup(ShippingTemplates{{"legacy-template-id", "Migrated Template"},
                                                   {"4a7d1c2e-93b5-4f0e-8c61-2b9e5d3f7a10", "Prime Template"}});
    ListingFeedRow first = row("MF-1", "B0SBX00005");
    first.quantity = "2";
    first.priceTotal = "10";
    first.listprice = "12";
    ListingFeedRow replenishment = row("REP-1", "B0SBX00006");
    // This row carries an fnsku and leaves isreplist as row() made it;
    // ReplenishmentRowWithoutPrice sets isreplist instead.
    replenishment.fnsku = "X00ABCDEF1";
    replenishment.quantity = "5";
    replenishment.priceTotal = "11";
    replenishment.listprice = "0";
    replenishment.weight = 3;
    replenishment.taxCode = "A_GEN_TAX";
    ListingFeedRow third = row("MF-2", "B0SBX00007");
    third.conditionMessage = "UsedLikeNew";
    third.priceTotal = "9.95";
    third.listprice = "";
    third.weight = 0.5f;
    build({first, replenishment, third});
    EXPECT_TRUE(last.status);
    EXPECT_EQ(last.skucount, 3);
    // 2 + 5 from the first two rows, and 1 from the third, which keeps the quantity row() gave it.
    EXPECT_EQ(last.items, 8);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "mixed_channels.json");
    EXPECT_EQ(fx.sandbox.requestCount(), 0);  // the cached templates served
}

// The setting is on here and the row is given no price, so the document has to be valid without
// one.
TEST_F(FeedDocuments, ReplenishmentRowWithoutPrice) {
    setSetting("HandlingDay", 3);
    setSetting("ReplenishmentNotSendPrice", true);
    ListingFeedRow r = row("REPL-7", "B0SBX00008");
    r.isreplist = true;
    r.conditionMessage = "UsedVeryGood";
    r.note = "Minor dent on the case";
    r.quantity = "6";
    r.taxCode = "A_GEN_TAX";
    build({r});
    EXPECT_TRUE(last.status);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "replenishment_no_price.json");
}

TEST_F(FeedDocuments, AmountsStayInTheCLocaleUnderAGermanProcessLocale) {
    // A default-constructed QLocale takes the default of that moment, so this has to stand before
    // setDefault().
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Makes sure that the change took hold. With a decimal point still in force the text checks at
    // the end would prove nothing.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    selectMarketplace("AMAZON.UK", kUK);

    ListingFeedRow first = row("UK-1", "B0SBX00009");
    first.conditionMessage = "UsedVeryGood";
    first.note = "Kaum Gebrauchsspuren";
    first.priceTotal = "12.5";
    // Added to the price: 12.5 + 1 gives the 13.5 looked for in the text below.
    first.markup = "1";
    first.min = "10.25";
    first.max = "30";
    first.listprice = "19.99";
    first.weight = 2;  // pounds: 0.91 kilograms
    ListingFeedRow second = row("UK-2", "B0SBX00010");
    second.quantity = "2";
    // Above a thousand on purpose: German grouping would write it as "1.234,5", which the last
    // check would find.
    second.priceTotal = "1234.5";
    second.listprice = "1499";
    second.weight = 0;
    second.countryoforigin = "Germany";
    build({first, second});
    // The default locale belongs to the whole process, so it is put back right after the build. An
    // ASSERT below that ended the test early would otherwise leave the comma to the tests that
    // follow.
    QLocale::setDefault(before);

    EXPECT_TRUE(last.status);
    EXPECT_VALID_FEED(path());
    expectGolden(path(), "eu_de_locale.json");
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The golden comparison sees only parsed values; the raw bytes show how the amounts were
    // written.
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("13.5")) << text.constData();
    EXPECT_FALSE(text.contains("13,5"));
    EXPECT_FALSE(text.contains("1.234"));
}

TEST_F(FeedDocuments, PackageDimensions) {
    struct Case {
        const char* marketplace;
        QString marketplaceId;
        QString sku;
        QString asin;
        float width, length, height, weight;
        const char* golden;
    };
    // The second case is the first package in metric units: 4.5 × 2.54 = 11.43, 6.25 × 2.54 =
    // 15.875, given as 15.88, and 1.2 × 0.4536 = 0.544, given as 0.54. Values such as 11.43f widen
    // to about 11.4300003 as a double, so the exact comparison with the golden document shows any
    // change in rounding. The first SKU has 53 characters and must still give a valid document.
    const Case cases[] = {
        {"AMAZON.COM", kUS, "DIM-SKU-0001-this-one-is-longer-than-forty-characters", "B0SBX00011", 4.5f, 6.25f, 2.0f,
         1.2f, "package_dimensions_us.json"},
        {"AMAZON.DE", kDE, "DIM-DE-1", "B0SBX00012", 11.43f, 15.88f, 5.08f, 0.54f, "package_dimensions_eu.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        selectMarketplace(c.marketplace, c.marketplaceId);
        // Each case writes a file of its own, named after its golden document.
        const QString file = path(c.golden);
        const OVCreateListingFeedResult r = ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(
            file, c.sku, c.asin, c.width, c.length, c.height, c.weight);
        EXPECT_TRUE(r.status);
        EXPECT_EQ(r.skucount, 1);
        // This update counts its SKU but no items, as it is given no quantity.
        EXPECT_EQ(r.items, 0);
        EXPECT_VALID_FEED(file);
        expectGolden(file, c.golden);
    }
}

// The check itself catches a document the marketplace would refuse.
TEST_F(FeedDocuments, TheSchemaCheckRejectsABrokenDocument) {
    const QString broken = path("broken.json");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is well-formed JSON, so a refusal comes from the schema and not from the parser.
    // The faults sit in two places, the header and the message, and both have to be reported.
    file.write(R"({"header":{"sellerId":"A1","version":"1.0"},"messages":[
                 {"messageId":0,"sku":"","operationType":"PARTIAL_UPDATE","productType":"PRODUCT",
                  "requirements":"LISTING_OFFER_ONLY","attributes":{}}]})");
    file.close();
    const SchemaCheck check = checkAgainstSchema(broken);
    // A check that could not run is told apart from one that refused the document. Without this
    // line a validator that failed to start could pass for a refusal.
    ASSERT_TRUE(check.ran) << qPrintable(check.output);
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.output.contains("/header/version")) << qPrintable(check.output);
    // The 0 is the message's index in the array, not its messageId.
    EXPECT_TRUE(check.output.contains("/messages/0")) << qPrintable(check.output);
}

}  // namespace
