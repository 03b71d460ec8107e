// The minimum and maximum price rules: both passes, the rules the settings
// describe in simple and advanced mode, and the backup rule of the settings.
#include "app/Settings.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "catalog/PricingRules.h"
#include "catalog/ProcessOffers.h"

#include "OfferFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Checks how the lowest and highest allowed price of a product are worked out from a rule, and how
// such rules are read from the settings. A bound takes two passes: the first works from the
// competitor prices of a record and puts in the rule's fallback where fees or the product's own
// price are needed, and the second replaces that fallback once those figures are there. The
// competitor prices come from the fixture replies, so the expected numbers change with them. The
// settings are one shared object, so what a test stores stays in place for the loads that follow
// it.
Settings& settings() { return Settings::shared(); }

void store(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [key, value] : values) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
}

// The New and the Used reply carry the same ASIN, so the record at index 0 holds the prices of
// both. On an empty list value(0) returns a default-built record instead of failing.
PriceValues offers() { return ProcessOffers::ProcessPrices(QList{entry(newReply()), entry(usedReply())}).value(0); }

}  // namespace

TEST(MinMaxRules, FirstPass) {
    const PriceValues record = offers();
    PriceValues noFBA = record;
    // A price of 0 counts as missing, which is what sends the "NEW - Lowest FBA" rule to its
    // fallback of 9.00 below.
    noFBA.lowNewFBAPrice = 0;
    struct Case {
        const char* name;
        // The braces fill mode, by, adjustment and fallback, in that order; by 0 adjusts by an
        // amount and by 1 by a percentage. "FixedPrice" takes the adjustment itself as the bound,
        // so it needs neither a record nor the fallback.
        MinMaxConfig rule;
        const PriceValues* record;
        float bound;
    };
    // The competitor cases start from the fixture's figures: 19.50 - 1.00 = 18.50 for the lowest
    // new FBA price, 9.50 + 20 % = 11.40 for the lowest used one, and 9.50 - 20 = -10.50, which
    // this pass does not cut off at 0.
    const Case cases[] = {
        {"fixed, with offers", {"FixedPrice", 0, 5.00f, 1.00f}, &record, 5.00f},
        {"fixed, without offers", {"FixedPrice", 1, 5.00f, 1.00f}, nullptr, 5.00f},
        {"competitor price minus 1.00", {"NEW - Lowest FBA", 0, -1.00f, 9.00f}, &record, 18.50f},
        {"competitor price missing", {"NEW - Lowest FBA", 0, -1.00f, 9.00f}, &noFBA, 9.00f},
        {"competitor price plus 20 %", {"USED - Lowest All", 1, 20, 0}, &record, 11.40f},
        // 19.75 - 10 % is 17.775, which as a float lies just below the half.
        {"minus 10 % of the buy box", {"NEW - Buy Box", 1, -10, 0}, &record, 17.77f},
        {"no record", {"ALL - Lowest", 0, 1, 3.25f}, nullptr, 3.25f},
        {"cost-based waits for the fees", {"Buy Cost + FBA Fees", 0, 1, 2.00f}, &record, 2.00f},
        {"your price waits for the price", {"Your Price", 1, -20, 6.00f}, &record, 6.00f},
        {"unknown mode", {"Whatever", 0, 1, 4.00f}, &record, 4.00f},
        {"a first pass may go below 0", {"USED - Lowest MF", 0, -20, 0}, &record, -10.50f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ProcessOffers::CalculateMinMaxPrice_minMaxConfig(c.record, c.rule), c.bound, 1e-5);
    }
}

TEST(MinMaxRules, SecondPass) {
    struct Case {
        const char* name;
        MinMaxConfig rule;
        // "bound" is what the first pass left behind and "result" what the second returns. Rules
        // settled in the first pass hand the bound back, while cost-based and "Your Price" rules
        // work out a new one.
        float price, cpu, fbafee, mffee, bound, result;
    };
    // A percentage on a cost-based rule applies to the fee, not to the sum: 2.00 + 5.00 + 10 % of
    // 5.00 = 7.50, where 10 % of the sum would give 7.70. A fee or price of 0 leads to the
    // fallback, and the cut at 0 comes last, so a fallback of -2.00 ends as 0.
    const Case cases[] = {
        {"fixed stays", {"FixedPrice", 0, 5, 0}, 30, 3, 4.5f, 5, 5.00f, 5.00f},
        {"competitor bound stays", {"NEW - Lowest FBA", 0, -1, 9}, 30, 3, 4.5f, 5, 18.50f, 18.50f},
        {"cost + FBA fee + 1.00", {"Buy Cost + FBA Fees", 0, 1.00f, 2}, 30, 3.00f, 4.50f, 5, 2, 8.50f},
        {"no FBA fee: fallback", {"Buy Cost + FBA Fees", 0, 1.00f, 2}, 30, 3.00f, 0, 5, 2, 2.00f},
        {"cost + MF fee + 10 %", {"Buy Cost + MF Fees + Est. MF Shipping", 1, 10, 0}, 30, 2.00f, 4.5f, 5.00f, 0, 7.50f},
        {"your price - 20 %", {"Your Price", 1, -20, 3}, 30.00f, 2, 4.5f, 5, 0, 24.00f},
        {"no price: fallback", {"Your Price", 1, -20, 3}, 0, 2, 4.5f, 5, 0, 3.00f},
        {"never below 0", {"Your Price", 1, -20, -2.00f}, 0, 2, 4.5f, 5, 0, 0},
        {"a negative bound so far becomes 0", {"FixedPrice", 0, -3, 0}, 30, 2, 4.5f, 5, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ProcessOffers::processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
                        c.price, c.cpu, c.fbafee, c.mffee, c.bound, c.rule),
                    c.result, 1e-5);
    }
}

