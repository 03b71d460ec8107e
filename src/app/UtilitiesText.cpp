/*
 * Parses and converts the texts the program handles: money, numbers, weights, lengths, ISBNs, item
 * conditions and dates. The methods keep no state, though money and integer parsing ask the
 * default locale for its currency symbol. Money text takes one of two paths: a plain amount is
 * read directly, anything else is first stripped by moneyDigits. Most lookups answer unknown input
 * with a default or with the input itself rather than an error; the two-argument currency2Float is
 * the one that tells the caller whether the text was a number.
 */
#include "app/UtilitiesText.h"

#include "app/NSStringExtras.h"
#include "platform/Log.h"

#include <QComboBox>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <array>

namespace {

// The number is kept as text because it is compared and returned as text. New has no row here:
// conditionIdForMessage and conditionMessageByID return "11" and "New" when nothing matches.
struct ConditionForm {
    const char* code;
    const char* number;
    const char* displayName;
};

// The three forms of an item condition.
constexpr std::array<ConditionForm, 8> kConditions{{
    {"UsedLikeNew", "1", "Used, Like New"},
    {"UsedVeryGood", "2", "Used, Very Good"},
    {"UsedGood", "3", "Used, Good"},
    {"UsedAcceptable", "4", "Used, Acceptable"},
    {"CollectibleLikeNew", "5", "Collectible, Like New"},
    {"CollectibleVeryGood", "6", "Collectible, Very Good"},
    {"CollectibleGood", "7", "Collectible, Good"},
    {"CollectibleAcceptable", "8", "Collectible, Acceptable"},
}};

bool equalsIgnoringCase(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Compares exactly, so callers pass the unit already in lower case.
bool isOneOf(const QString& unit, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (unit == QLatin1String(name)) return true;
    }
    return false;
}

// The guard matters for the locale's currency symbol, which can be empty.
void removeAll(QString& text, const QString& what) {
    if (!what.isEmpty()) text.remove(what);
}

// A stored amount ("12.50", "-3", ".5") holds nothing the money reader
// removes: no currency sign, no separator, no blank (no locale's currency
// symbol is made of digits, dots or signs). It is read as it stands, without
// asking the locale for its symbol.
bool isPlainAmount(const QString& text) {
    // Looks at the characters alone, so "1-2" and an empty text pass too; isPlainNumber judges
    // whether the whole is a number.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'+' || u == u'-')) return false;
    }
    return true;
}

// A plain amount that is a number as a whole: an optional sign, then digits
// with at most one dot and at least one digit.
bool isPlainNumber(const QString& text) {
    // Accepts "12.50", "-3", ".5" and "5."; refuses "+", ".", "1.2.3" and "1-2".
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool digits = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= u'0' && u <= u'9') {
            digits = true;
        } else if (u == u'.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digits;
}

// The money text without the currency signs, the thousands separators and
// the locale's currency symbol.
QString moneyDigits(const QString& text) {
    QString cleaned = text;
    // The comma is a thousands separator whatever the locale, and the dot is the decimal mark:
    // "$1,234.50" becomes "1234.50". The symbols pass through fromUtf8 because some take several
    // bytes.
    for (const char* symbol : {"$", "£", "€", ","}) removeAll(cleaned, QString::fromUtf8(symbol));
    removeAll(cleaned, QLocale().currencySymbol(QLocale::CurrencySymbol));
    return cleaned;
}

}  // namespace

QString UtilitiesText::TrimString(const QString& text) { return text.trimmed(); }

QString UtilitiesText::NormalizeString(const QString& text) {
    QString out = text;
    // Line feeds and tabs vanish without leaving a blank, so words separated only by them are
    // joined.
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\t'));
    return out.trimmed();
}

QString UtilitiesText::getNewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

int UtilitiesText::string2Int(const QString& text) {
    QString cleaned = text;
    // Removes blanks and semicolons as well, which moneyDigits keeps: "$1 234;" is read as 1234.
    for (const char* symbol : {"$", "£", "€", ";", ",", " "}) removeAll(cleaned, QString::fromUtf8(symbol));
    removeAll(cleaned, QLocale().currencySymbol(QLocale::CurrencySymbol));
    return NSString::intValue(cleaned);
}

float UtilitiesText::currency2Float(const QString& text) {
    if (text.isEmpty()) return 0.0f;
    if (isPlainAmount(text)) return NSString::floatValue(text);
    return NSString::floatValue(moneyDigits(text));
}

// Returns the same value as the one-argument form; ok only adds a verdict and may be null. Empty
// text counts as a valid zero, and so does a lone "$", since nothing is left after cleaning. "$12
// each" sets ok to false.
float UtilitiesText::currency2Float(const QString& text, bool* ok) {
    if (text.isEmpty() || isPlainAmount(text)) {
        if (ok) *ok = text.isEmpty() || isPlainNumber(text);
        return currency2Float(text);
    }
    const QString cleaned = moneyDigits(text);
    if (ok) {
        // Allows an exponent, as in "$1.5e3", which isPlainNumber on the direct path does not.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString trimmed = cleaned.trimmed();
        *ok = trimmed.isEmpty() || number.match(trimmed).hasMatch();
    }
    return NSString::floatValue(cleaned);
}

QString UtilitiesText::moneyStoredText(float amount) { return Numbers::fixed(double(amount), 2); }

