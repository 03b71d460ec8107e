#include "ToolboxTestSupport.h"
#include "app/Settings.h"
#include "app/Utilities.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QDateTime kMarch5Noon(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

void set(const char* key, const QVariant& value) { Settings::shared().setValue(key, value); }

// Expands `pattern` with the settings and arguments given.
struct Build {
    QString salesRank = "45678";
    std::optional<QString> condition = std::nullopt;
    std::optional<SupplierObject> supplier = std::nullopt;
    float cpu = 0;
    float price = 0;
    QString operator()(const QString& pattern) const {
        set("SKUPattern", pattern);
        return Utilities::BuildSKU_con_sup_cpu_price(salesRank, condition, supplier, cpu, price);
    }
};

}  // namespace

TEST(SkuPattern, FirstSkuStoresAndUsesTheDefaultPattern) {
    FreshRoots roots;
    LocalZone zone("UTC0");
    FixedClock clock(kMarch5Noon);
    set("skuPrefix", "BK");
    set("skuNumber", 27);
    EXPECT_EQ(Utilities::BuildSKU_con_sup_cpu_price("", std::nullopt, std::nullopt, 0, 0), "BK-0027-3-5-2026");
    EXPECT_EQ(Utilities::getValue("SKUPattern"), "[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]");
    EXPECT_EQ(Utilities::getValue("SKUSeparator"), "-");
    // Written through at once.
    EXPECT_TRUE(readFile(Paths::settingsFile()).contains("SKUSeparator=-"));
}

TEST(SkuPattern, StoredPatternIsAnsweredTrimmedAndLeftAsStored) {
    FreshRoots roots;
    set("SKUPattern", "  [PREFIX]-[DAY]\n\t");
    EXPECT_EQ(Utilities::getSKUPattern(), "[PREFIX]-[DAY]");
    EXPECT_EQ(Utilities::getValue("SKUPattern"), "  [PREFIX]-[DAY]\n\t");
    EXPECT_FALSE(Settings::shared().contains("SKUSeparator"));
    set("SKUPattern", "   ");
    EXPECT_EQ(Utilities::getSKUPattern(), "");
    EXPECT_EQ(Utilities::BuildSKU_con_sup_cpu_price("1", std::nullopt, std::nullopt, 1, 1), "");
    set("SKUPattern", "");
    EXPECT_EQ(Utilities::getSKUPattern(), "[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]");
}

TEST(SkuPattern, EveryTokenAlone) {
    FreshRoots roots;
    LocalZone zone("UTC0");
    FixedClock clock(kMarch5Noon);
    set("skuPrefix", "  BK \n");
    set("skuNumber", 27);
    set("datepurchased", "11/09/2025");
    const SupplierObject acme = SupplierObject::initData_suppliername_suppliercode("4", "Acme Books", "AC");
    struct Case {
        const char* pattern;
        const char* sku;
        Build build;
    } cases[] = {
        {"[TEXT:AB]", "AB", {}},
        {"[TEXT:A:B]", "AB", {}},
        {"[TEXT]", "", {}},
        {"[TEXTAB]", "AB", {}},
        {"[SEQUENCE:4]", "0027", {}},
        {"[SEQUENCE:0]", "27", {}},
        {"[SEQUENCE]", "27", {}},
        {"[SEQUENCE:1]", "27", {}},
        {"[SEQUENCE:9]", "000000027", {}},
        {"[SEQUENCE:15]", "0000000027", {}},
        {"[SEQUENCE:x]", "27", {}},
        {"[PREFIX]", "BK", {}},
        {"[SALESRANK]", "45678", {}},
        {"[PRICE]", "12.50", {.price = 12.5f}},
        {"[PRICE]", "0.13", {.price = 0.125f}},
        {"[PRICE]", "0.00", {}},
        {"[CPU]", "3.99", {.cpu = 3.99f}},
        {"[CPU]", "-1.13", {.cpu = -1.125f}},
        {"[CPU]", "1.25", {.cpu = 1.255f}},  // the float lies just below 1.255
        {"[DAY]", "5", {}},
        {"[MONTH]", "3", {}},
        {"[YEAR]", "2026", {}},
        {"[CONDITION]", "", {}},
        {"[SUPPLIER]", "Acme Books", {.supplier = acme}},
        {"[SUPPLIER_CODE]", "AC", {.supplier = acme}},
        {"[SUPPLIER]", "", {}},
        {"[SUPPLIER_CODE]", "", {}},
        {"[PURCHASE_DAY]", "9", {}},
        {"[PURCHASE_MONTH]", "11", {}},
        {"[PURCHASE_YEAR]", "2025", {}},
        {"[TICKETNUMBER]", "[TICKETNUMBER]", {}},
        {"[FOO]", "[FOO]", {}},
        {"[prefix]", "[prefix]", {}},
        {"[]", "[]", {}},
        {"[PREFIX", "[PREFIX", {}},
        {"no tokens", "no tokens", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.build(c.pattern), c.sku);
    }
}