TEST(MinMaxRules, BothPassesOfAProductInSimpleMode) {
    // In simple mode each typed price becomes a "FixedPrice" rule with the same number as
    // adjustment and fallback; a leading "$" is dropped in reading.
    store({{"MinMaxMode", "0"}, {"minPrice", "$4.99"}, {"maxPrice", "25"}});
    MinMaxConfig minRule = MinMaxConfig::InitWithDefaults();
    MinMaxConfig maxRule = MinMaxConfig::InitWithDefaults();
    PricingRules::loadSetting_MinMax(settings(), minRule, maxRule);
    EXPECT_EQ(minRule, (MinMaxConfig{"FixedPrice", 0, 4.99f, 4.99f}));
    EXPECT_EQ(maxRule, (MinMaxConfig{"FixedPrice", 0, 25.0f, 25.0f}));

    const PriceValues record = offers();
    OVProductDetails product;
    // PriceMode puts the amount before by, the reverse of MinMaxConfig. Here 18.99 - 0.01 gives
    // 18.98.
    product.price = ProcessOffers::CalculatePrice_mode_backup(&record, PriceMode{"NEW - Lowest MF", -0.01f, 0}, nullptr);
    product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, minRule);
    product.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, maxRule);
    product.fbafee = 4.5f;
    product.mffee = 6;
    product.cpu = 2;
    ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
    EXPECT_FLOAT_EQ(product.price, 18.98f);
    EXPECT_FLOAT_EQ(product.minprice, 4.99f);
    EXPECT_FLOAT_EQ(product.maxprice, 25.0f);
}

TEST(MinMaxRules, BothPassesOfAProductInAdvancedMode) {
    // "AutoMaxMode" is not among these keys, and the checks below need it to be empty when the
    // rules are loaded.
    store({{"MinMaxMode", "1"},
           {"AutoMinMode", "MATCH_PRICE_LOW_USED_ALL"},  // an older stored code
           {"AutoMinBy", "minus %"},
           {"AutoMinValue", "10"},
           {"FallMinPrice", "3.50"},
           {"AutoMaxBy", "%"},
           {"AutoMaxValue", "-15"},
           {"FallMaxPrice", "40"}});
    MinMaxConfig minRule = MinMaxConfig::InitWithDefaults();
    MinMaxConfig maxRule = MinMaxConfig::InitWithDefaults();
    PricingRules::loadSetting_MinMax(settings(), minRule, maxRule);
    // A stored code is read as the mode it names, so the engine knows it.
    EXPECT_EQ(minRule, (MinMaxConfig{"USED - Lowest All", 1, -10, 3.5f}));
    // An empty mode becomes "Your Price" and is stored; the old form "%" with a
    // negative amount is "minus %" and stays as it was stored.
    EXPECT_EQ(maxRule, (MinMaxConfig{"Your Price", 1, -15, 40}));
    EXPECT_EQ(settings().stringValue("AutoMaxMode"), "Your Price");
    EXPECT_EQ(settings().stringValue("AutoMaxBy"), "%");

    const PriceValues record = offers();
    EXPECT_FLOAT_EQ(ProcessOffers::CalculateMinMaxPrice_minMaxConfig(nullptr, minRule), 3.5f);
    EXPECT_FLOAT_EQ(ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, minRule), 8.55f);  // 9.50 - 10 %

    OVProductDetails product;
    product.price = 20.00f;
    // The two bounds part ways here: the minimum is final after this pass, since it follows a
    // competitor price, while the maximum only holds its fallback.
    product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, minRule);
    product.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, maxRule);
    EXPECT_FLOAT_EQ(product.maxprice, 40);  // "Your Price" waits for the second pass
    // The price of 20.00 must be set before this call, as the maximum is taken from it: 20.00 - 15
    // % = 17.00.
    ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
    EXPECT_FLOAT_EQ(product.minprice, 8.55f);
    EXPECT_FLOAT_EQ(product.maxprice, 17.00f);

    // Cost-based minimum, amount form: the adjustment applies to the fee only.
    store({{"AutoMinMode", "Buy Cost + FBA Fees"}, {"AutoMinBy", "minus $"}, {"AutoMinValue", "2.50"}, {"FallMinPrice", ""}});
    // Only the keys of the minimum were stored again, so the maximum loads as before. The empty
    // fallback text is read as 0, which is why the first pass below gives 0.
    PricingRules::loadSetting_MinMax(settings(), minRule, maxRule);
    EXPECT_EQ(minRule, (MinMaxConfig{"Buy Cost + FBA Fees", 0, -2.5f, 0}));
    product.cpu = 3;
    product.fbafee = 6.25f;
    product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&record, minRule);
    EXPECT_EQ(product.minprice, 0.0f);
    // 3.00 + 6.25 - 2.50 = 6.75 takes the place of the fallback.
    ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
    EXPECT_FLOAT_EQ(product.minprice, 6.75f);
}

