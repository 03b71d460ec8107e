// The offer-listing feed builder row by row: counts, SKUs, conditions,
// prices, weights, countries, shipping templates, replenishment rows, the
// log line and the failures; and its building blocks.
#include "FeedTestSupport.h"

#include "app/store/StoreEntities.h"
#include "support/NoCountTexts.h"

#include <cmath>
#include <limits>

using namespace feedtest;

namespace {

// Feeds rows from row() to the builder through build(), which leaves the result in last and gives
// back the written document; attributesOf() and firstOf() then pick one message's attributes
// apart. Settings, the marketplace and shipping templates are stored state that the builder reads,
// so the tests set them before they build. Rows that cannot be read are refused as a whole: an
// error text, one alert, counts of 0 and no file written. A failed write differs in that it keeps
// its counts.
class ListingFeed : public FeedBuilderTest {};

TEST_F(ListingFeed, NoRowsGiveStatusOneAndLeaveTheFileAlone) {
    // Known content in the file tells an untouched file from one rewritten as an empty feed.
    QFile existing(path());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    // Flushes the text and frees the object, which is opened again below for reading.
    existing.close();

    const OVCreateListingFeedResult r =
        ListingFeedUtils::GetListingFeed_fulfillby_data(path(), "DEFAULT", QList<ListingFeedRow>{});
    EXPECT_TRUE(r.status);
    EXPECT_EQ(r.skucount, 0);
    EXPECT_EQ(r.items, 0);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "earlier");

    EXPECT_TRUE(
        ListingFeedUtils::GetListingFeed_fulfillby_data(path("none.json"), "DEFAULT", QList<ScanListObject*>{}).status);
    // The overload for scan list objects does not create a file either.
    EXPECT_FALSE(QFile::exists(path("none.json")));
    // Having nothing to send is not a failure, so nobody is alerted.
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(ListingFeed, MessagesAreNumberedInRowOrderAndQuantitiesSummed) {
    // The total is 2 + 1 + 0 + 7 = 10. Blanks around the 7 are ignored, and the row with quantity
    // 0 still gets its message and counts as a SKU.
    QList<ListingFeedRow> rows{row("A"), row("B"), row("C"), row("D")};
    rows[0].quantity = "2";
    rows[1].quantity = "1";
    rows[2].quantity = "0";
    rows[3].quantity = "  7 ";
    const QJsonObject feed = build(rows);
    EXPECT_TRUE(last.status);
    EXPECT_EQ(last.skucount, 4);
    EXPECT_EQ(last.items, 10);
    const QJsonArray messages = feed.value("messages").toArray();
    ASSERT_EQ(messages.size(), 4);
    const char* skus[] = {"A", "B", "C", "D"};
    const int quantities[] = {2, 1, 0, 7};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject m = messages.at(i).toObject();
        // Message ids start at 1, so they are one above the row's position.
        EXPECT_EQ(m.value("messageId").toInt(), i + 1);
        EXPECT_EQ(m.value("sku").toString(), skus[i]);
        EXPECT_EQ(firstOf(attributesOf(feed, i), "fulfillment_availability").value("quantity").toInt(), quantities[i]);
    }
    EXPECT_EQ(feed.value("header").toObject(), (QJsonObject{{"sellerId", "A1SBXSELLER001"}, {"version", "2.0"}}));
}

TEST_F(ListingFeed, HugeQuantitiesDoNotOverflowTheItemCount) {
    // The sum, 2147483652, is beyond a 32-bit count, so the total is held at the largest value
    // instead of wrapping to a negative one. The row itself still sends its full 2147483647.
    QList<ListingFeedRow> rows{row("A"), row("B")};
    rows[0].quantity = "2147483647";
    rows[1].quantity = "5";
    const QJsonObject feed = build(rows);
    EXPECT_TRUE(last.status);
    EXPECT_EQ(last.items, std::numeric_limits<qint32>::max());
    EXPECT_EQ(firstOf(attributesOf(feed, 0), "fulfillment_availability").value("quantity").toInteger(), 2147483647);
}

