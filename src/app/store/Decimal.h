#pragma once
#include <QString>
#include <QtGlobal>

// An exact decimal number, kept as its decimal text so it comes back from
// the store exactly as it was given ("12.50" stays "12.50"). A default
// Decimal is null (no value).
class Decimal {
public:
    Decimal() = default;
    Decimal(int value);
    Decimal(qint64 value);
    // The shortest text that reads back as the same double ("0.1", not
    // "0.1000000000000000055"). NaN and infinities give null.
    Decimal(double value);

    // Takes decimal text as it stands (C locale: optional sign, digits, an
    // optional "." part and exponent). Text that is not a decimal number
    // gives null and sets *ok to false.
    static Decimal fromString(const QString& text, bool* ok = nullptr);
    static bool isDecimalText(const QString& text);

    bool isNull() const { return m_text.isEmpty(); }
    QString toString() const { return m_text; }
    double toDouble() const;

    // Same text. Use toDouble() to compare amounts.
    bool operator==(const Decimal& other) const { return m_text == other.m_text; }
    bool operator!=(const Decimal& other) const { return !(*this == other); }

private:
    QString m_text;
};
