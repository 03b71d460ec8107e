/*
 * Walks a JSON value alongside its schema and collects a sentence for each fault it finds. `check`
 * first has `resolved` flatten the schema, then branches on the type it names; objects and arrays
 * call `check` again for their members with a longer `where`, so a fault carries its full path.
 * Request adds the limits on texts, numbers and item counts, while Reply asks for extra keys
 * through `requiredKeys` and bounds whole numbers by their format. A fault does not stop the walk,
 * but a value of the wrong type is not looked into further.
 */
#include "platform/WireSchema.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>

#include <cmath>

namespace {

// The expression settles the shape (seconds optional, zone required), and QDate then rejects a day
// the calendar lacks: 2023-02-30T10:00Z has the right shape but fails.
bool isDateTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!form.match(text).hasMatch()) return false;
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
}

QString number(const QJsonObject& schema, const char* key) {
    return QString::number(schema.value(QLatin1String(key)).toDouble());
}

}  // namespace

// A cached pattern: the models repeat a handful of them.
bool WireSchema::matchesPattern(const QString& pattern, const QString& text) {
    // One map per thread, so no lock is needed. It gains an entry for each distinct pattern and is
    // not emptied while the thread runs.
    static thread_local QMap<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, QRegularExpression(pattern));
    // The match is not anchored: a pattern without ^ and $ passes when it is found anywhere in the
    // text. A pattern that does not compile matches nothing.
    return it->match(text).hasMatch();
}

QString WireSchema::typeOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return QStringLiteral("boolean");
        case QJsonValue::Double:
            return QStringLiteral("number");
        case QJsonValue::String:
            return QStringLiteral("string");
        case QJsonValue::Array:
            return QStringLiteral("array");
        case QJsonValue::Object:
            return QStringLiteral("object");
        // Null and undefined both end here.
        default:
            return QStringLiteral("null");
    }
}

namespace {

// `depth` counts followed references and nested "allOf" levels together, and the limit of 64 ends
// definitions that refer to themselves in a circle.
QJsonObject resolvedAt(const QJsonObject& definitions, const QJsonObject& schema, int depth) {
    QJsonObject result = schema;
    for (; depth < 64 && result.contains(QLatin1String("$ref")); ++depth) {
        const QString ref = result.value(QLatin1String("$ref")).toString();
        // The last segment is the name looked up: "#/definitions/Item" gives "Item". The
        // definition replaces the whole schema, so keys beside "$ref" are dropped. An unknown name
        // gives an empty schema, which ends the loop and constrains nothing.
        result = definitions.value(ref.section(QLatin1Char('/'), -1)).toObject();
    }
    // "allOf": one schema holding every part's properties and required keys.
    const QJsonArray parts = result.take(QLatin1String("allOf")).toArray();
    if (parts.isEmpty() || depth >= 64) return result;
    QJsonObject properties = result.value(QLatin1String("properties")).toObject();
    QJsonArray required = result.value(QLatin1String("required")).toArray();
    for (const QJsonValue& part : parts) {
        const QJsonObject one = resolvedAt(definitions, part.toObject(), depth + 1);
        const QJsonObject more = one.value(QLatin1String("properties")).toObject();
        for (auto it = more.begin(); it != more.end(); ++it) {
            // The schema's own property wins over a part's, and an earlier part's over a later
            // one's. With parts {id} and {id, name}, `id` comes from the first and `name` from the
            // second.
            if (!properties.contains(it.key())) properties.insert(it.key(), it.value());
        }
        for (const QJsonValue& key : one.value(QLatin1String("required")).toArray()) {
            if (!required.contains(key)) required.append(key);
        }
        // The type comes from the first part that names one, and only when the schema itself has
        // none.
        if (!result.contains(QLatin1String("type")) && one.contains(QLatin1String("type"))) {
            result.insert(QLatin1String("type"), one.value(QLatin1String("type")));
        }
    }
    if (!properties.isEmpty()) result.insert(QLatin1String("properties"), properties);
    if (!required.isEmpty()) result.insert(QLatin1String("required"), required);
    return result;
}

}  // namespace

QJsonObject WireSchema::resolved(const QJsonObject& definitions, const QJsonObject& schema) {
    return resolvedAt(definitions, schema, 0);
}

