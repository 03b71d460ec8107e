#include "inbound/DeliveryWindowModels.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Date and time are read apart and joined in UTC, so no local clock change
// can make a valid text invalid.
std::optional<QDateTime> utcPoint(int year, int month, int day, int hour, int minute, int second, int msec) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace

std::optional<QDateTime> DeliveryWindowOption::convertDate(const QString& text) {
    static const QRegularExpression minuteForm(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch m = minuteForm.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return utcPoint(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                    m.captured(5).toInt(), 0, 0);
}

std::optional<QDateTime> DeliveryWindowOption::startDate1() const {
    if (!startDate || startDate->isEmpty()) return std::nullopt;
    const QString& text = *startDate;

    static const QRegularExpression bareDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    if (const QRegularExpressionMatch m = bareDate.match(text); m.hasMatch()) {
        return utcPoint(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, 0, 0, 0);
    }
    if (std::optional<QDateTime> minutes = convertDate(text)) return minutes;

    // The models' date-time form: seconds, an optional fraction, and "Z" or an offset.
    static const QRegularExpression dateTime(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?(Z|[+-]\\d{2}:?\\d{2})$"));
    const QRegularExpressionMatch m = dateTime.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString fraction = m.captured(7);
    const int msec = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    std::optional<QDateTime> point = utcPoint(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                              m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!point) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        const int offset = (hours * 60 + minutes) * 60;
        // The local time at that offset, as the same moment in UTC.
        *point = point->addSecs(zone.startsWith(QLatin1Char('+')) ? -offset : offset);
    }
    return point;
}
