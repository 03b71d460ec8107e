// Lowest prices from offers replies, and the list price by mode and backup mode.
#include "catalog/ProcessOffers.h"

#include "OfferFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Runs one reply body through ProcessPrice alone, so these checks see the prices of a single reply
// before any merging across replies.
PriceValues only(const QByteArray& body) { return ProcessOffers::ProcessPrice(entry(body)); }

// The expected values go by position: the three used prices, the three new ones, then the New buy
// box before the Used buy box, and allLowest last. `actual` and `names` keep the same order, so a
// price field added to one of them has to be added to all three at the same place.
void expectPrices(const PriceValues& v, std::array<float, 9> expected) {
    const std::array<float, 9> actual = {v.lowUsedMFPrice, v.lowUsedFBAPrice,   v.lowUsed_All,
                                         v.lowNewMFPrice,  v.lowNewFBAPrice,    v.lowNew_All,
                                         v.lowNewBuyBoxPrice, v.lowUsedBuyBoxPrice, v.allLowest};
    const char* names[] = {"lowUsedMFPrice", "lowUsedFBAPrice",   "lowUsed_All",        "lowNewMFPrice", "lowNewFBAPrice",
                           "lowNew_All",     "lowNewBuyBoxPrice", "lowUsedBuyBoxPrice", "allLowest"};
    // The tolerance of 1e-5 spans a few float steps at these prices (about 2e-6 near 20), so a
    // rounding difference in the last bit passes while a cent does not. The name tells which of
    // the nine fields failed.
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << names[i];
}

// The merged record of the New and the Used reply of "B000PRICED".
PriceValues merged() {
    const QList<PriceValues> records = ProcessOffers::ProcessPrices(QList{entry(newReply()), entry(usedReply())});
    // A gtest ASSERT needs a void function, so the size is only expected here; value(0) below then
    // gives a default record instead of reading past an empty list.
    EXPECT_EQ(records.size(), 1);
    return records.value(0);
}

}  // namespace

// ---------------------------------------------------------------- lowest prices

TEST(LowestPrices, OneReplyOffersBeforeSummary) {
    //                 usedMF usedFBA usedAll newMF  newFBA newAll newBB  usedBB all
    expectPrices(only(newReply()), {0, 0, 0, 18.99f, 19.50f, 18.99f, 19.75f, 0, 18.99f});
    // The mirror of the New reply: the lower of 9.50 and 12.00 becomes both the used overall price
    // and allLowest, and the new fields stay 0.
    expectPrices(only(usedReply()), {9.50f, 12.00f, 9.50f, 0, 0, 0, 0, 12.50f, 9.50f});
    // expectPrices compares prices only, so the ASIN is checked apart.
    EXPECT_EQ(only(newReply()).ASIN, "B000PRICED");
}