// Reads "required" and "properties" directly, so a schema still holding a "$ref" or "allOf" must
// go through `resolved` first. `object` matters only for Reply, where its errors decide whether
// `payload` is needed.
QStringList WireSchema::requiredKeys(const QJsonObject& schema, const QJsonObject& object, Rules rules) {
    QStringList keys;
    for (const QJsonValue& key : schema.value(QLatin1String("required")).toArray()) keys.append(key.toString());
    if (rules != Rules::Reply) return keys;
    const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    // The marketplace's older replies make both `payload` and `errors`
    // optional: one without errors carries its payload, at any depth (a
    // batch entry's body as much as a whole reply).
    const QJsonValue errors = object.value(QLatin1String("errors"));
    // Absent, null and empty `errors` all count as no errors, so a reply of {"errors": []} still
    // has to carry its `payload`.
    const bool holdsErrors = errors.isArray() && !errors.toArray().isEmpty();
    if (properties.contains(QLatin1String("payload")) && properties.contains(QLatin1String("errors")) && !holdsErrors &&
        !keys.contains(QLatin1String("payload"))) {
        keys.append(QStringLiteral("payload"));
    }
    // A batch reply answers its requests in `responses`: without it, it answers none.
    if (properties.contains(QLatin1String("responses")) && !keys.contains(QLatin1String("responses"))) {
        keys.append(QStringLiteral("responses"));
    }
    return keys;
}

