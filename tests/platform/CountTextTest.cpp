// Counts typed or scanned by the seller: read within their bound whatever
// their length, and sums of counts that cannot wrap.
#include "platform/CountText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using CountText::Reading;

TEST(CountText, ATypedCountIsAWholeNumberWithinItsBound) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    struct Case {
        const char* text;
        qint64 bound;
        Reading reading;
        qint64 value;
    };
    const Case cases[] = {
        {"5", 5, Reading::Count, 5},
        {" 5 ", 5, Reading::Count, 5},
        {"0", 0, Reading::Count, 0},
        {"-0", 5, Reading::Count, 0},
        {"6", 5, Reading::AboveBound, 0},
        {"12345678901234567890", 5, Reading::AboveBound, 0},  // a carton code
        {"9223372036854775807", largest, Reading::Count, largest},
        {"9223372036854775808", largest, Reading::AboveBound, 0},
        {"99999999999999999999999999999999", largest, Reading::AboveBound, 0},
        {"-1", 5, Reading::Negative, 0},
        {"-99999999999999999999", 5, Reading::Negative, 0},
        {"", 5, Reading::NotANumber, 0},
        {"-", 5, Reading::NotANumber, 0},
        {"+5", 5, Reading::NotANumber, 0},
        {"5 units", 5, Reading::NotANumber, 0},
        {"2.5", 5, Reading::NotANumber, 0},
        {"1e3", 5000, Reading::NotANumber, 0},
        {"X00SBXB001", 5, Reading::NotANumber, 0},
        {"3", -1, Reading::AboveBound, 0},  // a bound below 0 leaves room for 0 only
        // Other ways of writing a number are no count either.
        {"0x10", 100, Reading::NotANumber, 0},
        {"1 000", 5000, Reading::NotANumber, 0},
        {"\u0663", 5, Reading::NotANumber, 0},        // an Arabic-Indic 3
        {"\uFF15", 5, Reading::NotANumber, 0},        // a full-width 5
        {"\u22125", 5, Reading::NotANumber, 0},       // a minus sign, not a hyphen
        {"--5", 5, Reading::NotANumber, 0},
        {"- 5", 5, Reading::NotANumber, 0},
        {"\u00A05\u00A0", 5, Reading::Count, 5},  // no-break blanks around it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CountText::Read read = CountText::read(QString::fromUtf8(c.text), c.bound);
        EXPECT_EQ(read.reading, c.reading);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.ok(), c.reading == Reading::Count);
    }
    EXPECT_EQ(CountText::refusalText(CountText::read(u"7", 5), 5), "The quantity cannot be more than 5");
    EXPECT_EQ(CountText::refusalText(CountText::read(u"-7", 5), 5), "The quantity cannot be below 0");
    EXPECT_EQ(CountText::refusalText(CountText::read(u"seven", 5), 5), "The quantity must be a whole number");
    EXPECT_EQ(CountText::refusalText(CountText::read(u"5", 5), 5), "");
}

// A sum already held as a number is told apart the same way: never cut to
// the bound.
TEST(CountText, ANumberIsACountWithinItsBound) {
    const struct {
        qint64 value;
        qint64 bound;
        Reading reading;
        qint64 taken;
    } cases[] = {
        {0, 5, Reading::Count, 0},   {5, 5, Reading::Count, 5},      {6, 5, Reading::AboveBound, 0},
        {-1, 5, Reading::Negative, 0}, {1, -3, Reading::AboveBound, 0}, {0, -3, Reading::Count, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CountText::Read read = CountText::within(c.value, c.bound);
        EXPECT_EQ(read.reading, c.reading);
        EXPECT_EQ(read.value, c.taken);
    }
}

TEST(CountText, SumsOfCountsHoldAtTheLargestCount) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    EXPECT_EQ(CountText::add(2, 3), 5);
    EXPECT_EQ(CountText::add(largest, 1), largest);
    EXPECT_EQ(CountText::add(largest - 1, largest - 1), largest);
    EXPECT_EQ(CountText::add(-4, 3), 3);  // no count is below 0
}

}  // namespace