TEST(SkuPattern, ConditionCodesByMessage) {
    FreshRoots roots;
    struct Case {
        const char* message;
        const char* code;
    } cases[] = {
        {"CollectibleAcceptable", "CA"}, {"CollectibleGood", "CG"}, {"CollectibleLikeNew", "CL"},
        {"CollectibleVeryGood", "CV"},   {"New", "N"},              {"UsedAcceptable", "A"},
        {"UsedGood", "G"},               {"UsedLikeNew", "LN"},     {"UsedVeryGood", "VG"},
        {"NewItem", ""},                 {"usedgood", ""},          {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Build build;
        build.condition = QString(c.message);
        EXPECT_EQ(build("[CONDITION]"), c.code);
    }
}

TEST(SkuPattern, ShortSalesRankForm) {
    FreshRoots roots;
    set("AbbreviateSalesRank", "1");
    struct Case {
        QString rank;
        const char* sku;
    } cases[] = {
        {"999", "999"},       {"45678", "46K"},      {"1234567", "1.2M"}, {"1000", "1K"},
        {"1499", "1K"},       {"2500", "3K"},        {"999499", "999K"},  {"999500", "1000K"},
        {"1000000", "1.0M"},  {"1250000", "1.3M"},   {"#1234", "#1234"},  {"", ""},
        {QString(), ""},      {"12,345", "12,345"},  {"-5000", "-5000"},  {"45678 in Books", "46K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank.toStdString());
        Build build;
        build.salesRank = c.rank;
        EXPECT_EQ(build("[SALESRANK]"), c.sku);
    }
    set("AbbreviateSalesRank", true);  // stored booleans read "1"
    EXPECT_EQ(Build{.salesRank = "45678"}("[SALESRANK]"), "46K");
    for (const char* off : {"0", "yes", "true", ""}) {
        set("AbbreviateSalesRank", off);
        EXPECT_EQ(Build{.salesRank = "45678"}("[SALESRANK]"), "45678") << off;
    }
}

TEST(SkuPattern, SequenceNumberReadings) {
    FreshRoots roots;
    struct Case {
        QVariant stored;
        const char* sku;
    } cases[] = {
        {QVariant(), "0001"}, {0, "0001"},          {-5, "0001"},      {"abc", "0001"},
        {"12abc", "0012"},    {123456, "123456"},   {"  9", "0009"},   {qint64(12345678901LL), "12345678901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sku);
        Settings::shared().setValue("skuNumber", c.stored);
        EXPECT_EQ(Build{}("[SEQUENCE:4]"), c.sku);
    }
}

TEST(SkuPattern, PurchaseDateTokens) {
    FreshRoots roots;
    struct Case {
        QVariant stored;
        const char* sku;
    } cases[] = {
        {"03/05/2026", "5.3.2026"}, {"12/31/1999", "31.12.1999"}, {"3/5/2026", "5.3.2026"},
        {QVariant(), "0.0.0"},      {"", "0.0.0"},                {"2026-03-05", "0.0.0"},
        {"13/45/2026", "0.0.0"},    {" 03/05/2026 ", "5.3.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sku);
        Settings::shared().setValue("datepurchased", c.stored);
        EXPECT_EQ(Build{}("[PURCHASE_DAY].[PURCHASE_MONTH].[PURCHASE_YEAR]"), c.sku);
    }
}

TEST(SkuPattern, TodayIsTheClocksDateInLocalTime) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(23, 30), Qt::UTC));
    {
        LocalZone zone("EST5");
        EXPECT_EQ(Build{}("[YEAR]-[MONTH]-[DAY]"), "2026-3-5");
    }
    {
        LocalZone zone("JST-9");
        EXPECT_EQ(Build{}("[YEAR]-[MONTH]-[DAY]"), "2026-3-6");
    }
    clock.clock.setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC));
    LocalZone zone("CET-1");
    EXPECT_EQ(Build{}("[YEAR]-[MONTH]-[DAY]"), "2027-1-1");
}

