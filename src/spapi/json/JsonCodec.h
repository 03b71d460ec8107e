#pragma once
// How each value type of a wire model is read from and written to JSON.
//
// A codec reads one present, non-null JSON value into its type and answers
// false (with a partial error) when the value has the wrong shape; it writes
// its type back as a JSON value, or as an undefined value when the value has
// no JSON form (a number that is not finite), which leaves it out.
//
// The codecs here also read straight from JSON text (scan, see JsonScan.h):
// the same rules, without a QJsonValue in between; false, without an error
// text, wherever the reading from a QJsonValue might differ, so that the
// mapper reads the text that way instead. A codec without scan (one of a
// client's own) is handed the value as a QJsonValue.
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include "spapi/json/JsonScan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <vector>

// An exact decimal number kept as its text ("19.99", "-0.5", "12E3").
// Written as a JSON string, as the marketplace's Decimal type is; read from a
// string holding a number or from a JSON number.
struct JsonDecimal {
    QString text;

    JsonDecimal() = default;
    explicit JsonDecimal(QString value) : text(std::move(value)) {}

    // True when `text` is a number in JSON's grammar.
    static bool isNumberText(const QString& text);
    // The value as a double (C locale); 0 with *ok false when not a number.
    double toDouble(bool* ok = nullptr) const;

    bool operator==(const JsonDecimal&) const = default;
};

// A failure while reading, built outward as it travels up to the model that
// names it (see JsonModel.h for how the final text reads).
struct JsonReadError {
    QString message;   // "is not a text" until a field names it, then the whole sentence
    QString index;     // container positions below the nearest field: "[2]", "[\"US\"]"
    QString location;  // path from the root to the model that failed: "items[1].summaries[0]"
    bool complete = false;

    bool fail(const char* expected) {
        message = QString::fromLatin1(expected);
        index.clear();
        location.clear();
        complete = false;
        return false;
    }
    // The text handed to the caller.
    QString text() const;
};

template <class T, class Enable = void>
struct JsonCodec;  // no codec: the type cannot be a field of a wire model

namespace JsonDetail {
// Whole numbers as Qt 6 keeps them (integers parsed from text stay exact).
bool readWhole(const QJsonValue& value, qint64& out);
// The same rule for a number read from text.
bool wholeOf(const JsonScanner::Number& number, qint64& out);
// The next value read from text into `out`: by its codec's scan, or, for a
// codec without one, as a QJsonValue handed to its read.
template <class T>
bool scanValue(JsonScanner& s, T& out);
// A float written with the fewest digits that read back as the same float.
QJsonValue writeFloat(float value);
}  // namespace JsonDetail

template <>
struct JsonCodec<QString> {
    static bool read(const QJsonValue& v, QString& out, JsonReadError& e) {
        if (!v.isString()) return e.fail("is not a text");
        out = v.toString();
        return true;
    }
    static QJsonValue write(const QString& value) { return value; }
    static bool scan(JsonScanner& s, QString& out) {
        return s.peek() == JsonScanner::Kind::String && s.readString(out);
    }
};

template <>
struct JsonCodec<bool> {
    static bool read(const QJsonValue& v, bool& out, JsonReadError& e) {
        if (!v.isBool()) return e.fail("is not a boolean");
        out = v.toBool();
        return true;
    }
    static QJsonValue write(bool value) { return value; }
    static bool scan(JsonScanner& s, bool& out) {
        const JsonScanner::Kind kind = s.peek();
        return (kind == JsonScanner::Kind::True || kind == JsonScanner::Kind::False) && s.readBool(out);
    }
};