// A row's quantity is read as a count: one that is no whole number from 0 to
// the largest count stops the feed with the count reader's reason, the file
// left alone; never sent as its leading digits, a wrapped or a held count.
TEST_F(ListingFeed, AQuantityThatIsNoCountStopsTheFeed) {
    // The shared texts bring their own refusals. The two added here are plain words and digits
    // followed by a word; the latter would pass as 7 if reading stopped at the first letter.
    std::vector<nocount::NoCount> cases = nocount::texts();
    cases.push_back({"lots", "The quantity must be a whole number"});
    cases.push_back({"  7 pieces", "The quantity must be a whole number"});
    for (const nocount::NoCount& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Removes what an earlier round might have left, so that the check for a missing file
        // speaks for this case.
        QFile::remove(path());
        // The readable row stands first, so a builder that wrote rows as it went would leave a
        // file behind.
        QList<ListingFeedRow> rows{row("GOOD"), row("BAD")};
        rows[1].quantity = c.text;
        const QString expected = QStringLiteral("Invalid quantity %1 for SKU BAD: %2").arg(c.text, c.refusal);
        EXPECT_EQ(ListingFeedUtils::invalidQuantityError(rows), expected);
        // No refusal is reported as an empty string.
        EXPECT_EQ(ListingFeedUtils::invalidQuantityError({row("GOOD")}), QString());
        // Alerts add up over the rounds, so the count is compared with the one before the build.
        const size_t before = alerts.count();
        build(rows);
        EXPECT_FALSE(last.status);
        EXPECT_EQ(last.error, expected);
        EXPECT_FALSE(QFile::exists(path()));
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, expected);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
    }
}

// The stored handling time is read as a count of days: one that is no count
// stops the feed, the file left alone; empty sends none (0).
TEST_F(ListingFeed, AHandlingTimeThatIsNoCountStopsTheFeed) {
    struct Case {
        const char* stored;
        const char* refusal;  // "": sent as `days`
        int days;
    };
    // The value 4294967299 is 2^32 + 3: wrapped to 32 bits it would pass as 3 days. Likewise 12abc
    // must not pass as 12, nor 1 000 as 1. The days column matters just for the last two cases,
    // which are accepted.
    const Case cases[] = {
        {"12abc", "The handling time must be a whole number", 0},
        {"+5", "The handling time must be a whole number", 0},
        {"0x10", "The handling time must be a whole number", 0},
        {"1 000", "The handling time must be a whole number", 0},
        {"\u0663", "The handling time must be a whole number", 0},  // an Arabic-Indic 3
        {"\uFF15", "The handling time must be a whole number", 0},  // a full-width 5
        {"-1", "The handling time cannot be below 0", 0},
        {"4294967299", "The handling time cannot be more than 2147483647", 0},
        {"", "", 0},
        {" 4 ", "", 4},
    };
    for (const Case& c : cases) {
        // Two of the cases hold digits outside ASCII, so the bytes have to be decoded as UTF-8.
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(stored.toStdString());
        QFile::remove(path());
        // The builder takes the handling time from the settings, not from the row, so it is stored
        // before the build.
        setSetting("HandlingDay", stored);
        const size_t before = alerts.count();
        const QJsonObject feed = build({row("MF-1")});
        // An empty refusal text marks a case that is sent.
        if (*c.refusal) {
            // The message quotes the stored text as it is, which keeps blanks and unusual digits
            // visible to the person who has to correct it.
            const QString expected = QStringLiteral("Invalid handling days \u201C%1\u201D in the settings: %2")
                                         .arg(stored, QLatin1String(c.refusal));
            EXPECT_FALSE(last.status);
            EXPECT_EQ(last.error, expected);
            EXPECT_FALSE(QFile::exists(path()));
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, expected);
        } else {
            EXPECT_TRUE(last.status);
            EXPECT_EQ(firstOf(attributesOf(feed, 0), "fulfillment_availability").value("lead_time_to_ship_max_days").toInt(),
                      c.days);
        }
    }
}

TEST_F(ListingFeed, SKUsAreCleanedUp) {
    // Tabs and line feeds are removed, carriage returns and blanks are kept, and the rest is cut
    // to 40. The removal comes first: of 10 + 10 + 22 = 42 digits 40 remain, while cutting first
    // would leave 38. The limit counts characters, not bytes: 40 of the 41 accented letters stay,
    // though they take 80 bytes in UTF-8.
    const std::pair<QString, QString> cases[] = {
        {"ABC-123", "ABC-123"},
        {"A\tB\nC", "ABC"},
        {"CR\rstays and blanks stay ", "CR\rstays and blanks stay "},
        // 45 characters holding a tab and a line feed: the first 40 after both are removed.
        {"0123456789\t0123456789\n0123456789012345678901", "0123456789012345678901234567890123456789"},
        {QString(41, QChar(u'é')), QString(40, QChar(u'é'))},
    };
    for (const auto& [sku, sent] : cases) EXPECT_EQ(ListingFeedUtils::cleanUpSKU(sku), sent) << qPrintable(sku);

    // The builder applies the same cleaning to the SKU it puts into the message.
    const QJsonObject feed = build({row("0123456789\t0123456789\n0123456789012345678901")});
    EXPECT_EQ(feed.value("messages").toArray().first().toObject().value("sku").toString(),
              "0123456789012345678901234567890123456789");
}