// Each body isolates one rule of ProcessPrice. In the "mint" case the offers at 7.00 and 6.50 lose
// to the summary's 4.00 and 5.00, which end as the used MF and FBA prices. A buy-box price fills
// its own field but not the lowest ones: 30.00 leaves lowNew_All and allLowest at 0. Within one
// reply an offer costing 0 beats one at 9.00, so the result is no price, whereas the merge across
// replies passes over zeros.
TEST(LowestPrices, EdgesOfOneReply) {
    // A payload without content: ASIN "" and nine zeros.
    const PriceValues none = ProcessOffers::ProcessPrice(ItemOffersResponse{});
    EXPECT_EQ(none.ASIN, "");
    expectPrices(none, {0, 0, 0, 0, 0, 0, 0, 0, 0});

    // One new FBA offer at 10.00 plus 0.00 shipping and no summary.
    expectPrices(only(R"({"payload": {"ASIN": "B000000001", "Offers": [
        {"SubCondition": "NEW", "IsFulfilledByAmazon": true, "ListingPrice": {"Amount": 10.0}, "Shipping": {"Amount": 0.0}}]}})"),
                 {0, 0, 0, 0, 10.0f, 10.0f, 0, 0, 10.0f});

    // Any sub-condition but "new" is used, none included; channels by letter case.
    expectPrices(only(replyBody("B1", "Used", {offer("mint", false, 7.0), R"({"ListingPrice": {"Amount": 6.5}})"},
                                {lowest("Used", "AMAZON", 5.0), lowest("used", "Marketplace", 4.0)})),
                 {4.0f, 5.0f, 4.0f, 0, 0, 0, 0, 0, 4.0f});

    // Buy-box entries of other conditions, and without a landed price, change nothing.
    expectPrices(only(R"({"payload": {"ASIN": "B1", "Summary": {"BuyBoxPrices": [
        {"condition": "Collectible", "LandedPrice": {"Amount": 3.0}}, {"condition": "new"},
        {"condition": "NEW", "LandedPrice": {"Amount": 30.0}}]}}})"),
                 {0, 0, 0, 0, 0, 0, 30.0f, 0, 0});

    // An offer with neither listing price nor shipping costs 0, which reads as no price.
    expectPrices(only(replyBody("B1", "New", {R"({"SubCondition": "new"})", offer("new", false, 9.0)})),
                 {0, 0, 0, 0, 0, 0, 0, 0, 0});

    // Equal prices keep the field.
    expectPrices(only(replyBody("B1", "New", {offer("new", false, 9.0), offer("new", false, 9.0)})),
                 {0, 0, 0, 9.0f, 0, 9.0f, 0, 0, 9.0f});
}

// Either reply may arrive first, so the merge must not depend on which one created the record. The
// two replies fill different fields, and allLowest has to be the minimum across both: 9.50 from
// the Used reply against 18.99 from the New one.
TEST(LowestPrices, NewAndUsedRepliesOfOneAsinMergeTheSameInBothOrders) {
    const PriceValues newFirst = merged();
    const QList<PriceValues> usedFirst = ProcessOffers::ProcessPrices(QList{entry(usedReply()), entry(newReply())});
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(usedFirst.size(), 1);
    //                 usedMF usedFBA usedAll newMF  newFBA  newAll  newBB   usedBB  all
    const std::array<float, 9> expected = {9.50f, 12.00f, 9.50f, 18.99f, 19.50f, 18.99f, 19.75f, 12.50f, 9.50f};
    expectPrices(newFirst, expected);
    expectPrices(usedFirst.first(), expected);
    EXPECT_EQ(newFirst.ASIN, "B000PRICED");
}

TEST(LowestPrices, MergingTakesTheLowerPositivePrice) {
    struct Case {
        float first, second, merged;
    };
    // 0 never wins and never blocks a later positive price; allLowest merges alike.
    const Case cases[] = {{0, 12.0f, 12.0f}, {15.0f, 12.0f, 12.0f}, {12.0f, 0, 12.0f}, {20.0f, 8.0f, 8.0f}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        // A price of 0 is turned into a reply with an empty offer list, so it stands for "nothing
        // found". Both forms carry the same ASIN and condition, which is what makes the two
        // replies meet in one record.
        auto reply = [](float price) {
            return price > 0 ? entry(replyBody("B000000009", "Used", {offer("good", false, price)}))
                             : entry(replyBody("B000000009", "Used", {}));
        };
        const QList<PriceValues> records = ProcessOffers::ProcessPrices(QList{reply(c.first), reply(c.second)});
        // A failure here ends the whole test, not just this case, because records[0] below would
        // be out of range.
        ASSERT_EQ(records.size(), 1);
        // The lone offer is merchant-fulfilled and used, so the same price must show up as the MF
        // price, the used overall price and the overall lowest. For 15.00 then 12.00 all three
        // become 12.00.
        EXPECT_FLOAT_EQ(records[0].lowUsed_All, c.merged);
        EXPECT_FLOAT_EQ(records[0].lowUsedMFPrice, c.merged);
        EXPECT_FLOAT_EQ(records[0].allLowest, c.merged);
    }
}

