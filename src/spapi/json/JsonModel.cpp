#include "spapi/json/JsonModel.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>

bool JsonDecimal::isNumberText(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

double JsonDecimal::toDouble(bool* ok) const {
    const bool valid = isNumberText(text);
    if (ok) *ok = valid;
    return valid ? text.toDouble() : 0.0;  // QString::toDouble always reads the C locale
}

bool JsonCodec<JsonDecimal>::read(const QJsonValue& v, JsonDecimal& out, JsonReadError& e) {
    if (v.isString()) {
        const QString text = v.toString();
        if (!JsonDecimal::isNumberText(text)) return e.fail("is not a decimal number");
        out.text = text;
        return true;
    }
    if (!v.isDouble()) return e.fail("is not a decimal number");
    qint64 whole = 0;
    if (JsonDetail::readWhole(v, whole)) {
        out.text = QString::number(whole);
    } else {
        out.text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return true;
}

bool JsonCodec<JsonDecimal>::scan(JsonScanner& s, JsonDecimal& out) {
    const JsonScanner::Kind kind = s.peek();
    if (kind == JsonScanner::Kind::String) {
        QString text;
        if (!s.readString(text) || !JsonDecimal::isNumberText(text)) return false;
        out.text = text;
        return true;
    }
    JsonScanner::Number number;
    if (kind != JsonScanner::Kind::Number || !s.readNumber(number)) return false;
    qint64 whole = 0;
    if (JsonDetail::wholeOf(number, whole)) {
        out.text = QString::number(whole);
    } else {
        out.text = QString::number(number.real, 'g', QLocale::FloatingPointShortest);
    }
    return true;
}

QString JsonReadError::text() const {
    if (complete) {
        QString where = location;
        if (!index.isEmpty()) where = where.isEmpty() ? index : index + QLatin1Char('.') + where;
        return where.isEmpty() ? message : message + QStringLiteral(" (at ") + where + QLatin1Char(')');
    }
    // A value read on its own (JsonMapper::read of a scalar or a list of scalars).
    return index.isEmpty() ? QStringLiteral("Value ") + message
                           : QStringLiteral("Value ") + index + QLatin1Char(' ') + message;
}

namespace JsonDetail {

bool readWhole(const QJsonValue& value, qint64& out) {
    if (!value.isDouble()) return false;
    const qint64 whole = value.toInteger(0);
    if (whole == 0 && value.toDouble() != 0.0) return false;  // a fraction, or beyond 64 bits
    out = whole;
    return true;
}

bool wholeOf(const JsonScanner::Number& number, qint64& out) {
    if (number.isInteger) {
        out = number.integer;
        return true;
    }
    // As QJsonValue::toInteger takes a double: whole, and within the 64-bit range.
    const double d = number.real;
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::floor(d) != d) return false;
    out = qint64(d);
    return true;
}

QJsonValue writeFloat(float value) {
    if (!std::isfinite(value)) return QJsonValue(QJsonValue::Undefined);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    std::from_chars(buffer, written.ptr, shortest);
    return shortest;
}

QString demangledName(const char* mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = status == 0 && plain ? QString::fromUtf8(plain) : QString::fromUtf8(mangled);
    std::free(plain);
    name.remove(QStringLiteral("(anonymous namespace)::"));
    return name;
}

void nameFailure(JsonReadError& e, const char* key, const QString& model) {
    const QString name = QString::fromLatin1(key);
    if (!e.complete) {
        // A value of this very field (or of one of its containers) has the wrong shape.
        e.message = QStringLiteral("Key \"%1%2\" in %3 %4").arg(name, e.index, model, e.message);
        e.index.clear();
        e.complete = true;
        return;
    }
    // A nested model failed: the path to it grows by this field.
    const QString step = name + e.index;
    e.location = e.location.isEmpty() ? step : step + QLatin1Char('.') + e.location;
    e.index.clear();
}

void missingKey(JsonReadError& e, const char* key, const QString& model) {
    e.message = QStringLiteral("Required key \"%1\" is missing in %2").arg(QString::fromLatin1(key), model);
    e.index.clear();
    e.location.clear();
    e.complete = true;
}

bool parseText(const QByteArray& text, QJsonDocument& document, QString* error, const QString& what) {
    QJsonParseError parseError;
    document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error == QJsonParseError::NoError && !document.isNull()) return true;
    if (error) {
        *error = QStringLiteral("%1: the text is not JSON (%2 at offset %3)")
                     .arg(what, parseError.errorString())
                     .arg(parseError.offset);
    }
    return false;
}

}  // namespace JsonDetail