TEST_F(ListingFeed, ConditionCodesToConditionTypes) {
    // Letter case does not matter, and an empty code counts as new.
    const std::pair<const char*, const char*> known[] = {
        {"CollectibleAcceptable", "collectible_acceptable"},
        {"CollectibleGood", "collectible_good"},
        {"CollectibleLikeNew", "collectible_like_new"},
        {"collectibleverygood", "collectible_very_good"},
        {"New", "new_new"},
        {"NEW", "new_new"},
        {"NewItem", "new_new"},
        {"newitem", "new_new"},
        {"", "new_new"},
        {"UsedAcceptable", "used_acceptable"},
        {"UsedGood", "used_good"},
        {"usedlikenew", "used_like_new"},
        {"UsedVeryGood", "used_very_good"},
    };
    for (const auto& [code, type] : known) {
        EXPECT_EQ(ListingFeedUtils::conditionTypeOf(code), QString::fromLatin1(type)) << code;
    }
    // Nothing else is bent to fit: a blank inside or in front, or the feed's own spelling with an
    // underscore, gives no type. Refurbished is a condition the listings search can return, yet it
    // has no type here.
    for (const char* code : {"Refurbished", "Used Good", "used_good", "Club", " New"}) {
        EXPECT_FALSE(ListingFeedUtils::conditionTypeOf(code)) << code;
    }
}

TEST_F(ListingFeed, AnUnknownConditionStopsTheFeed) {
    // Content to find again after the refusal, as proof that the file was not touched.
    QFile existing(path());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    existing.close();

    // Two rows are wrong, and the first in row order is the one named in the message.
    QList<ListingFeedRow> rows{row("GOOD-1"), row("REFURB-1"), row("ODD-1")};
    rows[1].conditionMessage = "Refurbished";
    rows[2].conditionMessage = "Mint";
    EXPECT_EQ(ListingFeedUtils::unknownConditionError(rows), "Unknown condition Refurbished for SKU REFURB-1");
    EXPECT_EQ(ListingFeedUtils::unknownConditionError({row("GOOD-1")}), "");

    build(rows);
    EXPECT_FALSE(last.status);
    // The good row ahead of the bad one is not counted either.
    EXPECT_EQ(last.skucount, 0);
    EXPECT_EQ(last.items, 0);
    EXPECT_EQ(last.error, "Unknown condition Refurbished for SKU REFURB-1");
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "earlier");
    // One alert for the whole feed, not one per bad row.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Unknown condition Refurbished for SKU REFURB-1");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

TEST_F(ListingFeed, ConditionNotesGoWithEveryConditionButNew) {
    struct Case {
        const char* condition;
        const char* note;
        bool noted;
    };
    // A note is sent when the condition is not new and the text is not empty. An empty condition
    // counts as new, so its note is dropped as well.
    const Case cases[] = {
        {"New", "Sealed", false},   {"NewItem", "Sealed", false}, {"", "Sealed", false},
        {"UsedGood", "Worn", true}, {"UsedGood", "", false},      {"CollectibleGood", "Signed", true},
    };
    QList<ListingFeedRow> rows;
    for (const Case& c : cases) {
        // The SKU is numbered by the rows added so far, so a row and its case share the same
        // index.
        ListingFeedRow r = row(QStringLiteral("N-%1").arg(rows.size()));
        r.conditionMessage = c.condition;
        r.note = c.note;
        rows.append(r);
    }
    const QJsonObject feed = build(rows);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject a = attributesOf(feed, i);
        EXPECT_EQ(a.contains("condition_note"), cases[i].noted) << cases[i].condition << "/" << cases[i].note;
        if (cases[i].noted) {
            // The whole element is compared, so an extra or missing key fails too; the language
            // tag is the one for the US marketplace.
            EXPECT_EQ(firstOf(a, "condition_note"),
                      (QJsonObject{{"marketplace_id", kUS}, {"value", cases[i].note}, {"language_tag", "en_US"}}));
        }
    }
}

