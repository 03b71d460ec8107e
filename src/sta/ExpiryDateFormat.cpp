/*
 * Reads a typed expiry text into a calendar date and rewrites it for sending, with one flag
 * deciding which of the first two numbers is the day.
 */
#include "sta/ExpiryDateFormat.h"

#include "app/Utilities.h"

#include <QLocale>
#include <QRegularExpression>

ExpiryDateFormat ExpiryDateFormat::forSelectedMarketplace() { return ExpiryDateFormat(Utilities::isEU()); }

QString ExpiryDateFormat::pattern() const {
    return m_european ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy");
}

std::optional<QDate> ExpiryDateFormat::read(const QString& text) const {
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int first = m.captured(1).toInt();
    const int second = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    // "03/04/2025" is 3 April when European, otherwise March 4; "31/12/2025" reads only as
    // European, because a month of 31 is invalid.
    const QDate date = m_european ? QDate(year, second, first) : QDate(year, first, second);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString ExpiryDateFormat::wireText(const QString& text) const {
    const std::optional<QDate> date = read(text);
    // The C locale keeps the digits independent of the user's language.
    return date ? QLocale::c().toString(*date, QStringLiteral("yyyy-MM-dd")) : QString();
}
