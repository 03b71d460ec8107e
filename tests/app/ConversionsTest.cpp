/*
 * Checks the helpers that turn text into numbers and back, convert units, and produce ids,
 * digests, dates and combo box entries. Most tests keep a local table of inputs and expected
 * results and loop over it, putting the row's text into the failure trace, so a new case usually
 * means a new row. The tables fix the odd answers too: what comes back for empty, unknown,
 * overflowing or half-readable input. Where a helper also logs, the test clears the captured log
 * before the call and searches it afterwards, because that capture is shared between calls.
 */
#include "ToolboxTestSupport.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "platform/Log.h"

#include <QComboBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

// Symbols, blanks and commas are dropped before the number is read, and reading stops at the first
// character that no longer fits. A comma is not a decimal sign even after a euro sign, so "€12,50"
// becomes 1250, while "12.5 USD" gives 12.5. Text without a number gives 0.
TEST(Conversions, Currency2FloatReadsMoneyWithCommasAsThousandsSeparators) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"$1,299.99", 1299.99f}, {"€12,50", 1250.0f}, {"", 0.0f},        {"£3.5", 3.5f},
        {"abc", 0.0f},           {"$ 12", 12.0f},     {"-$5.25", -5.25f}, {"12.5 USD", 12.5f},
        {"1,000,000", 1e6f},     {"  .75", 0.75f},    {"$", 0.0f},        {"4.99e1", 49.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(Utilities::currency2Float(QString::fromUtf8(c.text)), c.value);
    }
    // A null QString is distinct from the empty one in the table, and it must give 0 as well.
    EXPECT_EQ(Utilities::currency2Float(QString()), 0.0f);
}