TEST_F(ListingFeed, OfferPricesMinimumAndMaximum) {
    // A price of nullopt means that the offer must not have the key at all, which is different
    // from a price of 0.
    struct Case {
        const char* name;
        const char *priceTotal, *markup, *min, *max;
        std::optional<double> ourPrice, minimum, maximum;
    };
    // Our price is the price plus the markup, and it is sent even when it is 0. The limits are
    // sent when they are above 0. Rounding comes after adding: 9.999 + 0.004 = 10.003 gives 10.00.
    // The minimum 1.005 gives 1.00, because its nearest binary value lies just below the half
    // cent. With separators, 1,299.00 + $1.00 gives 1300.
    const Case cases[] = {
        {"price plus markup", "12.5", "1", "", "", 13.5, std::nullopt, std::nullopt},
        {"no markup", "12.5", "", "", "", 12.5, std::nullopt, std::nullopt},
        {"min 0 and an empty max", "12.5", "", "0", "", 12.5, std::nullopt, std::nullopt},
        {"min 5", "12.5", "", "5", "", 12.5, 5.0, std::nullopt},
        {"max above 0", "12.5", "", "", "20", 12.5, std::nullopt, 20.0},
        {"negative limits", "12.5", "", "-1", "-2", 12.5, std::nullopt, std::nullopt},
        {"no price text", "", "", "", "", 0.0, std::nullopt, std::nullopt},
        {"rounded to cents", "9.999", "0.004", "1.005", "2.994", 10.0, 1.0, 2.99},
        // Amounts as a person types them, read by the money reader.
        {"a price with a currency sign", "$12.50", "", "", "", 12.5, std::nullopt, std::nullopt},
        {"thousands separators", "1,299.00", "$1.00", "1,000", "$2,000.00", 1300.0, 1000.0, 2000.0},
    };
    QList<ListingFeedRow> rows;
    for (const Case& c : cases) {
        ListingFeedRow r = row(QStringLiteral("P-%1").arg(rows.size()));
        r.priceTotal = c.priceTotal;
        r.markup = c.markup;
        r.min = c.min;
        r.max = c.max;
        rows.append(r);
    }
    const QJsonObject feed = build(rows);
    auto priceOf = [](const QJsonObject& offer, const char* key) -> std::optional<double> {
        if (!offer.contains(QLatin1String(key))) return std::nullopt;
        return offer.value(QLatin1String(key))
            .toArray()
            .first()
            .toObject()
            .value("schedule")
            .toArray()
            .first()
            .toObject()
            .value("value_with_tax")
            .toDouble();
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QJsonObject offer = firstOf(attributesOf(feed, i), "purchasable_offer");
        EXPECT_EQ(offer.value("currency").toString(), "USD");
        EXPECT_EQ(priceOf(offer, "our_price"), cases[i].ourPrice);
        EXPECT_EQ(priceOf(offer, "minimum_seller_allowed_price"), cases[i].minimum);
        EXPECT_EQ(priceOf(offer, "maximum_seller_allowed_price"), cases[i].maximum);
    }
}

// Differs from an empty amount, which counts as 0: text that is there but cannot be read refuses
// the whole feed.
TEST_F(ListingFeed, AnAmountThatCannotBeReadStopsTheFeedAndIsNeverSentAsZero) {
    struct Case {
        const char* field;
        const char* text;
    };
    // One case for each of the five amount fields, with the other fields left readable. 1.00 EUR
    // is refused rather than cut down to 1.00.
    for (const Case c : {Case{"priceTotal", "abc"}, Case{"markup", "1.00 EUR"}, Case{"min", "five"}, Case{"max", "abc"},
                         Case{"listprice", "n/a"}}) {
        SCOPED_TRACE(c.field);
        ListingFeedRow good = row(QStringLiteral("P-GOOD"));
        ListingFeedRow bad = row(QStringLiteral("P-BAD"));
        // Points at the field of the bad row that the case names; a name not listed falls through
        // to listprice, so a new field needs its own branch.
        QString* target = QLatin1String(c.field) == "priceTotal" ? &bad.priceTotal
                          : QLatin1String(c.field) == "markup"   ? &bad.markup
                          : QLatin1String(c.field) == "min"      ? &bad.min
                          : QLatin1String(c.field) == "max"      ? &bad.max
                                                                 : &bad.listprice;
        *target = QString::fromLatin1(c.text);
        const QString expected = QStringLiteral("Invalid price %1 for SKU P-BAD").arg(QLatin1String(c.text));
        // The message names the text and the SKU but not the field, hence the trace with the
        // field's name.
        EXPECT_EQ(ListingFeedUtils::invalidPriceError({good, bad}), expected);
        EXPECT_EQ(ListingFeedUtils::invalidPriceError({good}), QString());

        QFile::remove(path());
        // Called without build() so that the result is at hand for this very call.
        const OVCreateListingFeedResult result =
            ListingFeedUtils::GetListingFeed_fulfillby_data(path(), QStringLiteral("DEFAULT"), {good, bad});
        EXPECT_FALSE(result.status);
        EXPECT_EQ(result.error, expected);
        EXPECT_EQ(result.skucount, 0);
        EXPECT_FALSE(QFile::exists(path()));
    }
}

