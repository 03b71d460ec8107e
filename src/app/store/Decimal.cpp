/*
 * Holds a number as text, printing ints and doubles through QString::number and taking given text
 * only when it matches one pattern.
 */
#include "app/store/Decimal.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

Decimal::Decimal(int value) : m_text(QString::number(value)) {}

Decimal::Decimal(qint64 value) : m_text(QString::number(value)) {}

Decimal::Decimal(double value) {
    if (std::isfinite(value)) m_text = QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool Decimal::isDecimalText(const QString& text) {
    // A digit is needed on at least one side of the point: "5." and ".5" pass, "." and "" do not.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return pattern.match(text).hasMatch();
}

Decimal Decimal::fromString(const QString& text, bool* ok) {
    Decimal d;
    const bool valid = isDecimalText(text);
    if (valid) d.m_text = text;
    if (ok) *ok = valid;
    return d;
}

// QString::toDouble always reads the C locale.
double Decimal::toDouble() const { return isNull() ? 0.0 : m_text.toDouble(); }