// Stored amounts ("12.50") and typed ones ("$1,299.00") read the same way,
// and `ok` tells a number as a whole from one with something else in it.
TEST(Conversions, TheCheckedMoneyReaderTellsANumberFromOtherText) {
    // The value is the leading number even when `ok` is false: "1.2.3" gives 1.2 and "1-2" gives
    // 1. Empty text counts as a proper 0, whereas a lone "." or "-" gives 0 with `ok` false.
    // Currency signs, commas and outer blanks do not spoil a number, but a trailing "USD" does.
    struct Case {
        const char* text;
        float value;
        bool ok;
    } cases[] = {
        {"12.50", 12.5f, true},   {"-3", -3.0f, true},       {"+3", 3.0f, true},      {".5", 0.5f, true},
        {"5.", 5.0f, true},       {"", 0.0f, true},          {"0", 0.0f, true},       {".", 0.0f, false},
        {"-", 0.0f, false},       {"1.2.3", 1.2f, false},    {"--1", 0.0f, false},    {"1-2", 1.0f, false},
        {"$1,299.00", 1299.0f, true}, {" 4.99 ", 4.99f, true}, {"4.99e1", 49.9f, true}, {"abc", 0.0f, false},
        {"12.50 USD", 12.5f, false},  {"€12,50", 1250.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected answer, so a reader that leaves the flag
        // untouched fails the row.
        bool ok = !c.ok;
        EXPECT_FLOAT_EQ(Utilities::currency2Float(QString::fromUtf8(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
        // The flag is optional, and leaving it out must not change the value read.
        EXPECT_FLOAT_EQ(Utilities::currency2Float(QString::fromUtf8(c.text)), c.value);
    }
}

// Ignored characters vanish even between digits, so "1 2,34;" reads as 1234. A fraction is cut off
// rather than rounded (12.9 gives 12), and numbers beyond the int range stop at its nearest limit
// instead of wrapping.
TEST(Conversions, String2IntIgnoresBlanksSemicolonsCommasAndCurrencySymbols) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"1 2,34;", 1234}, {"$1,299", 1299}, {"£7", 7},        {"€-3", -3},
        {"abc", 0},        {"12.9", 12},     {"", 0},          {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},      {"\n42", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utilities::string2Int(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(Conversions, WeightsBecomePounds) {
    struct Case {
        const char* unit;
        float value;
        float pounds;
    } cases[] = {
        {"lb", 3.0f, 3.0f},
        {"Pounds", 3.0f, 3.0f},
        {"pound", 1.5f, 1.5f},
        {"gram", 500.0f, 500.0f * 0.00220462f},
        {"GR", 1.0f, 0.00220462f},
        {"grams", 250.0f, 250.0f * 0.00220462f},
        {"kg", 1.0f, 2.20462f},
        {"Kilograms", 2.0f, 4.40924f},
        {"oz", 16.0f, 1.0f},
        {"ounce", 1.0f, 0.0625f},
        {"OUNCES", 8.0f, 0.5f},
        {"hundredths_pounds", 250.0f, 2.5f},
        {"kg", 0.0f, 0.0f},
        {"stone", 3.0f, 3.0f},
        {"", 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_FLOAT_EQ(Utilities::convert2Pound_v(c.unit, c.value), c.pounds);
    }
    // 500 × 0.00220462 = 1.10231, written out here so that the factor is also checked against a
    // plain number.
    EXPECT_NEAR(Utilities::convert2Pound_v("grams", 500), 1.10231, 1e-5);
    // EXPECT_FLOAT_EQ in the table tolerates a few units in the last place. 0.0625 is a power of
    // two, so 16 × 0.0625 has no rounding error and can be compared strictly.
    EXPECT_EQ(Utilities::convert2Pound_v("oz", 16), 1.0f);  // exactly
    // A null unit is treated like an unknown one, and the value passes through.
    EXPECT_EQ(Utilities::convert2Pound_v(QString(), 7.0f), 7.0f);
}

// The centimetre factor is 0.393701, and a foot is 30.48 of those: 30.48 × 0.393701 = 12.00000648.
// The spelling "milimeters" has to be recognised, since an unknown unit would return 25.4 instead
// of 1. As with weights, unknown units such as "yard" keep their number.
TEST(Conversions, LengthsBecomeInches) {
    struct Case {
        const char* unit;
        float value;
        double inches;
    } cases[] = {
        {"in", 4.0f, 4.0},
        {"INCHES", 4.0f, 4.0},
        {"inche", 2.0f, 2.0},
        {"cm", 10.0f, 3.93701},
        {"Centimeters", 2.54f, 1.0000005},
        {"centimeter", 1.0f, 0.393701},
        {"mm", 100.0f, 3.93701},
        {"milimeters", 25.4f, 1.0},
        {"m", 1.0f, 39.3701},
        {"meters", 2.0f, 78.7402},
        {"ft", 1.0f, 12.00000648},
        {"feet", 2.0f, 24.00001296},
        {"hundredths_inches", 250.0f, 2.5},
        {"yard", 2.0f, 2.0},
        {"cm", 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // The tolerance is absolute and tight enough to notice a changed foot factor: an exact 24
        // for two feet would be off by 0.00001296 and fail.
        EXPECT_NEAR(Utilities::convert2Inches_v(c.unit, c.value), c.inches, 1e-5);
    }
}

// The word is looked for inside a longer unit name and in any letter case, as in "centésimas de
// libra".
TEST(Conversions, IsHundredFindsHundredthsInEveryMarketplaceLanguage) {
    for (const char* yes : {"hundredths_pounds", "HUNDREDTHS", "centésimas de libra", "centesimi", "Centièmes",
                            "Hundertstel Pfund"}) {
        EXPECT_TRUE(Utilities::isHundred(QString::fromUtf8(yes))) << yes;
    }
    // Near misses: "hundred" is only the beginning of "hundredths", and "centimes" resembles the
    // French word but is not it.
    for (const char* no : {"pounds", "hundred", "centimes", ""}) {
        EXPECT_FALSE(Utilities::isHundred(QString::fromUtf8(no))) << no;
    }
}

// After hyphens and blanks are removed, a text of 13 characters loses its first three and its
// last, and a new check character is computed for the nine that remain. For 030640615 the weights
// 10 down to 2 give a sum of 130; 130 mod 11 is 9, and 11 − 9 = 2, hence 0306406152. A check value
// of 10 is written as X, as for 080442957, whose sum is 199.
TEST(Conversions, Isbn13BecomesIsbn10WithItsCheckCharacter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"978-0-306-40615-7", "0306406152"},
        {"9780306406157", "0306406152"},
        {"978 0 306 40615 7", "0306406152"},
        {"9780804429573", "080442957X"},
        {"9780000000002", "0000000000"},  // check value 11 gives "0"
        {"9791234567896", "123456789X"},  // the first three are dropped whatever they are
        {"0-306-40615-2", "0306406152"},  // not 13 long: answered without hyphens and blanks
        {"12345", "12345"},
        {"978ABCDEFGHI1", "ABCDEFGHI0"},  // letters count as 0
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utilities::isbn13to10(c.in), c.out);
        EXPECT_EQ(Utilities::isbn13to10Quiet(c.in), c.out);
    }
    // The two variants differ in logging alone. The capture must be emptied first because the loop
    // above already logged this very ISBN, and the quiet call has to come before the logging one,
    // or its absence from the log could not be shown.
    Log::clearCapture();
    Utilities::isbn13to10Quiet("978-0-306-40615-7");
    EXPECT_FALSE(Log::capturedContains("isbn10 = "));
    Utilities::isbn13to10("978-0-306-40615-7");
    EXPECT_TRUE(Log::capturedContains("isbn10 = 0306406152"));
}

// A condition exists as a code, a number and a display name. The lookups that start from a code
// ignore letter case, which the lowered and raised variants check, and the number lookup must lead
// back to the code exactly as spelled in the table.
TEST(Conversions, ConditionsInTheirThreeForms) {
    struct Row {
        const char* code;
        const char* number;
        const char* name;
    } rows[] = {
        {"UsedLikeNew", "1", "Used, Like New"},
        {"UsedVeryGood", "2", "Used, Very Good"},
        {"UsedGood", "3", "Used, Good"},
        {"UsedAcceptable", "4", "Used, Acceptable"},
        {"CollectibleLikeNew", "5", "Collectible, Like New"},
        {"CollectibleVeryGood", "6", "Collectible, Very Good"},
        {"CollectibleGood", "7", "Collectible, Good"},
        {"CollectibleAcceptable", "8", "Collectible, Acceptable"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Utilities::conditionIdForMessage(r.code), r.number);
        EXPECT_EQ(Utilities::conditionIdForMessage(QString(r.code).toLower()), r.number);
        EXPECT_EQ(Utilities::conditionMessageByID(r.number), r.code);
        EXPECT_EQ(Utilities::mapCondition(r.code), r.name);
        EXPECT_EQ(Utilities::mapCondition(QString(r.code).toUpper()), r.name);
    }
    // "11" is the answer for new goods and also the fallback, so an unknown word like
    // "Refurbished" cannot be told from "New" by its number.
    for (const char* other : {"New", "NewItem", "Refurbished", ""}) {
        EXPECT_EQ(Utilities::conditionIdForMessage(other), "11") << other;
    }
    // The way back has the same fallback: whatever is not "1" to "8" reads as "New", including a
    // code passed where a number belongs.
    for (const char* other : {"11", "9", "0", "", "UsedGood"}) {
        EXPECT_EQ(Utilities::conditionMessageByID(other), "New") << other;
    }
    // The display name lookup has no such fallback. "NewItem" in any letter case becomes "New",
    // but an unknown or empty text comes back unchanged.
    EXPECT_EQ(Utilities::mapCondition("NEWITEM"), "New");
    EXPECT_EQ(Utilities::mapCondition("newitem"), "New");
    EXPECT_EQ(Utilities::mapCondition("New"), "New");
    EXPECT_EQ(Utilities::mapCondition("Refurbished"), "Refurbished");
    EXPECT_EQ(Utilities::mapCondition(""), "");
}

// Text counts as empty when only whitespace is left or when it is exactly "(null)". That marker is
// case-sensitive and must be the whole text, so "(NULL)" and "null" are ordinary content.
TEST(Conversions, IsNullOrEmpty) {
    for (const char* yes : {"", "   ", "   \n", "\t\r\n", "(null)"}) {
        EXPECT_TRUE(NSString::isNullOrEmpty(QString(yes))) << yes;
    }
    for (const char* no : {"0", " a ", "(NULL)", "null", " (null)x"}) {
        EXPECT_FALSE(NSString::isNullOrEmpty(QString(no))) << no;
    }
    EXPECT_TRUE(NSString::isNullOrEmpty(QString()));
    // The cast selects the pointer overload, for which a null pointer means empty.
    EXPECT_TRUE(NSString::isNullOrEmpty(static_cast<const QString*>(nullptr)));
    const QString text("x");
    EXPECT_FALSE(NSString::isNullOrEmpty(&text));
    // For a QVariant, emptiness follows the type held: an invalid variant and a container without
    // elements are empty. A list holding one empty string has an element, and the number 0 is a
    // value, so neither is empty.
    EXPECT_TRUE(NSString::isNullOrEmpty(QVariant()));
    EXPECT_TRUE(NSString::isNullOrEmpty(QVariant(QStringList{})));
    EXPECT_TRUE(NSString::isNullOrEmpty(QVariant(QVariantList{})));
    EXPECT_TRUE(NSString::isNullOrEmpty(QVariant(QVariantMap{})));
    EXPECT_TRUE(NSString::isNullOrEmpty(QVariant(QString("(null)"))));
    EXPECT_FALSE(NSString::isNullOrEmpty(QVariant(QStringList{""})));
    EXPECT_FALSE(NSString::isNullOrEmpty(QVariant(0)));
}

// Trimming touches only the two ends. Normalizing also deletes tabs and line breaks inside the
// text without putting a blank in their place, so "a\tb" becomes "ab" and "line\none" becomes
// "lineone", while an inner blank stays.
TEST(Conversions, TrimAndNormalizeStrings) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* normalized;
    } cases[] = {
        {" a\tb\n ", "a\tb", "ab"},
        {"\n\ta b\t\n", "a b", "a b"},
        {"line\none", "line\none", "lineone"},
        {"\r\n x \r\n", "x", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utilities::TrimString(c.in), c.trimmed);
        EXPECT_EQ(Utilities::NormalizeString(c.in), c.normalized);
    }
}

// The pattern describes a version 4 UUID: the third group starts with 4 and the fourth with 8, 9,
// A or B. 36 characters are 32 hex digits plus four hyphens, which leaves no room for surrounding
// braces.
TEST(Conversions, NewIdsAreUpperCaseUuids) {
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    const QString a = Utilities::getNewId();
    const QString b = Utilities::getNewId();
    EXPECT_EQ(a.size(), 36);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

// Both string functions return the digest as lower-case hex. The rows with accented and Japanese
// letters fix the way text is turned into bytes before hashing, since another encoding would give
// another digest.
TEST(Conversions, Md5DigestsFollowThePublishedVectors) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"é", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {"Grüße, 東京", "9ce6fce9f86269efc266f723781243ed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::MD5Hash(QString::fromUtf8(c.text)), c.hex);
        EXPECT_EQ(NSString::MD5String(QString::fromUtf8(c.text)), c.hex);
    }
    // The byte array form returns Base64 of the 16 digest bytes instead of hex. This value is the
    // same digest as the table's first row, d41d8cd9….
    EXPECT_EQ(NSData::MD5(QByteArray()), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(NSData::MD5("The quick brown fox jumps over the lazy dog"), "nhB9nTcrtoJr2B01QqQZ1g==");
    // The checksum variant also logs its result. MD5 was just called on the same empty input, so
    // the log is cleared to tie the line to the next call.
    Log::clearCapture();
    EXPECT_EQ(NSData::base64MD5Checksum(QByteArray()), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_TRUE(Log::capturedContains("md5String = 1B2M2Y8AsgTpgAmY7PhCfg=="));
    EXPECT_EQ(NSData::encodeStringTo64("Hello, World!"), "SGVsbG8sIFdvcmxkIQ==");
    // "w6k=" stands for the bytes C3 A9, which is é in UTF-8.
    EXPECT_EQ(NSData::encodeStringTo64(QString::fromUtf8("é")), "w6k=");
}

// Leading whitespace is skipped, then an optional sign and digits are read up to the first other
// character; a blank after the sign ends the reading with 0. Out-of-range numbers stop at the
// limits of the result type: 2147483648 gives the int maximum from intValue but is returned in
// full by integerValue.
TEST(Conversions, LeadingNumberReadings) {
    struct IntCase {
        const char* text;
        qint64 asInt;
        qint64 asInteger;
    } ints[] = {
        {"  42abc", 42, 42},
        {"+7", 7, 7},
        {"-12.9", -12, -12},
        {"abc", 0, 0},
        {"\n 5", 5, 5},
        {"", 0, 0},
        {"- 5", 0, 0},
        {"2147483648", std::numeric_limits<int>::max(), 2147483648LL},
        {"-2147483649", std::numeric_limits<int>::min(), -2147483649LL},
        {"9223372036854775808", std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<int>::min(), std::numeric_limits<qint64>::min()},
        {"-99999999999999999999", std::numeric_limits<int>::min(), std::numeric_limits<qint64>::min()},
        {"007", 7, 7},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::intValue(QString(c.text)), c.asInt);
        EXPECT_EQ(NSString::integerValue(QString(c.text)), c.asInteger);
    }
    // An exponent without digits is ignored ("1e" is 1), a comma ends the number, and the words
    // "inf" and "nan" read as 0. A number too large becomes infinity and one too small becomes 0.
    struct DoubleCase {
        const char* text;
        double value;
    } doubles[] = {
        {"3.5kg", 3.5},  {".5", 0.5},      {"1e3", 1000.0},     {"1e", 1.0},   {"-2.5e-1x", -0.25},
        {"abc", 0.0},    {"inf", 0.0},     {"nan", 0.0},        {"1,5", 1.0},  {"  \t-0.75", -0.75},
        {"5.", 5.0},     {"+.25", 0.25},   {"1e400", HUGE_VAL}, {"1e-400", 0.0}, {".", 0.0},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(NSString::doubleValue(QString(c.text)), c.value);
    }
    // What counts is the start of the text: a Y or T in either case, or a non-zero digit after
    // blanks, a sign or zeros. So "01" and "-1" are true, while "000" is false.
    for (const char* yes : {"YES", "yes", "true", "T", "1", "01", "  y", "9", "-1"}) {
        EXPECT_TRUE(NSString::boolValue(QString(yes))) << yes;
    }
    for (const char* no : {"NO", "no", "false", "0", "", "000", "abc"}) {
        EXPECT_FALSE(NSString::boolValue(QString(no))) << no;
    }
}

// Rounding goes by the binary value actually stored. 0.125 is exact and therefore a true half,
// giving 0.13, whereas 1.005 is stored slightly lower and gives 1.00. A negative number that
// rounds to zero loses its sign, so −0.001 prints as "0.00".
TEST(Conversions, FixedPointTextsRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {double(2.675f), 2, "2.67"},  // the float lies just below 2.675
        {1.005, 2, "1.00"},           // so does the double
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {double(1299.99f), 2, "1299.99"},
        {-0.001, 2, "0.00"},
        {1.234567, 1, "1.2"},
        {1.25, 1, "1.3"},
        {12.5, 2, "12.50"},
        {0.0, 2, "0.00"},
        {1e6, 2, "1000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Numbers::fixed(c.value, c.decimals), c.text);
    }
    EXPECT_DOUBLE_EQ(Numbers::roundHalfAwayFromZero(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(Numbers::roundHalfAwayFromZero(-0.125, 2), -0.13);
    EXPECT_DOUBLE_EQ(Numbers::roundHalfAwayFromZero(10.0 * 1.15, 2), 11.5);
    // The shortest decimal text is expected for double and float alike. 2.66f is not exactly 2.66,
    // and the extra digits that widening it to double would reveal must not appear.
    EXPECT_EQ(Numbers::plainDecimal(2.66), "2.66");
    EXPECT_EQ(Numbers::plainDecimal(2.66f), "2.66");
    EXPECT_EQ(Numbers::plainDecimal(0.1), "0.1");
    // Negative zero prints without its sign, and large numbers are written out rather than with an
    // exponent.
    EXPECT_EQ(Numbers::plainDecimal(-0.0), "0");
    EXPECT_EQ(Numbers::plainDecimal(1e20), "100000000000000000000");
}

// The day is chosen after converting to UTC, so it can differ from the local date either way.
// 23:30 on May 1 at −5 hours is 04:30 UTC on May 2, and 00:30 on May 2 at +2 hours is 22:30 UTC on
// May 1.
TEST(Conversions, DateWithoutTimeIsMidnightUtcOfTheUtcDay) {
    const QDateTime lateInNewYork(QDate(2026, 5, 1), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600);
    const QDateTime day = Utilities::dateWithoutTime(lateInNewYork);
    EXPECT_EQ(day, QDateTime(QDate(2026, 5, 2), QTime(0, 0), Qt::UTC));
    // QDateTime compares instants, so the equality above would also hold for a result in another
    // time zone; the time spec needs its own check.
    EXPECT_EQ(day.timeSpec(), Qt::UTC);
    const QDateTime earlyInBerlin(QDate(2026, 5, 2), QTime(0, 30), Qt::OffsetFromUTC, 2 * 3600);
    EXPECT_EQ(Utilities::dateWithoutTime(earlyInBerlin), QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC));
    // An invalid date stays invalid instead of turning into some midnight.
    EXPECT_FALSE(Utilities::dateWithoutTime(QDateTime()).isValid());
}

// The box is filled beforehand to show that the old entries are replaced, not extended. The order
// of the texts is part of the check, and the visible count equals the number of entries, so the
// list opens without scrolling.
TEST(Conversions, LoadMatchPricesFillsTheSevenChoices) {
    QComboBox box;
    box.addItems({"old one", "old two"});
    Utilities::loadMatchPrices(&box);
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    EXPECT_EQ(items, (QStringList{"USED - Lowest MF", "NEW - Lowest MF", "NEW - Lowest FBA", "USED - Lowest FBA",
                                  "USED - Buy Box", "NEW - Buy Box", "Default Price"}));
    EXPECT_EQ(box.maxVisibleItems(), 7);
    // A null box must be tolerated; there is nothing to compare, and returning normally is the
    // check.
    Utilities::loadMatchPrices(nullptr);
}