TEST_F(ListingFeed, AnAmountWithoutATwoDecimalTextIsLeftOut) {
    EXPECT_EQ(ListingFeedUtils::feedAmount(12.5f), 12.5);
    EXPECT_EQ(ListingFeedUtils::feedAmount(2.675f), 2.67);  // the float lies just below 2.675
    EXPECT_EQ(ListingFeedUtils::feedAmount(-3.456f), -3.46);
    // Infinity and NaN cannot be written as a number in JSON, so there is no amount for them.
    EXPECT_FALSE(ListingFeedUtils::feedAmount(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(ListingFeedUtils::feedAmount(std::numeric_limits<float>::quiet_NaN()));

    // A sum beyond the float range: the offer keeps its element without a value.
    ListingFeedRow r = row();
    // Either amount fits a float, whose largest value is about 3.4e38, but the sum of 6e38 becomes
    // infinity.
    r.priceTotal = "3e38";
    r.markup = "3e38";
    const QJsonObject feed = build({r});
    EXPECT_EQ(firstOf(attributesOf(feed), "purchasable_offer").value("our_price").toArray(),
              (QJsonArray{QJsonObject{{"schedule", QJsonArray{QJsonObject{}}}}}));
    // The empty schedule entry still has to pass the feed's validity check.
    EXPECT_VALID_FEED(path());
}

TEST_F(ListingFeed, ItemWeights) {
    struct Case {
        const char* marketplace;
        QString marketplaceId;
        float pounds;
        const char* unit;
        double written;
    };
    // Weights come in pounds and are converted for marketplaces that use kilograms: 2 x 0.4536 =
    // 0.907, written as 0.91. Zero, negative and NaN weights are replaced by 1 pound or 0.5
    // kilograms. That choice is made before rounding, so 0.004 pounds, about 0.0018 kilograms,
    // goes out as 0.0 and not as 0.5.
    const Case cases[] = {
        {"AMAZON.COM", kUS, 2.0f, "pounds", 2.0},
        {"AMAZON.COM", kUS, 0.0f, "pounds", 1.0},
        {"AMAZON.COM", kUS, -1.0f, "pounds", 1.0},
        {"AMAZON.COM", kUS, std::numeric_limits<float>::quiet_NaN(), "pounds", 1.0},
        {"AMAZON.UK", kUK, 2.0f, "kilograms", 0.91},
        {"AMAZON.UK", kUK, 0.0f, "kilograms", 0.5},
        {"AMAZON.DE", kDE, 0.004f, "kilograms", 0.0},  // converted, above 0, then rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marketplace) + " " + std::to_string(c.pounds));
        // Unit and fallback weight follow from the selected marketplace, so it is set before the
        // build.
        selectMarketplace(c.marketplace, c.marketplaceId);
        ListingFeedRow r = row();
        r.weight = c.pounds;
        const QJsonObject weight = firstOf(attributesOf(build({r})), "item_weight");
        EXPECT_EQ(weight, (QJsonObject{{"marketplace_id", c.marketplaceId}, {"unit", c.unit}, {"value", c.written}}));
    }
}

TEST_F(ListingFeed, CountryOfOrigin) {
    struct Case {
        const char* marketplace;
        QString marketplaceId;
        const char* country;
        std::optional<QString> code;
    };
    // Names are matched ignoring letter case, and a name that is not known is sent as unknown. An
    // empty country depends on the marketplace: the US feed leaves the attribute out, the UK feed
    // sends unknown.
    const Case cases[] = {
        {"AMAZON.COM", kUS, "Germany", "DE"},       {"AMAZON.COM", kUS, "uNiTeD kInGdOm", "GB"},
        {"AMAZON.COM", kUS, "Atlantis", "unknown"}, {"AMAZON.COM", kUS, "", std::nullopt},
        {"AMAZON.UK", kUK, "", "unknown"},          {"AMAZON.UK", kUK, "China", "CN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marketplace) + " " + c.country);
        selectMarketplace(c.marketplace, c.marketplaceId);
        ListingFeedRow r = row();
        r.countryoforigin = c.country;
        const QJsonObject a = attributesOf(build({r}));
        // Has to stop the test on a mismatch, since the element is read next.
        ASSERT_EQ(a.contains("country_of_origin"), c.code.has_value());
        if (c.code) {
            EXPECT_EQ(firstOf(a, "country_of_origin"),
                      (QJsonObject{{"marketplace_id", c.marketplaceId}, {"value", *c.code}}));
        }
    }
}

TEST_F(ListingFeed, ShippingTemplateByNameIgnoringLetterCase) {
    // Saved ahead of the builds, the table answers the name lookups without a request; the count
    // of 0 at the end proves it.
    ProductTypeAPI::saveNewGroup(ShippingTemplates{{"id-standard", "Standard"}, {"id-prime", "Prime Template"}});
    struct Case {
        const char* setting;
        std::optional<QString> id;
    };
    // The whole name has to match: Prime does not find Prime Template. A name that is not found
    // leaves the attribute out and does not stop the feed.
    const Case cases[] = {
        {"PRIME template", "id-prime"},
        {"Standard", "id-standard"},
        {"Prime", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        setSetting("ShippingTemplate", c.setting);
        const QJsonObject a = attributesOf(build({row()}));
        ASSERT_EQ(a.contains("merchant_shipping_group"), c.id.has_value());
        if (c.id) {
            EXPECT_EQ(firstOf(a, "merchant_shipping_group"), (QJsonObject{{"marketplace_id", kUS}, {"value", *c.id}}));
        }
    }
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

TEST_F(ListingFeed, WithoutATemplateTableTheRestOfTheDocumentIsBuilt) {
    setSetting("ShippingTemplate", "Prime Template");
    // No table was saved here, so the builder has to ask for the definitions, and that request
    // fails.
    fx.sandbox.failNext(1, 500, "/definitions/");
    build({row()});
    // A missing template costs the row its shipping group but not its offer, so the feed still
    // counts as a success.
    EXPECT_TRUE(last.status);
    const QJsonObject a = attributesOf(readJson(path()));
    EXPECT_FALSE(a.contains("merchant_shipping_group"));
    EXPECT_TRUE(a.contains("purchasable_offer"));
    EXPECT_EQ(alerts.count(), 1u);  // the lookup's own message
}

// A row counts as replenishment when it has an FNSKU or when its isreplist flag is set; rows 1 and
// 2 cover one way each.
TEST_F(ListingFeed, ReplenishmentRowsAndTheirPrices) {
    setSetting("ShippingTemplate", "Standard");
    ProductTypeAPI::saveNewGroup(ShippingTemplates{{"id-standard", "Standard"}});
    const QStringList ordinaryOnly = {"product_tax_code", "item_weight", "batteries_required", "batteries_included",
                                      "supplier_declared_dg_hz_regulation"};
    for (bool notSendPrice : {false, true}) {
        SCOPED_TRACE(notSendPrice);
        setSetting("ReplenishmentNotSendPrice", notSendPrice);
        QList<ListingFeedRow> rows{row("ORD"), row("FNSKU"), row("REPLIST")};
        // The tax code is set on the replenishment rows too, so its absence from them comes from
        // the kind of row and not from an empty field.
        for (ListingFeedRow& r : rows) r.taxCode = "A_GEN_TAX";
        rows[1].fnsku = "X00FNSKU01";
        rows[2].isreplist = true;
        const QJsonObject feed = build(rows);

        const QJsonObject ordinary = attributesOf(feed, 0);
        for (const QString& key : ordinaryOnly) EXPECT_TRUE(ordinary.contains(key)) << qPrintable(key);
        // The setting does not touch ordinary rows: their offer is sent in both rounds.
        EXPECT_TRUE(ordinary.contains("purchasable_offer"));
        EXPECT_TRUE(ordinary.contains("merchant_shipping_group"));

        for (int i : {1, 2}) {
            const QJsonObject a = attributesOf(feed, i);
            for (const QString& key : ordinaryOnly) EXPECT_FALSE(a.contains(key)) << i << qPrintable(key);
            // Both price attributes follow the setting together, here and in the next line.
            EXPECT_EQ(a.contains("purchasable_offer"), !notSendPrice) << i;
            EXPECT_EQ(a.contains("list_price"), !notSendPrice) << i;
        }
        // The row with an FNSKU goes on the FBA channel alone; a replenishment
        // row without one keeps the call's channel.
        EXPECT_EQ(firstOf(attributesOf(feed, 1), "fulfillment_availability"),
                  (QJsonObject{{"fulfillment_channel_code", "AMAZON_NA"}}));
        // An FBA row has no merchant shipping, so the template is left out although one is set and
        // found.
        EXPECT_FALSE(attributesOf(feed, 1).contains("merchant_shipping_group"));
        EXPECT_EQ(firstOf(attributesOf(feed, 2), "fulfillment_availability").value("fulfillment_channel_code"),
                  "DEFAULT");
        EXPECT_TRUE(attributesOf(feed, 2).contains("merchant_shipping_group"));
        EXPECT_VALID_FEED(path());
    }
}

TEST_F(ListingFeed, TheChannelIsChosenForEachRowByItself) {
    // The FBA channel code depends on the marketplace: AMAZON_EU here, AMAZON_NA in the US tests.
    selectMarketplace("AMAZON.UK", kUK);
    QList<ListingFeedRow> rows{row("A"), row("B"), row("C")};
    rows[0].fnsku = "X00FNSKU01";
    // The channel of the call is passed on letter for letter, so the lower-case spelling has to
    // come back unchanged.
    const QJsonObject feed = build(rows, "default");
    EXPECT_EQ(firstOf(attributesOf(feed, 0), "fulfillment_availability").value("fulfillment_channel_code"),
              "AMAZON_EU");
    // The FBA row comes first on purpose: its channel must not carry over to the rows behind it,
    // which keep their quantity and handling time.
    for (int i : {1, 2}) {
        const QJsonObject availability = firstOf(attributesOf(feed, i), "fulfillment_availability");
        EXPECT_EQ(availability.value("fulfillment_channel_code"), "default");
        EXPECT_TRUE(availability.contains("quantity"));
        EXPECT_TRUE(availability.contains("lead_time_to_ship_max_days"));
    }
}

TEST_F(ListingFeed, RowsTakenFromTheScanList) {
    ScanListObject first;
    first.setMSKU("SCAN-1");
    first.setProductID("B0SBX00013");
    first.setConditionMessage("UsedGood");
    first.setNote("Some wear");
    first.setQuantity("3");
    first.setPriceTotal("7.25");
    first.setMarkup("0.5");
    first.setMin("6");
    first.setMax("12");
    first.setListprice("9");
    first.setTaxCode("A_GEN_TAX");
    first.setWeight(1.25f);
    first.setCountryoforigin("China");
    ScanListObject second;
    second.setMSKU("SCAN-2");
    second.setProductID("B0SBX00014");
    second.setFnsku("X00FNSKU02");
    second.setIsreplist(true);
    second.setQuantity("1");

    // The snapshot holds the row's values apart from the scan list object; a few fields of
    // different types are checked here, the rest through the comparison of the two documents.
    const ListingFeedRow snapshot = ListingFeedRow::fromScanListObject(first);
    EXPECT_EQ(snapshot.mSKU, "SCAN-1");
    EXPECT_EQ(snapshot.markup, "0.5");
    EXPECT_EQ(snapshot.weight, 1.25f);
    EXPECT_EQ(snapshot.countryoforigin, "China");
    // Null pointers are skipped: three entries give two rows.
    EXPECT_EQ(ListingFeedRow::snapshot({&first, nullptr, &second}).size(), 2);

    // Both overloads get the same data and have to write the same document, so a field forgotten
    // in the snapshot on one way shows up as a difference.
    const OVCreateListingFeedResult fromObjects = ListingFeedUtils::GetListingFeed_fulfillby_data(
        path("objects.json"), "DEFAULT", QList<ScanListObject*>{&first, &second});
    const OVCreateListingFeedResult fromRows = ListingFeedUtils::GetListingFeed_fulfillby_data(
        path("rows.json"), "DEFAULT", ListingFeedRow::snapshot({&first, &second}));
    EXPECT_EQ(fromObjects.skucount, 2);
    // 3 + 1 from the two objects.
    EXPECT_EQ(fromObjects.items, 4);
    EXPECT_EQ(fromRows.items, 4);
    const QJsonObject feed = readJson(path("objects.json"));
    EXPECT_EQ(feed, readJson(path("rows.json")));
    const QJsonObject offer = firstOf(attributesOf(feed, 0), "purchasable_offer");
    // 7.25 plus the markup of 0.5 gives 7.75.
    EXPECT_EQ(offer.value("our_price")
                  .toArray()
                  .first()
                  .toObject()
                  .value("schedule")
                  .toArray()
                  .first()
                  .toObject()
                  .value("value_with_tax")
                  .toDouble(),
              7.75);
    // The second object carries an FNSKU, so DEFAULT is replaced by the FBA channel.
    EXPECT_EQ(firstOf(attributesOf(feed, 1), "fulfillment_availability").value("fulfillment_channel_code"),
              "AMAZON_NA");
}

TEST_F(ListingFeed, AFailedWriteIsShownAndKeepsTheCounts) {
    QList<ListingFeedRow> rows{row("A"), row("B")};
    rows[0].quantity = "2";
    // The folder in this path does not exist, so the file cannot be opened for writing.
    const QString missing = folder.filePath("no such folder/feed.json");
    const OVCreateListingFeedResult r = ListingFeedUtils::GetListingFeed_fulfillby_data(missing, "DEFAULT", rows);
    EXPECT_FALSE(r.status);
    // The rows were fine and the document was counted before the write failed, so the counts stay:
    // 2 SKUs and 2 + 1 items. A refused row gives 0 for both.
    EXPECT_EQ(r.skucount, 2);
    EXPECT_EQ(r.items, 3);
    EXPECT_TRUE(r.error.startsWith("Cannot write the feed file")) << qPrintable(r.error);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(alerts.last().message, r.error);
    EXPECT_TRUE(Log::capturedContains(r.error));

    // The dimensions feed reports a failed write the same way, with its single SKU counted and one
    // more alert.
    const OVCreateListingFeedResult d =
        ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(missing, "SKU", "B0SBX00001", 1, 2, 3, 4);
    EXPECT_FALSE(d.status);
    EXPECT_EQ(d.skucount, 1);
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(ListingFeed, TheJsonOutputLineIsCapped) {
    // Collects the captured log lines that carry the document, so that their number can be checked
    // as well as their text.
    auto outputLines = [] {
        QStringList lines;
        for (const QString& line : Log::captured()) {
            if (line.startsWith("JSON Output: ")) lines.append(line);
        }
        return lines;
    };

    // A small document is logged whole.
    build({row("SMALL-1")});
    QFile small(path());
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    // Stops the test if there is no such line, because first() on an empty list is not allowed.
    ASSERT_EQ(outputLines().size(), 1);
    EXPECT_EQ(outputLines().first(), "JSON Output: " + QString::fromUtf8(small.readAll()));

    // A large one is cut, with a note of how much was logged.
    Log::clearCapture();
    QList<ListingFeedRow> rows;
    for (int i = 0; i < 1000; ++i) {
        ListingFeedRow r = row(QStringLiteral("BIG-%1").arg(i));
        r.conditionMessage = "UsedGood";
        r.note = QStringLiteral("Gebrauchsspuren überall, Ecke geknickt");  // not ASCII: cut on a character
        rows.append(r);
    }
    build(rows, "DEFAULT", "big.json");
    const qint64 size = QFileInfo(path("big.json")).size();
    // Makes sure that the document really exceeds the limit; otherwise nothing would be cut and
    // the checks below would mean little.
    ASSERT_GT(size, ListingFeedUtils::kLoggedJsonLimit);
    ASSERT_EQ(outputLines().size(), 1);
    const QString line = outputLines().first();
    // The limit counts bytes, so the line is measured as UTF-8: 13 for the prefix, the limit
    // itself, and up to 64 for the closing note.
    EXPECT_LE(line.toUtf8().size(), 13 + ListingFeedUtils::kLoggedJsonLimit + 64);
    EXPECT_TRUE(line.endsWith(QStringLiteral("of %1 bytes logged]").arg(size))) << qPrintable(line.right(80));
    // The umlaut takes two bytes in UTF-8; a cut between them would show up as a replacement
    // character.
    EXPECT_FALSE(line.contains(QChar::ReplacementCharacter));

    // With the feed category off there is no line at all.
    Log::clearCapture();
    // Filter rules hold for the whole process, so they are reset right after the build; otherwise
    // later tests would lose their log lines.
    QLoggingCategory::setFilterRules(QStringLiteral("orvanta.feeds.listing=false"));
    build({row("QUIET-1")});
    QLoggingCategory::setFilterRules(QString());
    // Turning the log line off must not change how the feed is built.
    EXPECT_TRUE(last.status);
    EXPECT_TRUE(outputLines().isEmpty());
}

TEST_F(ListingFeed, PackageDimensionsAreSentAsGiven) {
    // The marketplace decides the units but the numbers are not converted: 0.25 goes out as 0.25
    // pounds in one round and 0.25 kilograms in the other.
    for (const auto& [name, id, lengthUnit, weightUnit] :
         {std::tuple{"AMAZON.COM", kUS, "inches", "pounds"},
          std::tuple{"AMAZON.FR", QStringLiteral("A13V1IB3VIYZZH"), "centimeters", "kilograms"}}) {
        SCOPED_TRACE(name);
        selectMarketplace(name, id);
        // The arguments run width, length, height: 3, 4, 5. Being plain numbers, they could be
        // swapped without a compile error, so each has its own value here.
        const OVCreateListingFeedResult r = ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(
            path(), "A\tSKU", "B0SBX00001", 3, 4, 5, 0.25f);
        EXPECT_TRUE(r.status);
        const QJsonObject message = readJson(path()).value("messages").toArray().first().toObject();
        EXPECT_EQ(message.value("sku").toString(), "A\tSKU");  // not cleaned
        EXPECT_FALSE(message.contains("requirements"));
        const QJsonObject dimensions = firstOf(message.value("attributes").toObject(), "item_package_dimensions");
        EXPECT_EQ(dimensions, (QJsonObject{{"height", QJsonObject{{"unit", lengthUnit}, {"value", 5}}},
                                           {"width", QJsonObject{{"unit", lengthUnit}, {"value", 3}}},
                                           {"length", QJsonObject{{"unit", lengthUnit}, {"value", 4}}}}));
        EXPECT_EQ(firstOf(message.value("attributes").toObject(), "item_package_weight"),
                  (QJsonObject{{"marketplace_id", id}, {"unit", weightUnit}, {"value", 0.25}}));
    }
    // The dimensions feed does not write the document to the log, unlike the listing feed.
    EXPECT_FALSE(Log::capturedContains("JSON Output: "));
}

}  // namespace
