#pragma once
// The marketplace's published API models (sandbox/data/models), read once,
// and the check of a request against its operation there: path and query
// parameters (presence, type, pattern, length, enumeration, range, item
// count) and the JSON body (required keys, types, patterns, lengths,
// enumerations, ranges, date-times, item counts, at any depth).
//
//   const QStringList faults = ModelSchema::shared().checkRequest("createInboundPlan", pathValues, query, body);
//   if (!faults.isEmpty()) answer 400 with faults.first()
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class ModelSchema {
public:
    static const ModelSchema& shared();

    // The faults of a request of `operationId` ("" when the model has no such
    // operation, every fault in the order met). `path` maps the path
    // parameters' names to their decoded values; `query` holds the decoded
    // query items in order (a repeated name is a multi-valued parameter);
    // `body` is absent for a request without one.
    QStringList checkRequest(const QString& operationId, const QMap<QString, QString>& path,
                             const QList<QPair<QString, QString>>& query,
                             const std::optional<QJsonValue>& body) const;

    // The faults of `value` against the model's definition `definition`.
    QStringList checkDefinition(const QString& definition, const QJsonValue& value) const;

    bool knowsOperation(const QString& operationId) const;

private:
    ModelSchema();
    struct Model {
        QJsonObject definitions;
        QMap<QString, QJsonObject> operations;         // operationId -> operation
        QMap<QString, QJsonArray> pathParameters;      // operationId -> parameters of its path entry
    };
    const Model* modelOf(const QString& operationId) const;
    void checkValue(const Model& model, const QJsonObject& schema, const QJsonValue& value, const QString& where,
                    QStringList& faults) const;
    void checkParameter(const QJsonObject& parameter, const QStringList& values, QStringList& faults) const;

    QList<Model> m_models;
};
