#pragma once
// The check of a JSON value against a schema of the published API models
// (Swagger 2.0 definitions: "$ref", "type", "required", "properties",
// "items", "format", bounds). The sandbox checks the requests it receives
// with every rule; the program checks the replies it reads with the rules
// that decide whether a reply can be read at all.
//
//   QStringList faults;
//   WireSchema::check(definitions, schema, value, WireSchema::Rules::Reply, faults);
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace WireSchema {

enum class Rules {
    // Required keys present and not null, types, patterns, lengths,
    // enumerations, ranges, date-times and item counts, at any depth.
    Request,
    // Required keys present and not null, types (a number given as a text
    // is no number), whole numbers where the model says integer, and every
    // whole number within what its format holds (int32, int64; int64 when
    // none is named): what a reader needs to take the reply as it stands.
    // Texts outside an enumeration or a pattern still read.
    Reply,
};

// The schema with its "$ref" chain followed through `definitions`, and the
// parts of an "allOf" merged into one (their properties and required keys).
QJsonObject resolved(const QJsonObject& definitions, const QJsonObject& schema);

// The keys `object` must carry under `schema` (resolved): the model's
// required ones and, read as a reply, the parts the marketplace's replies
// always carry though their models leave them optional: `payload` in an
// older reply without errors (at any depth), `responses` in a batch reply.
QStringList requiredKeys(const QJsonObject& schema, const QJsonObject& object, Rules rules);

// Appends to `faults` one sentence per fault of `value`, naming its place
// from `where` ("$", "$.items[2].asin").
void check(const QJsonObject& definitions, const QJsonObject& schema, const QJsonValue& value, Rules rules,
           QStringList& faults, const QString& where = QStringLiteral("$"));

// Whether `text` matches the model's regular expression `pattern` (compiled once).
bool matchesPattern(const QString& pattern, const QString& text);

// "object", "array", "string", "number", "boolean" or "null".
QString typeOf(const QJsonValue& value);

}  // namespace WireSchema