TEST(SkuPattern, TokensCombined) {
    FreshRoots roots;
    LocalZone zone("UTC0");
    FixedClock clock(kMarch5Noon);
    set("skuPrefix", "BK");
    set("skuNumber", 27);
    const SupplierObject acme = SupplierObject::initData_suppliername_suppliercode("4", "Acme", "AC");
    struct Case {
        const char* pattern;
        const char* sku;
        Build build;
    } cases[] = {
        {"[SUPPLIER]-[PREFIX]", "-BK", {}},
        {"[DAY]x[DAY]", "5x5", {}},
        {"[PREFIX]-[SEQUENCE:6]-[CONDITION]-[SUPPLIER_CODE]", "BK-000027-G-AC",
         {.condition = QString("UsedGood"), .supplier = acme}},
        {"[TEXT:OV]-[CPU]-[PRICE]-[SALESRANK]", "OV-1.00-19.99-45678", {.cpu = 1.0f, .price = 19.99f}},
        {"[PREFIX]-[TICKETNUMBER]-[SEQUENCE]", "BK-[TICKETNUMBER]-27", {}},
        {"[PREFIX][UNKNOWN][YEAR]", "BK[UNKNOWN]2026", {}},
        {"[[PREFIX]]", "[[PREFIX]]", {}},  // the token found is "[[PREFIX]", which has no row
        {"[PREFIX]]", "BK]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.build(c.pattern), c.sku);
    }
    // The builder never cuts: the 40-character limit is the caller's.
    const QString longSku = Build{}("[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZ]-[PREFIX]-[SEQUENCE:10]-[YEAR]");
    EXPECT_EQ(longSku, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-BK-0000000027-2026");
    EXPECT_GT(longSku.size(), 40);
}

TEST(SkuPattern, SequencePadding) {
    struct Case {
        qint64 number;
        int width;
        const char* text;
    } cases[] = {
        {5, -3, "5"},         {5, 0, "5"},          {5, 1, "5"},         {5, 2, "05"},
        {5, 9, "000000005"},  {5, 10, "0000000005"}, {5, 25, "0000000005"}, {123456, 4, "123456"},
        {-42, 5, "-0042"},    {0, 3, "000"},        {9223372036854775807LL, 10, "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utilities::BuildSKuPrefix_skulenght(c.number, c.width), c.text);
    }
}

TEST(SupplierFile, OneReaderForEveryLineWithANameField) {
    FreshRoots roots;
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<SupplierObject> suppliers;
    } cases[] = {
        {"single line without line feed", "1\tAcme\tAC", {{"1", "Acme", "AC"}}},
        {"lines joined by line feeds",
         "1\tAcme\tAC\n2\tBooks Inc\tBI",
         {{"1", "Acme", "AC"}, {"2", "Books Inc", "BI"}}},
        {"missing code", "1\tAcme", {{"1", "Acme", ""}}},
        {"extra fields", "1\tAcme\tAC\tmore", {{"1", "Acme", "AC"}}},
        {"short and empty lines skipped", "junk\n\n1\tAcme\tAC\n", {{"1", "Acme", "AC"}}},
        {"carriage returns dropped", "1\tAcme\tAC\r\n2\tBee\r\n", {{"1", "Acme", "AC"}, {"2", "Bee", ""}}},
        {"UTF-8", "1\tM\xc3\xbcller\tM\xc3\x9c", {{"1", QString::fromUtf8("Müller"), QString::fromUtf8("MÜ")}}},
        {"Latin-1", "1\tM\xfcller\tMU", {{"1", QString::fromUtf8("Müller"), "MU"}}},
        {"empty names are names", "1\t\tX", {{"1", "", "X"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(Utilities::getSupplierFile(), c.bytes);
        const SupplierFileContents contents = Utilities::readSupplierFile();
        EXPECT_TRUE(contents.exists);
        EXPECT_TRUE(contents.readable);
        EXPECT_EQ(contents.suppliers, c.suppliers);
    }
}

TEST(SupplierFile, MissingAndUnreadableFilesAreToldApart) {
    FreshRoots roots;
    SupplierFileContents missing = Utilities::readSupplierFile();
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.readable);
    EXPECT_TRUE(missing.suppliers.isEmpty());
    EXPECT_FALSE(Utilities::getSupplierByName("Acme").has_value());

    QDir().mkpath(Utilities::getSupplierFile());  // something that cannot be read as a file
    SupplierFileContents unreadable = Utilities::readSupplierFile();
    EXPECT_TRUE(unreadable.exists);
    EXPECT_FALSE(unreadable.readable);
    EXPECT_FALSE(Utilities::getSupplierByName("Acme").has_value());
}

TEST(SupplierFile, LookupByExactName) {
    FreshRoots roots;
    writeFile(Utilities::getSupplierFile(), "1\tAcme\tAC\n2\tacme\tLOW\n3\tAcme\tSECOND\n4\tAcme Books");
    struct Case {
        const char* name;
        std::optional<SupplierObject> supplier = std::nullopt;
    } cases[] = {
        {"Acme", SupplierObject{"1", "Acme", "AC"}},
        {"acme", SupplierObject{"2", "acme", "LOW"}},
        {"Acme Books", SupplierObject{"4", "Acme Books", ""}},
        {"Acme ", std::nullopt},
        {"", std::nullopt},
        {"Nobody", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utilities::getSupplierByName(c.name), c.supplier);
    }
    EXPECT_FALSE(Utilities::getSupplierByName(QString()).has_value());
}

TEST(SkuSettings, TicketNumberAddToExistingAndDetailedListing) {
    FreshRoots roots;
    EXPECT_FALSE(Utilities::hasTicketNumberInSKU());
    EXPECT_FALSE(Utilities::isAdd2ExistingSKU());
    EXPECT_FALSE(Utilities::isDetailedListing());
    struct Case {
        QVariant stored;
        bool value;
    } cases[] = {{true, true}, {false, false}, {"1", true}, {"YES", true}, {"true", true}, {"0", false}, {"no", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        set("hasTicketNumber", c.stored);
        set("addexistingsku", c.stored);
        EXPECT_EQ(Utilities::hasTicketNumberInSKU(), c.value);
        EXPECT_EQ(Utilities::isAdd2ExistingSKU(), c.value);
    }
    set("ListingMethod", "Detailed Listing");
    EXPECT_TRUE(Utilities::isDetailedListing());
    set("ListingMethod", "detailed listing");
    EXPECT_FALSE(Utilities::isDetailedListing());
    set("ListingMethod", "Quick Listing");
    EXPECT_FALSE(Utilities::isDetailedListing());
}

TEST(SkuText, NormalizeAndDenormalize) {
    EXPECT_EQ(Utilities::NormalizeSKU("a(b)&$*:+'#@z"), "a%28b%29%26%24%2A%3A%2B%27%23%40z");
    EXPECT_EQ(Utilities::NormalizeSKU("plain-SKU_1.2"), "plain-SKU_1.2");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%28b%29%26%24%2A%3A%2B%27%23%40z", "a(b)&$*:+'#@z"},
        {"%2C%2F%3B%3C%3F%5B%5C%5D", ",/;<?[\\]"},
        {"100%25", "100%"},
        {"%2528", "%28"},    // "%25" comes last, so its result is not decoded again
        {"%2a%2f", "%2a%2f"}, // upper-case hexadecimal only
        {"%3E%22", "%3E%22"}, // codes not in the list stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utilities::DenormalizeSKU(c.in), c.out);
    }
}

TEST(SkuText, AssembledSkuFitsIntoFortyCharacters) {
    FixedClock clock(kMarch5Noon);
    const QString p35(35, 'P');
    struct Case {
        const char* name;
        QString prefix, second;
        qint64 number;
        QString rank;
        bool noHyphen;
        int width;
        bool valid;
    } cases[] = {
        {"prefix-number, 40", p35, "", 27, "", false, 4, true},                  // 35 + 1 + 4
        {"prefix-number, 41", p35 + "P", "", 27, "", false, 4, false},           // 36 + 1 + 4
        {"no hyphen, 40", p35 + "P", "", 27, "", true, 4, true},                 // 36 + 4
        {"date, 40", QString(26, 'P'), "Today's Date", 27, "", false, 4, true},   // 26 + 1 + 8 + 1 + 4
        {"date, 41", QString(27, 'P'), "today's date", 27, "", false, 4, false},
        {"rank, 40", QString(29, 'P'), "SALES RANK", 27, "12345", false, 4, true}, // 29 + 1 + 4 + 1 + 5
        {"rank, 41", QString(29, 'P'), "sales rank", 27, "123456", false, 4, false},
        {"rank missing, 40", QString(24, 'P'), "sales rank", 27, "", false, 4, true}, // 24 + 1 + 10 + 1 + 4
        {"rank missing, 41", QString(25, 'P'), "sales rank", 27, "", false, 4, false},
        {"other text, no hyphen, 40", QString(30, 'P'), "ABCDEF", 27, "", true, 4, true},
        {"wide number", QString(29, 'P'), "", 27, "", false, 15, true},          // pads to 10
        {"long number", QString(29, 'P'), "", 12345678901LL, "", false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utilities::isSKUValid_skuprefix2_sequencenumber_salerank_NoHyphen_SKULenght(
                      c.prefix, c.second, c.number, c.rank, c.noHyphen, c.width),
                  c.valid);
    }
}
