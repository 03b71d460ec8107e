/*
 * Reads typed numbers in two steps: a strict en_US parse of the trimmed text, then a lenient one
 * if that fails.
 */
#include "catalog/NumberFormatter.h"

#include "app/NSStringExtras.h"

NumberFormatter::NumberFormatter() : m_locale(QLocale::English, QLocale::UnitedStates) {
    m_locale.setNumberOptions(QLocale::DefaultNumberOptions);
}

double NumberFormatter::numberFromString(const QString& text) const {
    bool ok = false;
    const double value = m_locale.toDouble(text.trimmed(), &ok);
    if (ok) return value;
    return NSString::doubleValue(text);
}
