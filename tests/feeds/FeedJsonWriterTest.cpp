// The direct JSON text writer of the feed models: what it writes reads back
// as the object the JSON mapper makes of the same model.
#include "feeds/FeedJsonWriter.h"
#include "feeds/ListingFeedModels.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. Text that does
// not parse gives an empty object, and the caller's comparison then fails too.
QJsonObject parsed(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString()) << " in " << text.constData();
    return document.object();
}

// Gives one message with many fields set to awkward values and one with only its id, so that set,
// empty and unset fields all pass through both writers.
JsonListingFeed everyKindOfField() {
    JsonListingFeed feed;
    feed.header = ListingFeedHeader{};
    feed.header->sellerId = QStringLiteral("A1\"quoted\"\\seller");
    feed.header->version = QStringLiteral("2.0");

    ListingFeedMessage full;
    // The largest 32-bit signed value.
    full.messageId = 2147483647;
    // Bell has no short escape in JSON, unlike tab, line feed and carriage return. The last symbol
    // but one lies outside the basic plane: a surrogate pair in the QString that has to become one
    // four-byte UTF-8 sequence.
    full.sku = QStringLiteral("tab\there, line\nfeed, cr\r, bell\x07, unicode Ünïcødé 配送 \U0001F4E6, slash /");
    full.operationType = QStringLiteral("UPDATE");
    full.productType = QStringLiteral("PRODUCT");
    full.requirements = QStringLiteral("LISTING_OFFER_ONLY");
    ListingFeedAttributes& a = full.attributes.emplace();
    ListingFulfillmentAvailability availability;
    availability.fulfillment_channel_code = QStringLiteral("DEFAULT");
    availability.quantity = -3;
    // Zero is a value that was set, so it has to be written and not taken for an unset field.
    availability.lead_time_to_ship_max_days = 0;
    a.fulfillment_availability = QList<ListingFulfillmentAvailability>{availability};
    ListingMarketplaceType mt;
    mt.marketplace_id = QStringLiteral("ATVPDKIKX0DER");
    mt.value = QString();  // an empty text is still written
    a.condition_type = QList<ListingMarketplaceType>{mt};
    ListingMarketplaceWithLanguageTag note;
    note.value = QStringLiteral("Kaum Gebrauchsspuren");
    note.language_tag = QStringLiteral("de_DE");
    a.condition_note = QList<ListingMarketplaceWithLanguageTag>{note};
    ListingOurPriceScheduleType finite;
    finite.value_with_tax = 13.5;
    ListingOurPriceScheduleType notFinite;
    // JSON has no form for infinity or NaN. The writer has to agree with the mapper on such a
    // value and may not let "inf", "nan" or "null" into the text.
    notFinite.value_with_tax = std::numeric_limits<double>::infinity();
    ListingOurPriceScheduleType tiny;
    tiny.value_with_tax = 1e-7;
    ListingOurPriceType price;
    price.schedule = QList<ListingOurPriceScheduleType>{finite, notFinite, tiny};
    ListingPurchasableOffer offer;
    offer.currency = QStringLiteral("EUR");
    offer.our_price = QList<ListingOurPriceType>{price};
    // A list that is set but empty, as opposed to one that was never set.
    offer.minimum_seller_allowed_price = QList<ListingOurPriceType>{};
    a.purchasable_offer = QList<ListingPurchasableOffer>{offer};
    ListingBooleanMarketplace yes;
    yes.value = true;
    ListingBooleanMarketplace no;
    no.value = false;
    no.marketplace_id = QStringLiteral("A1PA6795UKMFR9");
    a.batteries_required = QList<ListingBooleanMarketplace>{yes, no};
    ListingPriceType list;
    list.value = std::numeric_limits<double>::quiet_NaN();
    list.currency = QStringLiteral("EUR");
    a.list_price = QList<ListingPriceType>{list};
    ListingItemPackageDimensionType dimensions;
    dimensions.height = ListingDimensionType{};
    dimensions.height->unit = QStringLiteral("centimeters");
    dimensions.height->value = 3.4e38;
    // An object that is set while none of its own fields are.
    dimensions.width = ListingDimensionType{};
    a.item_package_dimensions = QList<ListingItemPackageDimensionType>{dimensions};
    ListingItemWeightType weight;
    weight.value = -0.91;
    a.item_package_weight = QList<ListingItemWeightType>{weight};

    ListingFeedMessage bare;
    bare.messageId = 1;
    feed.messages = {full, bare};
    return feed;
}

TEST(FeedJsonWriter, WritesWhatTheMapperWrites) {
    const JsonListingFeed feed = everyKindOfField();
    const QByteArray text = FeedJsonWriter::toJsonText(feed);
    EXPECT_EQ(parsed(text), feed.toJson()) << text.constData();
    // These searches run over the whole text, so no sample text or field name above may contain
    // "null", "inf" or "nan".
    EXPECT_FALSE(text.contains("null"));
    EXPECT_FALSE(text.contains("inf"));
    EXPECT_FALSE(text.contains("nan"));

    // `messages` is written even when empty, while the unset header leaves no trace.
    EXPECT_EQ(FeedJsonWriter::toJsonText(JsonListingFeed{}), R"({"messages":[]})");
    EXPECT_EQ(parsed(FeedJsonWriter::toJsonText(feed.messages[1])), (QJsonObject{{"messageId", 1}}));
}

TEST(FeedJsonWriter, EscapesText) {
    const std::pair<QString, QByteArray> cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\t\n\r\b\f", R"("\t\n\r\b\f")"},
        {QString(QChar(0x01)) + QChar(0x1f), R"("\u0001\u001f")"},
        {QStringLiteral("Ö配"), "\"\xc3\x96\xe9\x85\x8d\""},
    };
    for (const auto& [text, json] : cases) {
        QByteArray out;
        FeedJsonWriter::appendString(out, text);
        EXPECT_EQ(out, json);
        // The text is put in brackets because Qt's parser wants an array or an object at the top
        // level.
        EXPECT_EQ(QJsonDocument::fromJson("[" + out + "]").array().first().toString(), text);
    }
}

}  // namespace
