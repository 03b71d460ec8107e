#pragma once
// Helpers for replies read by a hand-written walk instead of a declared model.
// Every getter answers "absent" (std::nullopt) for a missing key, a null and a
// value of another type, never a made-up default.
#include <QAnyStringView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class JsonWalk {
public:
    // The value of `key`; absent when the key is missing or holds null.
    static std::optional<QJsonValue> value(const QJsonObject& object, QAnyStringView key);

    static std::optional<QString> string(const QJsonValue& value);
    static std::optional<QString> string(const QJsonObject& object, QAnyStringView key);
    // Whole numbers only (7 and 7.0, not 7.5); 64-bit.
    static std::optional<qint64> integer(const QJsonValue& value);
    static std::optional<qint64> integer(const QJsonObject& object, QAnyStringView key);
    // Whole numbers within the 32-bit range.
    static std::optional<qint32> int32(const QJsonValue& value);
    static std::optional<qint32> int32(const QJsonObject& object, QAnyStringView key);
    static std::optional<double> number(const QJsonValue& value);
    static std::optional<double> number(const QJsonObject& object, QAnyStringView key);
    static std::optional<bool> boolean(const QJsonValue& value);
    static std::optional<bool> boolean(const QJsonObject& object, QAnyStringView key);
    static std::optional<QJsonObject> object(const QJsonValue& value);
    static std::optional<QJsonObject> object(const QJsonObject& object, QAnyStringView key);
    static std::optional<QJsonArray> array(const QJsonValue& value);
    static std::optional<QJsonArray> array(const QJsonObject& object, QAnyStringView key);

    // The first element of an array; absent for an empty array, for null and
    // for anything that is not an array.
    static std::optional<QJsonValue> firstEntry(const QJsonValue& value);
    static std::optional<QJsonValue> firstEntry(const QJsonObject& object, QAnyStringView key);

    // A part that holds either one value or an array of them, as a list:
    // an array as it is, a single (non-null) value as a list of one, nothing
    // as an empty list.
    static QJsonArray listOrSingle(const QJsonValue& value);
    static QJsonArray listOrSingle(const QJsonObject& object, QAnyStringView key);

    // The first entry of a list-or-single part: an array's first element, or
    // the single value itself; absent for an empty array or nothing.
    static std::optional<QJsonValue> firstOfListOrSingle(const QJsonValue& value);
    static std::optional<QJsonValue> firstOfListOrSingle(const QJsonObject& object, QAnyStringView key);
};