// Every integer type: whole numbers within the type's range.
template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const QJsonValue& v, T& out, JsonReadError& e) {
        qint64 whole = 0;
        if (!JsonDetail::readWhole(v, whole)) return e.fail("is not a whole number");
        if constexpr (std::is_signed_v<T>) {
            if (whole < qint64(std::numeric_limits<T>::min()) || whole > qint64(std::numeric_limits<T>::max()))
                return e.fail(sizeof(T) == 4 ? "is out of the 32-bit range" : "is out of range");
        } else {
            if (whole < 0 || quint64(whole) > quint64(std::numeric_limits<T>::max())) return e.fail("is out of range");
        }
        out = T(whole);
        return true;
    }
    static bool scan(JsonScanner& s, T& out) {
        JsonScanner::Number number;
        qint64 whole = 0;
        if (s.peek() != JsonScanner::Kind::Number || !s.readNumber(number) || !JsonDetail::wholeOf(number, whole)) {
            return false;
        }
        if constexpr (std::is_signed_v<T>) {
            if (whole < qint64(std::numeric_limits<T>::min()) || whole > qint64(std::numeric_limits<T>::max())) return false;
        } else {
            if (whole < 0 || quint64(whole) > quint64(std::numeric_limits<T>::max())) return false;
        }
        out = T(whole);
        return true;
    }
    static QJsonValue write(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (value > quint64(std::numeric_limits<qint64>::max())) return double(value);
        }
        return qint64(value);
    }
};

template <>
struct JsonCodec<double> {
    static bool read(const QJsonValue& v, double& out, JsonReadError& e) {
        if (!v.isDouble()) return e.fail("is not a number");
        out = v.toDouble();
        return true;
    }
    static QJsonValue write(double value) {
        return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Undefined);
    }
    static bool scan(JsonScanner& s, double& out) {
        JsonScanner::Number number;
        if (s.peek() != JsonScanner::Kind::Number || !s.readNumber(number)) return false;
        out = number.real;
        return true;
    }
};

template <>
struct JsonCodec<float> {
    static bool read(const QJsonValue& v, float& out, JsonReadError& e) {
        if (!v.isDouble()) return e.fail("is not a number");
        const double d = v.toDouble();
        if (std::fabs(d) > double(std::numeric_limits<float>::max())) return e.fail("is out of the 32-bit range");
        out = float(d);
        return true;
    }
    static QJsonValue write(float value) { return JsonDetail::writeFloat(value); }
    static bool scan(JsonScanner& s, float& out) {
        JsonScanner::Number number;
        if (s.peek() != JsonScanner::Kind::Number || !s.readNumber(number)) return false;
        if (std::fabs(number.real) > double(std::numeric_limits<float>::max())) return false;
        out = float(number.real);
        return true;
    }
};

template <>
struct JsonCodec<JsonDecimal> {
    static bool read(const QJsonValue& v, JsonDecimal& out, JsonReadError& e);
    static QJsonValue write(const JsonDecimal& value) { return value.text; }
    static bool scan(JsonScanner& s, JsonDecimal& out);
};

// Free-form parts (a catalog item's attributes) stay parsed JSON.
template <>
struct JsonCodec<QJsonObject> {
    static bool read(const QJsonValue& v, QJsonObject& out, JsonReadError& e) {
        if (!v.isObject()) return e.fail("is not an object");
        out = v.toObject();
        return true;
    }
    static QJsonValue write(const QJsonObject& value) { return value; }
    static bool scan(JsonScanner& s, QJsonObject& out) {
        QJsonValue value;
        if (s.peek() != JsonScanner::Kind::Object || !s.captureValue(value)) return false;
        out = value.toObject();
        return true;
    }
};

template <>
struct JsonCodec<QJsonArray> {
    static bool read(const QJsonValue& v, QJsonArray& out, JsonReadError& e) {
        if (!v.isArray()) return e.fail("is not an array");
        out = v.toArray();
        return true;
    }
    static QJsonValue write(const QJsonArray& value) { return value; }
    static bool scan(JsonScanner& s, QJsonArray& out) {
        QJsonValue value;
        if (s.peek() != JsonScanner::Kind::Array || !s.captureValue(value)) return false;
        out = value.toArray();
        return true;
    }
};