TEST(MinMaxRules, AdvancedFormsAndAmounts) {
    struct Case {
        const char* by;
        const char* value;
        quint64 expectBy;
        float expectValue;
        const char* storedBy;  // what "AutoMinBy" holds afterwards
    };
    // With "plus" or "minus" in the text the word sets the sign and the number's own sign is
    // dropped, so "plus %" with -10 gives +10. "$", "0" and "1" keep the typed sign. A missing
    // text is filled in by the sign of the amount and stored, and an unknown one is read as "minus
    // %" but left as it was.
    const Case cases[] = {
        {"minus %", "10", 1, -10, "minus %"},  {"plus %", "-10", 1, 10, "plus %"},
        {"minus $", "2.50", 0, -2.5f, "minus $"}, {"plus $", "$1.25", 0, 1.25f, "plus $"},
        {"", "3", 0, 3, "plus $"},              {"", "-3", 0, -3, "minus $"},
        {"$", "-4", 0, -4, "$"},                {"0", "4", 0, 4, "0"},
        {"1", "-4", 1, -4, "1"},                {"other", "4", 1, -4, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.by << "\" " << c.value);
        // The key is shared by all cases, so without the removal the two cases with no text would
        // load the one left by the case before.
        settings().remove("AutoMinBy");
        store({{"MinMaxMode", "2"}, {"AutoMinMode", "USED - Buy Box"}, {"AutoMinValue", c.value}});
        if (*c.by) store({{"AutoMinBy", c.by}});
        MinMaxConfig minRule, maxRule;
        PricingRules::loadSetting_MinMax(settings(), minRule, maxRule);
        EXPECT_EQ(minRule.by, c.expectBy);
        EXPECT_FLOAT_EQ(minRule.AdjustmentValue, c.expectValue);
        EXPECT_EQ(settings().stringValue("AutoMinBy"), QString::fromLatin1(c.storedBy));
    }
}

TEST(MinMaxRules, BackupRuleFromTheSettings) {
    struct Case {
        const char* mode;
        const char* value;
        const char* by;
        PriceMode expected;
    };
    // The default mode keeps just the size of the amount and is never a percentage: "-12.5" with
    // "minus %" becomes 12.5 with by 0. An empty amount is read as 0.
    const Case cases[] = {
        {"MATCH_PRICE_LOW_USED_MF", "2.50", "minus $", {"USED - Lowest MF", -2.5f, 0}},
        {"USED - Buy Box", "5", "minus %", {"USED - Buy Box", -5, 1}},
        {"NEW - Buy Box", "$1.50", "", {"NEW - Buy Box", -1.5f, 0}},  // empty by means "$", without "plus"
        {"NEW - Buy Box", "1.50", "plus %", {"NEW - Buy Box", 1.5f, 1}},
        {"", "-12.5", "minus %", {"Default Price", 12.5f, 0}},
        {"MATCH_PRICE_DEFAULT", "", "plus %", {"Default Price", 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        store({{"BACKUP_PRICE_MODE", c.mode}, {"BACKUP_PRICE_VALUE", c.value}, {"BACKUP_PRICE_BY", c.by}});
        EXPECT_EQ(PricingRules::loadSetting_BackupPrice(settings()), c.expected);
    }
}

TEST(MinMaxRules, SecondPassOfAScanListRowWritesTwoDecimals) {
    ScanListObject row;
    row.setPriceTotal("30");
    row.setPricePerUnit("2");
    row.setFbafee("5.50");
    row.setMffee("0");
    row.setMin("1");
    row.setMax("9");
    // The row holds its figures as text. The minimum is 2 + 5.50 = 7.50, and both old bounds, "1"
    // and "9", are replaced.
    ProcessOffers::processFutherMinMax1_minmode_maxmode(row, MinMaxConfig{"Buy Cost + FBA Fees", 0, 0, 0},
                                                         MinMaxConfig{"Buy Cost + MF Fees + Est. MF Shipping", 0, 1, 0});
    EXPECT_EQ(row.min(), "7.50");
    EXPECT_EQ(row.max(), "0.00");  // no MF fee: the fallback 0
    // The fixed 4 is not written, because a fixed bound belongs to the first pass. The maximum is
    // 30 + 12.5 % = 33.75.
    ProcessOffers::processFutherMinMax1_minmode_maxmode(row, MinMaxConfig{"FixedPrice", 0, 4, 0},
                                                         MinMaxConfig{"Your Price", 1, 12.5f, 0});
    EXPECT_EQ(row.min(), "7.50");  // a first-pass rule keeps the row's bound
    EXPECT_EQ(row.max(), "33.75");
}
