#include "app/OVFormatter.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Field {
    QLineEdit edit;
    OVFormatter formatter;
    explicit Field(int maximum = -1) {
        if (maximum >= 0) formatter.setMaximumLength(maximum);
        edit.setValidator(&formatter);
    }
};

}  // namespace

TEST(OVFormatter, KeepsTheFieldUpperCaseAndWithinItsLength) {
    struct Case {
        const char* name;
        int maximum;
        const char* before;
        const char* typed;   // typed key by key
        const char* pasted;  // inserted at once
        const char* after;
    };
    const Case cases[] = {
        {"an eleventh character is refused", 10, "ABCDEFGHIJ", "K", "", "ABCDEFGHIJ"},
        {"a paste of 12 characters is refused whole", 10, "", "", "ABCDEFGHIJKL", ""},
        {"exactly the maximum is accepted", 10, "", "", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"typing turns to upper case", 10, "", "ca", "", "CA"},
        {"a paste turns to upper case", 10, "", "", "new york", "NEW YORK"},
        {"without a maximum only upper case", -1, "", "", "a very long state name indeed", "A VERY LONG STATE NAME INDEED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field field(c.maximum);
        field.edit.setText(QLatin1String(c.before));
        if (*c.typed) QTest::keyClicks(&field.edit, QLatin1String(c.typed));
        if (*c.pasted) field.edit.insert(QLatin1String(c.pasted));
        EXPECT_EQ(field.edit.text(), QLatin1String(c.after));
    }
}

TEST(OVFormatter, TheEditCheckReplacesOrRefusesTheProposedText) {
    OVFormatter formatter;
    EXPECT_EQ(formatter.maximumLength(), 2147483647);
    formatter.setMaximumLength(3);
    QString text = QStringLiteral("ab");
    EXPECT_FALSE(formatter.isPartialStringValid(&text, nullptr));
    EXPECT_EQ(text, QStringLiteral("AB"));
    text = QStringLiteral("ABC");
    EXPECT_TRUE(formatter.isPartialStringValid(&text, nullptr));
    text = QStringLiteral("ABCD");
    EXPECT_FALSE(formatter.isPartialStringValid(&text, nullptr));
    EXPECT_EQ(text, QStringLiteral("ABCD"));
    QString value;
    EXPECT_TRUE(OVFormatter::getObjectValue_forString_errorDescription(&value, QStringLiteral("ny"), nullptr));
    EXPECT_EQ(value, QStringLiteral("ny"));
    EXPECT_EQ(OVFormatter::stringForObjectValue(QStringLiteral("NY")), QStringLiteral("NY"));
}
