#include "spapi/json/JsonWalk.h"

#include "spapi/json/JsonCodec.h"

#include <limits>

namespace {
QJsonValue lookup(const QJsonObject& object, QAnyStringView key) { return object.value(key.toString()); }
}  // namespace

std::optional<QJsonValue> JsonWalk::value(const QJsonObject& object, QAnyStringView key) {
    QJsonValue found = lookup(object, key);
    if (found.isUndefined() || found.isNull()) return std::nullopt;
    return found;
}

std::optional<QString> JsonWalk::string(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.toString();
}
std::optional<QString> JsonWalk::string(const QJsonObject& object, QAnyStringView key) {
    return string(lookup(object, key));
}

std::optional<qint64> JsonWalk::integer(const QJsonValue& value) {
    qint64 whole = 0;
    if (!JsonDetail::readWhole(value, whole)) return std::nullopt;
    return whole;
}
std::optional<qint64> JsonWalk::integer(const QJsonObject& object, QAnyStringView key) {
    return integer(lookup(object, key));
}

std::optional<qint32> JsonWalk::int32(const QJsonValue& value) {
    const std::optional<qint64> whole = integer(value);
    if (!whole || *whole < std::numeric_limits<qint32>::min() || *whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*whole);
}
std::optional<qint32> JsonWalk::int32(const QJsonObject& object, QAnyStringView key) {
    return int32(lookup(object, key));
}

std::optional<double> JsonWalk::number(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}
std::optional<double> JsonWalk::number(const QJsonObject& object, QAnyStringView key) {
    return number(lookup(object, key));
}

std::optional<bool> JsonWalk::boolean(const QJsonValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}
std::optional<bool> JsonWalk::boolean(const QJsonObject& object, QAnyStringView key) {
    return boolean(lookup(object, key));
}

std::optional<QJsonObject> JsonWalk::object(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}
std::optional<QJsonObject> JsonWalk::object(const QJsonObject& object, QAnyStringView key) {
    return JsonWalk::object(lookup(object, key));
}

std::optional<QJsonArray> JsonWalk::array(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    return value.toArray();
}
std::optional<QJsonArray> JsonWalk::array(const QJsonObject& object, QAnyStringView key) {
    return array(lookup(object, key));
}

std::optional<QJsonValue> JsonWalk::firstEntry(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    const QJsonArray entries = value.toArray();
    if (entries.isEmpty() || entries.first().isNull()) return std::nullopt;
    return entries.first();
}
std::optional<QJsonValue> JsonWalk::firstEntry(const QJsonObject& object, QAnyStringView key) {
    return firstEntry(lookup(object, key));
}

QJsonArray JsonWalk::listOrSingle(const QJsonValue& value) {
    if (value.isArray()) return value.toArray();
    if (value.isUndefined() || value.isNull()) return {};
    return QJsonArray{value};
}
QJsonArray JsonWalk::listOrSingle(const QJsonObject& object, QAnyStringView key) {
    return listOrSingle(lookup(object, key));
}

std::optional<QJsonValue> JsonWalk::firstOfListOrSingle(const QJsonValue& value) {
    return firstEntry(QJsonValue(listOrSingle(value)));
}
std::optional<QJsonValue> JsonWalk::firstOfListOrSingle(const QJsonObject& object, QAnyStringView key) {
    return firstOfListOrSingle(lookup(object, key));
}