namespace JsonDetail {
// Arrays: a null element counts as absent and is skipped.
template <class List, class T>
struct ListCodec {
    static bool read(const QJsonValue& v, List& out, JsonReadError& e) {
        if (!v.isArray()) return e.fail("is not an array");
        const QJsonArray array = v.toArray();
        out.clear();
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (element.isNull()) continue;
            T item{};
            if (!JsonCodec<T>::read(element, item, e)) {
                e.index.prepend(QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
                return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    }
    static bool scan(JsonScanner& s, List& out) {
        if (s.peek() != JsonScanner::Kind::Array || !s.beginArray()) return false;
        out.clear();
        bool first = true;
        while (s.nextElement(first)) {
            if (s.peek() == JsonScanner::Kind::Null) {
                if (!s.readNull()) return false;
                continue;
            }
            T item{};
            if (!scanValue(s, item)) return false;
            out.push_back(std::move(item));
        }
        return !s.failed();
    }
    static QJsonValue write(const List& list) {
        QJsonArray array;
        for (const T& item : list) {
            QJsonValue element = JsonCodec<T>::write(item);
            if (!element.isUndefined() && !element.isNull()) array.append(element);
        }
        return array;
    }
};

// Maps keyed by text: a JSON object; a null entry counts as absent.
template <class Map, class T>
struct MapCodec {
    static bool read(const QJsonValue& v, Map& out, JsonReadError& e) {
        if (!v.isObject()) return e.fail("is not an object");
        const QJsonObject object = v.toObject();
        out.clear();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isNull()) continue;
            T item{};
            if (!JsonCodec<T>::read(it.value(), item, e)) {
                e.index.prepend(QStringLiteral("[\"") + it.key() + QStringLiteral("\"]"));
                return false;
            }
            out.insert_or_assign(it.key(), std::move(item));
        }
        return true;
    }
    static bool scan(JsonScanner& s, Map& out) {
        if (s.peek() != JsonScanner::Kind::Object || !s.beginObject()) return false;
        out.clear();
        bool first = true;
        QByteArrayView key;
        // Every key once, looked up in constant time: an object of many keys
        // reads in time that grows with their number, not its square.
        QSet<QString> keys;
        while (s.nextMember(first, key)) {
            const QString name = QString::fromUtf8(key);
            const qsizetype known = keys.size();
            keys.insert(name);
            if (keys.size() == known) return s.fail();  // a duplicate
            if (s.peek() == JsonScanner::Kind::Null) {
                if (!s.readNull()) return false;
                continue;
            }
            T item{};
            if (!scanValue(s, item)) return false;
            out.insert_or_assign(name, std::move(item));
        }
        return !s.failed();
    }
    static QJsonValue write(const Map& map) {
        QJsonObject object;
        for (auto it = map.begin(); it != map.end(); ++it) {
            QJsonValue element = JsonCodec<T>::write(it->second);
            if (!element.isUndefined() && !element.isNull()) object.insert(it->first, element);
        }
        return object;
    }
};
}  // namespace JsonDetail

template <class T>
struct JsonCodec<QList<T>> : JsonDetail::ListCodec<QList<T>, T> {};
template <class T>
struct JsonCodec<std::vector<T>> : JsonDetail::ListCodec<std::vector<T>, T> {};
template <class T>
struct JsonCodec<std::map<QString, T>> : JsonDetail::MapCodec<std::map<QString, T>, T> {};

template <class T>
bool JsonDetail::scanValue(JsonScanner& s, T& out) {
    if constexpr (requires { JsonCodec<T>::scan(s, out); }) {
        return JsonCodec<T>::scan(s, out);
    } else {
        QJsonValue value;
        if (!s.captureValue(value)) return false;
        JsonReadError ignored;
        return JsonCodec<T>::read(value, out, ignored);
    }
}

template <class T>
struct JsonCodec<QMap<QString, T>> {
    static bool read(const QJsonValue& v, QMap<QString, T>& out, JsonReadError& e) {
        std::map<QString, T> map;
        if (!JsonCodec<std::map<QString, T>>::read(v, map, e)) return false;
        out = QMap<QString, T>(std::move(map));
        return true;
    }
    static QJsonValue write(const QMap<QString, T>& map) {
        return JsonCodec<std::map<QString, T>>::write(map.toStdMap());
    }
    static bool scan(JsonScanner& s, QMap<QString, T>& out) {
        std::map<QString, T> map;
        if (!JsonCodec<std::map<QString, T>>::scan(s, map)) return false;
        out = QMap<QString, T>(std::move(map));
        return true;
    }
};
