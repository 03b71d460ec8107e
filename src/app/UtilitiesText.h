#pragma once
#include <QDateTime>
#include <QString>

class QComboBox;

// Text, number, unit and identifier conversions (class-level operations of
// Utilities, see Utilities.h). Text tests and digests are in
// app/NSStringExtras.h (NSString::isNullOrEmpty, NSString::MD5Hash, ...).
class UtilitiesText {
public:
    // ---- texts
    // Without leading and trailing white space and line breaks.
    static QString TrimString(const QString& text);
    // Every "\n" and "\t" removed, then trimmed.
    static QString NormalizeString(const QString& text);
    // A new random UUID: 36 characters, upper-case hexadecimal with hyphens.
    static QString getNewId();

    // ---- numbers and money
    // "$", "£", "€", ";", ",", " " and the locale's currency symbol removed,
    // then the leading whole number ("1 2,34;" gives 1234).
    static int string2Int(const QString& text);
    // 0 for an empty text; else "$", "£", "€", "," and the locale's currency
    // symbol removed and the leading decimal number read. A comma is always a
    // thousands separator here: "€12,50" reads as 1250.
    static float currency2Float(const QString& text);
    // The one reader of money a person typed (and of the amounts stored from
    // it): currency2Float(text), and `ok` says whether the text, once the
    // signs and separators are removed, is a number as a whole ("12.50",
    // "$1,299.00", "-3", "" all are; "abc" and "12.50 USD" are not).
    static float currency2Float(const QString& text, bool* ok);
    // The stored form of an accepted amount: "%.2f" in the C locale.
    static QString moneyStoredText(float amount);
    // Weight in pounds by the unit name (letter case ignored); a value of 0
    // and unknown units are answered as given.
    static float convert2Pound_v(const QString& unit, float value);
    // Length in inches by the unit name (letter case ignored).
    static float convert2Inches_v(const QString& unit, float value);
    // Yes when the lower-cased text names hundredths in one of the
    // marketplace languages.
    static bool isHundred(const QString& text);

    // ---- identifiers and conditions
    // Hyphens and blanks removed; a 13-character result becomes the ISBN-10
    // of its last ten characters with a new check character.
    static QString isbn13to10(const QString& text);
    // isbn13to10 without its log line, for readers that convert a whole
    // file of identifiers.
    static QString isbn13to10Quiet(const QString& text);
    // Condition code to number ("UsedGood" -> "3"); letter case ignored;
    // anything else, "New" included, gives "11".
    static QString conditionIdForMessage(const QString& code);
    // Condition number to code ("3" -> "UsedGood"); anything else gives "New".
    static QString conditionMessageByID(const QString& number);
    // Condition code to display name ("UsedGood" -> "Used, Good",
    // "NewItem" -> "New"); letter case ignored; anything else as given.
    static QString mapCondition(const QString& code);

    // ---- dates
    // 00:00 UTC of the date's UTC calendar day.
    static QDateTime dateWithoutTime(const QDateTime& date);

    // ---- lists
    // The seven price-match choices, all shown without scrolling.
    static void loadMatchPrices(QComboBox* comboBox);
};
