#pragma once
#include <QLocale>
#include <QString>

// How the price fields read their number: decimal style in the en_US
// locale, a point as the decimal separator whatever the system locale.
class NumberFormatter {
public:
    NumberFormatter();

    // The number a field's text holds: the en_US reading ("1,234.5") when the
    // whole text is a number, else its leading number, else 0.
    double numberFromString(const QString& text) const;
    QLocale locale() const { return m_locale; }

private:
    QLocale m_locale;
};
