#pragma once
// The replies a model says cannot be read, made from one it can: every
// required part of a valid reply (at any depth the reply reaches, the first
// entry of each list standing for all) taken out, set to null and given
// another type, one at a time. Made by code from the model files, so a part
// a model requires is never left out of a table.
//
//   for (const ReplyMutation& m : replyMutations("getFeeds", 200, validBody)) { ... m.name, m.body ... }
//
// expectEveryMutationUnreadable runs the whole table of one operation over
// the sandbox: the call once as it is (its reply kept), then once per
// mutation of that reply, each of which must give the caller's
// unreadable-reply text. Every request the call sent has its row in the
// request table.
#include "platform/WireSchema.h"
#include "sandbox/Sandbox.h"
#include "spapi/json/ReplyModels.h"
#include "support/RequestRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <iostream>

#include <gtest/gtest.h>

struct ReplyMutation {
    QString name;  // "$.feeds removed", "$.payload.Offers[0].SellerId as number"
    QByteArray body;
};

namespace replymutations {

// A value of another type than `value`: an object where a list belongs, a
// number as a text, a text where a number belongs.
inline QJsonValue retyped(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Object:
            return QStringLiteral("text");
        case QJsonValue::Array:
            return QJsonObject{{QStringLiteral("entry"), 1}};
        case QJsonValue::String:
            return 12345;
        case QJsonValue::Double:
            return QString::number(value.toDouble(), 'g', 17);
        case QJsonValue::Bool:
            return QStringLiteral("true");
        default:
            return QJsonArray{};
    }
}

// `root` with the value at `path` (keys and list positions) replaced by
// `make(old)`, or removed when `make` answers an undefined value.
inline QJsonValue edited(const QJsonValue& root, const QVariantList& path, qsizetype at,
                         const std::function<QJsonValue(const QJsonValue&)>& make) {
    if (at == path.size()) return make(root);
    if (path[at].typeId() == QMetaType::QString) {
        QJsonObject object = root.toObject();
        const QString key = path[at].toString();
        const QJsonValue inner = edited(object.value(key), path, at + 1, make);
        if (inner.isUndefined()) {
            object.remove(key);
        } else {
            object.insert(key, inner);
        }
        return object;
    }
    QJsonArray array = root.toArray();
    const int index = path[at].toInt();
    array.replace(index, edited(array.at(index), path, at + 1, make));
    return array;
}

inline QString placeOf(const QVariantList& path) {
    QString text = QStringLiteral("$");
    for (const QVariant& step : path) {
        text += step.typeId() == QMetaType::QString ? QLatin1Char('.') + step.toString()
                                                    : QStringLiteral("[%1]").arg(step.toInt());
    }
    return text;
}

// A required part: where it is, and whether its model names its type (a
// part the model leaves open to any type has no "another type").
struct RequiredPart {
    QVariantList path;
    bool typed = true;
};

// The required parts of `value` under `schema`, and of what it holds.
inline void walk(const QJsonObject& definitions, const QJsonObject& given, const QJsonValue& value,
                 const QVariantList& path, QList<RequiredPart>& required) {
    const QJsonObject schema = WireSchema::resolved(definitions, given);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
        for (const QString& name : WireSchema::requiredKeys(schema, object, WireSchema::Rules::Reply)) {
            if (!object.contains(name)) continue;
            const QJsonObject part = WireSchema::resolved(definitions, properties.value(name).toObject());
            required.append({path + QVariantList{name}, part.contains(QLatin1String("type"))});
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!properties.contains(it.key())) continue;
            walk(definitions, properties.value(it.key()).toObject(), it.value(), path + QVariantList{it.key()},
                 required);
        }
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        walk(definitions, schema.value(QLatin1String("items")).toObject(), value.toArray().first(),
             path + QVariantList{0}, required);
    }
}

}  // namespace replymutations

inline QList<ReplyMutation> replyMutations(const QString& operationId, int status, const QByteArray& valid) {
    using namespace replymutations;
    QList<ReplyMutation> out;
    const std::optional<ReplyModels::Reply> model = ReplyModels::shared().reply(operationId, status);
    if (!model) return out;
    const QJsonDocument document = QJsonDocument::fromJson(valid);
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    QList<RequiredPart> required;
    walk(model->definitions, model->schema, root, {}, required);
    auto text = [](const QJsonValue& v) {
        return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    };
    for (const RequiredPart& part : required) {
        const QVariantList& path = part.path;
        const QString place = placeOf(path);
        out.append({place + QStringLiteral(" removed"),
                    text(edited(root, path, 0, [](const QJsonValue&) { return QJsonValue(QJsonValue::Undefined); }))});
        out.append({place + QStringLiteral(" null"),
                    text(edited(root, path, 0, [](const QJsonValue&) { return QJsonValue(QJsonValue::Null); }))});
        if (part.typed) out.append({place + QStringLiteral(" of another type"), text(edited(root, path, 0, retyped))});
    }
    return out;
}

// The table of `operationId` over the sandbox: `call` makes one call of it
// (its requests' paths start with `pathPrefix`) and answers the failure text
// its caller shows, "" when it went through. Answers the number of
// unreadable replies sent.
inline qsizetype expectEveryMutationUnreadable(Sandbox& sandbox, const QString& operationId, const QString& pathPrefix,
                                               const std::function<QString()>& call, const QString& unreadable) {
    const RequestRows rows;
    QByteArray valid;
    int status = 200;
    sandbox.reshapeNext(1, pathPrefix, [&](const QByteArray& body) { return valid = body; });
    const QString first = call();
    EXPECT_EQ(first, QString()) << operationId.toStdString() << ": the valid reply " << valid.toStdString();
    if (!first.isEmpty() || valid.isEmpty()) return 0;
    if (const std::optional<SandboxRequest> sent = sandbox.lastRequest(pathPrefix)) status = sent->status;
    const QList<ReplyMutation> cases = replyMutations(operationId, status, valid);
    EXPECT_FALSE(cases.isEmpty()) << operationId.toStdString() << ": the valid reply holds no required part "
                                  << valid.toStdString();
    for (const ReplyMutation& m : cases) {
        sandbox.reshapeNext(1, pathPrefix, [body = m.body](const QByteArray&) { return body; });
        EXPECT_EQ(call(), unreadable) << operationId.toStdString() << ": " << m.name.toStdString() << "\n"
                                      << m.body.toStdString();
    }
    EXPECT_EQ(sandbox.pendingFaults(), 0) << operationId.toStdString();
    rows.expectEveryRequestHasARow(sandbox);
    std::cout << "[ table ] " << operationId.toStdString() << ": " << cases.size() << " unreadable replies\n";
    return cases.size();
}