TEST(LowestPrices, OneRecordPerAsinInFirstSeenOrder) {
    // Five replies make three records. The third one belongs to the ASIN of the first and is
    // merged into position 0, lowering its 5.00 to 4.00, rather than being appended after
    // B000000001.
    const QList<PriceValues> records = ProcessOffers::ProcessPrices(QList{
        entry(replyBody("B000000002", "New", {offer("new", true, 5)})), entry(replyBody("B000000001", "New", {})),
        entry(replyBody("B000000002", "Used", {offer("good", true, 4)})), ItemOffersResponse{}, ItemOffersResponse{}});
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].ASIN, "B000000002");
    EXPECT_FLOAT_EQ(records[0].allLowest, 4.0f);
    EXPECT_EQ(records[1].ASIN, "B000000001");
    EXPECT_EQ(records[2].ASIN, "");  // replies without payload share the empty ASIN
    // No list of replies at all gives an empty result, not a record with an empty ASIN.
    EXPECT_TRUE(ProcessOffers::ProcessPrices(std::nullopt).isEmpty());
}

// ---------------------------------------------------------------- price by mode

TEST(PriceByMode, EveryModeOnTheSameOffers) {
    const PriceValues record = merged();
    // PriceMode takes the mode name, a value and a switch: 0 reads the value as an amount, 1 as a
    // percentage. The three columns are the results for no adjustment, -1.00 and +10 %.
    struct Case {
        const char* mode;
        float source;    // no adjustment
        float minus1;    // amount -1.00
        float plus10pc;  // +10 %
    };
    // The +10 % column is rounded to cents: 18.99 gives 20.889 and so 20.89, and 19.75 gives
    // 21.725 and so 21.73. The last three modes have no source price, and their zeros in the minus
    // column show that no adjustment is applied then, or it would read -1.00.
    const Case cases[] = {
        {"USED - Lowest MF", 9.50f, 8.50f, 10.45f},   {"USED - Lowest FBA", 12.00f, 11.00f, 13.20f},
        {"USED - Buy Box", 12.50f, 11.50f, 13.75f},   {"USED - Lowest All", 9.50f, 8.50f, 10.45f},
        {"NEW - Lowest MF", 18.99f, 17.99f, 20.89f},  {"NEW - Lowest FBA", 19.50f, 18.50f, 21.45f},
        {"NEW - Buy Box", 19.75f, 18.75f, 21.73f},    {"NEW - Lowest All", 18.99f, 17.99f, 20.89f},
        {"ALL - Lowest", 9.50f, 8.50f, 10.45f},       {"Sales Rank", 0, 0, 0},
        {"MF Fee Preview", 0, 0, 0},                  {"No Such Mode", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString mode = QString::fromLatin1(c.mode);
        EXPECT_FLOAT_EQ(ProcessOffers::CalculateSourcePrice_mode(&record, PriceMode{mode, 0, 0}), c.source);
        // With a zero adjustment and no backup, the full calculation must come down to the bare
        // source price.
        EXPECT_NEAR(ProcessOffers::CalculatePrice_mode_backup(&record, PriceMode{mode, 0, 0}, nullptr), c.source, 1e-5);
        EXPECT_NEAR(ProcessOffers::CalculatePrice_mode_backup(&record, PriceMode{mode, -1.0f, 0}, nullptr), c.minus1,
                    1e-5);
        EXPECT_FLOAT_EQ(ProcessOffers::CalculatePrice_mode_backup(&record, PriceMode{mode, 10.0f, 1}, nullptr),
                        c.plus10pc);
        // A missing record is accepted for every mode in the table and counts as no source price.
        EXPECT_EQ(ProcessOffers::CalculateSourcePrice_mode(nullptr, PriceMode{mode, 0, 0}), 0.0f);
    }
    // A fixed price whatever the offers, with no record at all too.
    EXPECT_FLOAT_EQ(ProcessOffers::CalculatePrice_mode_backup(&record, PriceMode{"Default Price", 24.99f, 1}, nullptr),
                    24.99f);
    // The switch is 1 in the check before and 0 here, and both give 24.99: for "Default Price" the
    // value is the price itself, not a percentage or an amount to add.
    EXPECT_FLOAT_EQ(ProcessOffers::CalculatePrice_mode_backup(nullptr, PriceMode{"Default Price", 24.99f, 0}, nullptr),
                    24.99f);
}

TEST(PriceByMode, BackupModeOnlyWhenTheRuleFindsNoSourcePrice) {
    // Only the New reply was asked: no used prices at all.
    const PriceValues newOnly = ProcessOffers::ProcessPrices(QList{entry(newReply())}).value(0);
    struct Case {
        const char* name;
        PriceMode rule;
        std::optional<PriceMode> backup;
        float price;
    };
    // The backup replaces the rule as a whole, so the rule's own adjustment is not carried over:
    // in the case by amount, 19.75 + 0.25 gives 20.00 and the rule's 5 plays no part. By percent,
    // 19.50 less 10 % gives 17.55. A fixed price that is 0 or the unseen marker counts as not
    // found and also hands over to the backup, for example 18.99 + 1 = 19.99.
    const Case cases[] = {
        {"rule finds its price", {"NEW - Lowest FBA", -0.01f, 0}, PriceMode{"Default Price", 15, 0}, 19.49f},
        {"no used offers, backup by percent", {"USED - Lowest MF", 5, 0}, PriceMode{"NEW - Lowest FBA", -10, 1}, 17.55f},
        {"no used offers, backup by amount", {"USED - Buy Box", 5, 0}, PriceMode{"NEW - Buy Box", 0.25f, 0}, 20.00f},
        {"no used offers, fixed backup", {"USED - Lowest All", 5, 1}, PriceMode{"Default Price", 15, 1}, 15.00f},
        {"no used offers, no backup", {"USED - Lowest MF", 0, 0}, std::nullopt, 0},
        {"backup finds nothing either", {"USED - Lowest MF", 0, 0}, PriceMode{"USED - Lowest FBA", 0, 0}, 0},
        {"fixed price 0 is no price", {"Default Price", 0, 0}, PriceMode{"NEW - Lowest MF", 0, 0}, 18.99f},
        {"the unseen marker is no price", {"Default Price", 1e9f, 0}, PriceMode{"NEW - Lowest MF", 1, 0}, 19.99f},
        {"Sales Rank is no price source", {"Sales Rank", 0, 0}, PriceMode{"Default Price", 7.5f, 0}, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes the backup as a pointer that may be null. It points into the case
        // table, which outlives the call.
        EXPECT_NEAR(ProcessOffers::CalculatePrice_mode_backup(&newOnly, c.rule, c.backup ? &*c.backup : nullptr),
                    c.price, 1e-5);
    }
}

TEST(PriceByMode, AdjustmentsRoundToCentsHalvesAwayFromZero) {
    struct Case {
        float source;
        float value;
        qint64 by;
        float price;
    };
    // Amounts and percentages treat a result that is not positive differently. 20.00 - 25.00 falls
    // back to the source price 20.00, while 10.00 less 150 % ends at 0. The cases marked "exactly"
    // have values that a float holds without error, so they test the half itself: 2.50 * 1.05 =
    // 2.625 becomes 2.63.
    const Case cases[] = {
        {20.00f, -0.01f, 0, 19.99f},
        {20.00f, -25.00f, 0, 20.00f},  // the sum is not positive: the source price stays
        {20.00f, -20.00f, 0, 20.00f},
        {10.00f, 10, 1, 11.00f},
        {10.00f, -10, 1, 9.00f},
        {9.99f, 5, 1, 10.49f},      // 10.4895
        {10.00f, 1.25f, 1, 10.13f},  // exactly 10.125: half away from zero
        {20.00f, 0.625f, 1, 20.13f},  // exactly 20.125
        {2.50f, 5, 1, 2.63f},        // exactly 2.625
        {10.00f, -100, 1, 0},
        {10.00f, -150, 1, 0},  // a negative price is no price
        {10.00f, 0, 1, 10.00f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " by " << c.value << (c.by ? " %" : " $"));
        // The source price is handed in directly, so the mode only has to be one that can be
        // adjusted; no offers are looked up.
        const PriceMode rule{"USED - Buy Box", c.value, c.by};
        // Tighter than elsewhere: neighbouring floats near 20 lie about 1.9e-6 apart, so there the
        // result must be the very float of the cent value.
        EXPECT_NEAR(ProcessOffers::matchMyPrice_pricemode(c.source, &rule), c.price, 1e-6);
    }
    // Three rules that leave the price alone: a fixed mode, no rule, and a rule with an empty
    // name. Applied as 5 %, they would give 12.96.
    const PriceMode fixed{"Default Price", 5, 1};
    EXPECT_FLOAT_EQ(ProcessOffers::matchMyPrice_pricemode(12.34f, &fixed), 12.34f);
    EXPECT_FLOAT_EQ(ProcessOffers::matchMyPrice_pricemode(12.34f, nullptr), 12.34f);
    const PriceMode unnamed{"", 5, 1};
    EXPECT_FLOAT_EQ(ProcessOffers::matchMyPrice_pricemode(12.34f, &unnamed), 12.34f);
}

TEST(PriceByMode, ANegativeListPriceIsNoPriceAndTheBackupIsNotRunForIt) {
    // One buy-box price is set on a default record; the other prices keep their defaults, which
    // the last check needs.
    PriceValues record = PriceValues::InitWithDefaults();
    record.lowUsedBuyBoxPrice = 10.00f;
    const PriceMode rule{"USED - Buy Box", -150, 1};
    const PriceMode backup{"Default Price", 15, 0};
    // 10.00 less 150 % is -5.00, reported as 0. The source price was found, so the fixed 15.00 of
    // the backup must not appear: the backup depends on the source price, not on the final result.
    EXPECT_EQ(ProcessOffers::CalculatePrice_mode_backup(&record, rule, &backup), 0.0f);
    // The unseen marker is never a source price.
    EXPECT_EQ(ProcessOffers::CalculateSourcePrice_mode(&record, PriceMode{"USED - Lowest MF", 0, 0}), 0.0f);
}

TEST(PriceByMode, ModeNamesAndTheirStoredCodes) {
    struct Case {
        const char* text;
        const char* encoded;
        const char* decoded;
    };
    // Every text goes through both functions, so display names, codes and older-style names such
    // as "Low Used FBA Price" are all valid input to either. "USED - Lowest MF" is encoded as
    // itself although a code for it can be decoded, so stored values may be in both forms. Unknown
    // texts pass through unchanged.
    const Case cases[] = {
        {"", "MATCH_PRICE_DEFAULT", "Default Price"},
        {"Default Price", "MATCH_PRICE_DEFAULT", "Default Price"},
        {"MATCH_PRICE_DEFAULT", "MATCH_PRICE_DEFAULT", "Default Price"},
        {"USED - Lowest All", "MATCH_PRICE_LOW_USED_ALL", "USED - Lowest All"},
        {"USED - Lowest MF", "USED - Lowest MF", "USED - Lowest MF"},
        {"MATCH_PRICE_LOW_USED_MF", "MATCH_PRICE_LOW_USED_MF", "USED - Lowest MF"},
        {"Low Used FBA Price", "MATCH_PRICE_LOW_USED_FBA", "USED - Lowest FBA"},
        {"Used Buybox Price", "MATCH_PRICE_LOW_USED_BUYBOX", "USED - Buy Box"},
        {"Low New Buybox Price", "MATCH_PRICE_LOW_NEW_BUYBOX", "NEW - Buy Box"},
        {"New Buybox Price", "MATCH_PRICE_LOW_NEW_BUYBOX", "NEW - Buy Box"},
        {"Low New MF Price", "MATCH_PRICE_LOW_NEW_MF", "NEW - Lowest MF"},
        {"MATCH_PRICE_LOW_NEW_FBA", "MATCH_PRICE_LOW_NEW_FBA", "NEW - Lowest FBA"},
        {"NEW - Lowest All", "MATCH_PRICE_LOW_NEW_ALL", "NEW - Lowest All"},
        {"ALL - Lowest", "MATCH_PRICE_ALL", "ALL - Lowest"},
        {"MF Fee Preview", "EXTENDED_DATA_FEE", "MF Fee Preview"},
        {"EXTENDED_DATA_SALE_RANK", "EXTENDED_DATA_SALE_RANK", "Sales Rank"},
        {"Your Price", "Your Price", "Your Price"},
        {"match_price_all", "match_price_all", "match_price_all"},  // letter case matters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProcessOffers::encodePriceMode(QString::fromLatin1(c.text)), QString::fromLatin1(c.encoded));
        EXPECT_EQ(ProcessOffers::decodePriceMode(QString::fromLatin1(c.text)), QString::fromLatin1(c.decoded));
    }
    // Every display name comes back unchanged after encoding and decoding.
    for (const char* name : {"Default Price", "USED - Lowest MF", "USED - Lowest FBA", "USED - Buy Box",
                             "USED - Lowest All", "NEW - Lowest MF", "NEW - Lowest FBA", "NEW - Buy Box",
                             "NEW - Lowest All", "ALL - Lowest", "MF Fee Preview", "Sales Rank", "FixedPrice",
                             "Buy Cost + FBA Fees", "Buy Cost + MF Fees + Est. MF Shipping", "Your Price"}) {
        // The list also holds names such as "FixedPrice" that have no code in the table above;
        // they survive because both functions leave unknown text alone.
        EXPECT_EQ(ProcessOffers::decodePriceMode(ProcessOffers::encodePriceMode(name)), QString::fromLatin1(name));
    }
}

TEST(PriceByMode, WhichModesNeedNewOrUsedOffers) {
    struct Case {
        const char* mode;
        bool isNew, isUsed;
    };
    // "ALL - Lowest" needs both kinds of offers, a fixed price neither. The last row shows that
    // the stored code is not recognised here, so a stored mode has to be decoded before it is
    // asked about.
    const Case cases[] = {
        {"ALL - Lowest", true, true},       {"Default Price", false, false},   {"", false, false},
        {"NEW - Lowest All", true, false},  {"NEW - Buy Box", true, false},     {"NEW - Lowest FBA", true, false},
        {"NEW - Lowest MF", true, false},   {"USED - Lowest All", false, true}, {"USED - Buy Box", false, true},
        {"USED - Lowest FBA", false, true}, {"USED - Lowest MF", false, true},  {"Your Price", false, false},
        {"MATCH_PRICE_ALL", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ProcessOffers::isNewPrices(c.mode), c.isNew);
        EXPECT_EQ(ProcessOffers::isUsedPrices(c.mode), c.isUsed);
    }
    // A valid price is above zero and is not the unseen marker 1e9, the two ways in which a field
    // can say that nothing was found.
    EXPECT_TRUE(ProcessOffers::IsPriceValid(0.01f));
    EXPECT_FALSE(ProcessOffers::IsPriceValid(0));
    EXPECT_FALSE(ProcessOffers::IsPriceValid(-1));
    EXPECT_FALSE(ProcessOffers::IsPriceValid(1e9f));
    EXPECT_EQ(PriceMode::InitWithDefaults(), (PriceMode{"Default Price", 0, 0}));
}