// The result is in pounds: 8 "oz" gives 0.5 and 250 "hundredths_pounds" gives 2.5. An unknown or
// empty unit returns the value unchanged, as if it were already pounds.
float UtilitiesText::convert2Pound_v(const QString& unit, float value) {
    if (value == 0.0f) return value;
    const QString u = unit.toLower();
    if (isOneOf(u, {"lb", "pound", "pounds"})) return value;
    if (isOneOf(u, {"gr", "gram", "grams"})) return value * 0.00220462f;
    if (isOneOf(u, {"kg", "kilogram", "kilograms"})) return value * 2.20462f;
    if (isOneOf(u, {"oz", "ounce", "ounces"})) return float(double(value) * 0.0625);
    if (u == QLatin1String("hundredths_pounds")) return value / 100.0f;
    return value;
}

// Works like convert2Pound_v with inches as the result: 1050 "hundredths_inches" gives 10.5, and
// an unknown unit leaves the value as it is.
float UtilitiesText::convert2Inches_v(const QString& unit, float value) {
    if (value == 0.0f) return value;
    const QString u = unit.toLower();
    if (isOneOf(u, {"in", "inches", "inche"})) return value;
    if (isOneOf(u, {"mm", "milimeters", "milimeter"})) return value * 0.0393701f;
    if (isOneOf(u, {"cm", "centimeters", "centimeter"})) return float(double(value) * 0.393701);
    if (isOneOf(u, {"m", "meters", "meter"})) return float(double(value) * 39.3701);
    if (isOneOf(u, {"ft", "feets", "feet"})) return float(double(value) * 12.00000648);
    if (u == QLatin1String("hundredths_inches")) return value / 100.0f;
    return value;
}

bool UtilitiesText::isHundred(const QString& text) {
    const QString lower = text.toLower();
    for (const char* word : {"hundredths", "centésimas", "centesimi", "centièmes", "hundertstel"}) {
        // A substring is enough, so "hundredths-inches" and "Hundredths_Pounds" both match.
        if (lower.contains(QString::fromUtf8(word))) return true;
    }
    return false;
}

QString UtilitiesText::isbn13to10(const QString& text) {
    QString code = text;
    code.remove(QLatin1Char('-'));
    code.remove(QLatin1Char(' '));
    // Checked here as well as in isbn13to10Quiet, so that only a real conversion is logged; a code
    // of another length comes back just without hyphens and blanks.
    if (code.size() != 13) return code;
    const QString isbn10 = isbn13to10Quiet(code);
    Log::write(QStringLiteral("isbn10 = %1").arg(isbn10));
    return isbn10;
}

QString UtilitiesText::isbn13to10Quiet(const QString& text) {
    QString code = text;
    code.remove(QLatin1Char('-'));
    code.remove(QLatin1Char(' '));
    if (code.size() != 13) return code;
    // Drops the three-digit prefix and the old check digit, which does not carry over.
    // "9780306406157" leaves "030640615"; its weighted sum is 130, 130 % 11 is 9, and 11 - 9 gives
    // the check digit 2, so the result is "0306406152".
    const QString body = code.mid(3, 9);
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = body[i];
        const int digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        sum += digit * (10 - i);
    }
    // Lies between 1 and 11, so the two values that are not a single digit need their own cases
    // below.
    const int check = 11 - sum % 11;
    QString checkChar;
    if (check == 10) {
        checkChar = QStringLiteral("X");
    } else if (check == 11) {
        checkChar = QStringLiteral("0");
    } else {
        checkChar = QString::number(check);
    }
    return body + checkChar;
}

QString UtilitiesText::conditionIdForMessage(const QString& code) {
    for (const ConditionForm& c : kConditions) {
        if (equalsIgnoringCase(code, c.code)) return QString::fromLatin1(c.number);
    }
    return QStringLiteral("11");
}

QString UtilitiesText::conditionMessageByID(const QString& number) {
    for (const ConditionForm& c : kConditions) {
        if (equalsIgnoringCase(number, c.number)) return QString::fromLatin1(c.code);
    }
    return QStringLiteral("New");
}

QString UtilitiesText::mapCondition(const QString& code) {
    // "NewItem" has no row in the table and is handled first. Codes not found are returned
    // unchanged, so "New" stays "New".
    if (equalsIgnoringCase(code, "NewItem")) return QStringLiteral("New");
    for (const ConditionForm& c : kConditions) {
        if (equalsIgnoringCase(code, c.code)) return QString::fromLatin1(c.displayName);
    }
    return code;
}

QDateTime UtilitiesText::dateWithoutTime(const QDateTime& date) {
    if (!date.isValid()) return QDateTime();
    // The day is the UTC one, not the local one: 23:30 on March 7 at five hours behind UTC gives
    // midnight of March 8.
    return QDateTime(date.toUTC().date(), QTime(0, 0), Qt::UTC);
}

void UtilitiesText::loadMatchPrices(QComboBox* comboBox) {
    if (!comboBox) return;
    comboBox->clear();
    comboBox->addItems({QStringLiteral("USED - Lowest MF"), QStringLiteral("NEW - Lowest MF"),
                        QStringLiteral("NEW - Lowest FBA"), QStringLiteral("USED - Lowest FBA"),
                        QStringLiteral("USED - Buy Box"), QStringLiteral("NEW - Buy Box"),
                        QStringLiteral("Default Price")});
    // Matches the seven entries above, so none is hidden behind scrolling.
    comboBox->setMaxVisibleItems(7);
}