// The recursion follows the value, not the schema, so a model that contains itself ends where the
// data does. `given` may still be unresolved: each level resolves its own schema. `faults` is only
// appended to, so the caller tells a good value by the list not having grown.
void WireSchema::check(const QJsonObject& definitions, const QJsonObject& given, const QJsonValue& value, Rules rules,
                       QStringList& faults, const QString& where) {
    const QJsonObject schema = resolved(definitions, given);
    const bool all = rules == Rules::Request;
    const QString type = schema.value(QLatin1String("type")).toString();
    const QString actual = typeOf(value);

    // A schema that lists properties but names no type is treated as an object.
    if (type == QLatin1String("object") || (type.isEmpty() && schema.contains(QLatin1String("properties")))) {
        if (!value.isObject()) {
            faults.append(QStringLiteral("%1 must be an object, not %2").arg(where, actual));
            return;
        }
        const QJsonObject object = value.toObject();
        for (const QString& key : requiredKeys(schema, object, rules)) {
            const QJsonValue present = object.value(key);
            // A missing key and an explicit null are the same fault, and each such key gets its
            // own sentence.
            if (present.isUndefined() || present.isNull()) {
                faults.append(QStringLiteral("%1.%2 is required").arg(where, key));
            }
        }
        const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys the model does not declare are passed over. A null is skipped because a
            // required one was reported above and an optional one is allowed.
            if (!properties.contains(it.key()) || it.value().isNull()) continue;
            check(definitions, properties.value(it.key()).toObject(), it.value(), rules, faults,
                  where + QLatin1Char('.') + it.key());
        }
        // A map: every entry by the schema of its values.
        const QJsonValue additional = schema.value(QLatin1String("additionalProperties"));
        // `additionalProperties` may also be a plain true or false, which holds no schema to check
        // against. Declared keys were checked above; the others are named like $.prices["US"].
        if (!all && additional.isObject()) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (properties.contains(it.key()) || it.value().isNull()) continue;
                check(definitions, additional.toObject(), it.value(), rules, faults,
                      where + QStringLiteral("[\"") + it.key() + QStringLiteral("\"]"));
            }
        }
        return;
    }
    if (type == QLatin1String("array")) {
        if (!value.isArray()) {
            faults.append(QStringLiteral("%1 must be an array, not %2").arg(where, actual));
            return;
        }
        const QJsonArray array = value.toArray();
        if (all && schema.contains(QLatin1String("minItems")) &&
            array.size() < schema.value(QLatin1String("minItems")).toInt()) {
            faults.append(QStringLiteral("%1 must hold at least %2 entries").arg(where, number(schema, "minItems")));
        }
        if (all && schema.contains(QLatin1String("maxItems")) &&
            array.size() > schema.value(QLatin1String("maxItems")).toInt()) {
            faults.append(QStringLiteral("%1 must hold at most %2 entries").arg(where, number(schema, "maxItems")));
        }
        // Without "items" the schema is empty and accepts every entry. Unlike an object's members,
        // null entries are not skipped: a null among texts is reported, for example at $.names[2].
        const QJsonObject items = schema.value(QLatin1String("items")).toObject();
        for (qsizetype i = 0; i < array.size(); ++i) {
            check(definitions, items, array.at(i), rules, faults,
                  QStringLiteral("%1[%2]").arg(where, QString::number(i)));
        }
        return;
    }
    if (type == QLatin1String("string")) {
        if (!value.isString()) {
            faults.append(QStringLiteral("%1 must be a text, not %2").arg(where, actual));
            return;
        }
        // For a reply it is enough that the value is a text; the rules below are for requests.
        // They are tested independently, so one text can yield several faults.
        if (!all) return;
        const QString text = value.toString();
        if (schema.contains(QLatin1String("enum")) && !schema.value(QLatin1String("enum")).toArray().contains(text)) {
            faults.append(
                QStringLiteral("%1 has the value '%2', which is not one of the allowed values").arg(where, text));
        }
        if (schema.contains(QLatin1String("minLength")) &&
            text.size() < schema.value(QLatin1String("minLength")).toInt()) {
            faults.append(
                QStringLiteral("%1 must be at least %2 characters long").arg(where, number(schema, "minLength")));
        }
        if (schema.contains(QLatin1String("maxLength")) &&
            text.size() > schema.value(QLatin1String("maxLength")).toInt()) {
            faults.append(
                QStringLiteral("%1 must be at most %2 characters long").arg(where, number(schema, "maxLength")));
        }
        if (schema.contains(QLatin1String("pattern")) &&
            !matchesPattern(schema.value(QLatin1String("pattern")).toString(), text)) {
            faults.append(QStringLiteral("%1 '%2' does not match the pattern %3")
                              .arg(where, text, schema.value(QLatin1String("pattern")).toString()));
        }
        if (schema.value(QLatin1String("format")).toString() == QLatin1String("date-time") && !isDateTime(text)) {
            faults.append(QStringLiteral("%1 '%2' is not a date-time").arg(where, text));
        }
        return;
    }
    if (type == QLatin1String("integer") || type == QLatin1String("number")) {
        if (!value.isDouble()) {
            faults.append(QStringLiteral("%1 must be a number, not %2").arg(where, actual));
            return;
        }
        const double n = value.toDouble();
        // 3.0 counts as whole and 3.5 does not. A fraction returns here, so it is not also
        // reported as out of range.
        if (type == QLatin1String("integer") && std::floor(n) != n) {
            faults.append(QStringLiteral("%1 must be a whole number").arg(where));
            return;
        }
        if (!all) {
            if (type != QLatin1String("integer")) return;
            // Bounds as doubles: 2^31 and 2^63 are exact, and a whole number
            // read from text beyond 2^53 is never taken for a smaller one.
            const bool narrow = schema.value(QLatin1String("format")).toString() == QLatin1String("int32");
            const double limit = narrow ? 2147483648.0 : 9223372036854775808.0;
            // The upper limit is excluded and the lower one included, as in two's complement: for
            // int32, 2147483647 and -2147483648 pass while 2147483648 is a fault.
            if (n < -limit || n >= limit) {
                faults.append(QStringLiteral("%1 is outside the %2-bit whole numbers").arg(where, narrow ? "32" : "64"));
            }
            return;
        }
        // Both bounds are inclusive: with a minimum of 1, the value 1 passes and 0 does not.
        if (schema.contains(QLatin1String("minimum")) && n < schema.value(QLatin1String("minimum")).toDouble()) {
            faults.append(QStringLiteral("%1 must be at least %2").arg(where, number(schema, "minimum")));
        }
        if (schema.contains(QLatin1String("maximum")) && n > schema.value(QLatin1String("maximum")).toDouble()) {
            faults.append(QStringLiteral("%1 must be at most %2").arg(where, number(schema, "maximum")));
        }
        return;
    }
    // The last type tested; a schema with no type and no properties reaches this point and accepts
    // whatever it is given.
    if (type == QLatin1String("boolean") && !value.isBool()) {
        faults.append(QStringLiteral("%1 must be true or false, not %2").arg(where, actual));
    }
}
