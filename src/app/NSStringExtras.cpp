#include "app/NSStringExtras.h"

#include "platform/Log.h"

#include <QCryptographicHash>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Position after leading white space and line breaks.
qsizetype skipSpace(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    return i;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The leading whole number: sign and digits, clamped to [min, max].
qint64 leadingInteger(QStringView text, qint64 min, qint64 max) {
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate as a negative number so that the minimum fits.
    qint64 value = 0;
    bool overflow = false;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        const int digit = text[i].unicode() - '0';
        if (overflow) continue;
        if (value < (lowest + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) return negative ? min : max;
    if (!negative) {
        if (value < -max) return max;
        return -value;
    }
    return value < min ? min : value;
}

}  // namespace

namespace NSString {

bool isNullOrEmpty(const QString& text) {
    if (text.isNull() || text.isEmpty()) return true;
    if (text == QLatin1String("(null)")) return true;
    return text.trimmed().isEmpty();
}

bool isNullOrEmpty(const QString* text) { return text == nullptr || isNullOrEmpty(*text); }

bool isNullOrEmpty(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    case QMetaType::QVariantList:
        return value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return value.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return value.toHash().isEmpty();
    case QMetaType::QByteArray:
        return value.toByteArray().isEmpty();
    default:
        break;
    }
    if (!value.canConvert<QString>()) return false;
    return isNullOrEmpty(value.toString());
}

int intValue(QStringView text) {
    return int(leadingInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 integerValue(QStringView text) {
    return leadingInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

double doubleValue(QStringView text) {
    qsizetype i = skipSpace(text);
    std::string number;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool digits = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        number += char(text[i].unicode());
        digits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
            number += char(text[i].unicode());
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            exponent += char(text[j].unicode());
            ++j;
        }
        bool expDigits = false;
        for (; j < text.size() && isAsciiDigit(text[j]); ++j) {
            exponent += char(text[j].unicode());
            expDigits = true;
        }
        if (expDigits) number += exponent;
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero.
        const bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

float floatValue(QStringView text) { return float(doubleValue(text)); }

bool boolValue(QStringView text) {
    qsizetype i = skipSpace(text);
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    while (i < text.size() && text[i] == QLatin1Char('0')) ++i;
    if (i >= text.size()) return false;
    const QChar c = text[i];
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

QString MD5Hash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString MD5String(const QString& text) { return MD5Hash(text); }

}  // namespace NSString

namespace NSData {

QString MD5(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64());
}

QString base64MD5Checksum(const QByteArray& data) {
    const QString md5 = MD5(data);
    Log::write(QStringLiteral("md5String = %1").arg(md5));
    return md5;
}

QString encodeStringTo64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

}  // namespace NSData

namespace Numbers {

namespace {
// Units of 10^-decimals, rounded half away from zero, when they fit in 64 bits.
// For doubles and up to four decimals the product below is exact in the
// 64-bit mantissa of long double, so ties are judged on the exact value.
bool scaledUnits(double value, int decimals, long double* units) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 4) return false;
    long double scale = 1.0L;
    for (int i = 0; i < decimals; ++i) scale *= 10.0L;
    const long double rounded = std::round(static_cast<long double>(value) * scale);
    if (std::fabs(rounded) >= 9.0e18L) return false;
    *units = rounded;
    return true;
}
}  // namespace

double roundHalfAwayFromZero(double value, int decimals) {
    long double units = 0;
    if (!scaledUnits(value, decimals, &units)) return value;
    long double scale = 1.0L;
    for (int i = 0; i < decimals; ++i) scale *= 10.0L;
    const double result = double(units / scale);
    return result == 0.0 ? 0.0 : result;
}

QString fixed(double value, int decimals) {
    long double units = 0;
    if (!scaledUnits(value, decimals, &units)) {
        return QString::asprintf("%.*f", decimals < 0 ? 0 : decimals, value);
    }
    qint64 whole = static_cast<qint64>(units);
    const bool negative = whole < 0;
    quint64 magnitude = negative ? quint64(-(whole + 1)) + 1 : quint64(whole);
    quint64 divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    QString out;
    if (negative && magnitude != 0) out += QLatin1Char('-');
    out += QString::number(magnitude / divisor);
    if (decimals > 0) {
        out += QLatin1Char('.');
        out += QString::number(magnitude % divisor).rightJustified(decimals, QLatin1Char('0'));
    }
    return out;
}

namespace {
template <class T>
QString plain(T value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0) return QStringLiteral("0");
    char buffer[1100];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return QString::number(double(value), 'f');
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
}  // namespace

QString plainDecimal(double value) { return plain(value); }
QString plainDecimal(float value) { return plain(value); }

}  // namespace Numbers
