#include "platform/CountText.h"

#include "platform/Alerts.h"

#include <algorithm>
#include <limits>

namespace CountText {

Read read(QStringView text, qint64 bound) {
    if (bound < 0) bound = 0;
    const QStringView trimmed = text.trimmed();
    Read out;
    qsizetype i = 0;
    const bool negative = !trimmed.isEmpty() && trimmed.front() == QLatin1Char('-');
    if (negative) ++i;
    if (i == trimmed.size()) return out;  // no digit
    // Digits only; the value is followed as long as it stays within the
    // bound, the rest only told apart.
    qint64 value = 0;
    bool above = false;
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c < u'0' || c > u'9') return out;
        if (above) continue;
        const int digit = int(c - u'0');
        if (value > (bound - digit) / 10) {
            above = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        out.reading = value == 0 && !above ? Reading::Count : Reading::Negative;
        return out;
    }
    if (above || value > bound) {
        out.reading = Reading::AboveBound;
        return out;
    }
    out.reading = Reading::Count;
    out.value = value;
    return out;
}

Read within(qint64 value, qint64 bound) {
    Read out;
    if (value < 0) {
        out.reading = Reading::Negative;
    } else if (value > std::max<qint64>(bound, 0)) {
        out.reading = Reading::AboveBound;
    } else {
        out.reading = Reading::Count;
        out.value = value;
    }
    return out;
}

QString refusalText(const Read& read, qint64 bound) {
    switch (read.reading) {
        case Reading::Negative:
            return QStringLiteral("The quantity cannot be below 0");
        case Reading::AboveBound:
            return QStringLiteral("The quantity cannot be more than ") + QString::number(bound);
        case Reading::NotANumber:
            return QStringLiteral("The quantity must be a whole number");
        case Reading::Count:
            break;
    }
    return QString();
}

std::optional<qint64> typed(QStringView text, qint64 bound) {
    const Read reading = read(text, bound);
    if (reading.ok()) return reading.value;
    AlertRequest alert;
    alert.message = refusalText(reading, bound);
    alert.windowTitle = QStringLiteral("Invalid");
    alert.warning = true;
    alert.buttons = {QStringLiteral("OK")};
    Alerts::run(alert);
    return std::nullopt;
}

qint64 add(qint64 a, qint64 b) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    return a > largest - b ? largest : a + b;
}

}  // namespace CountText
