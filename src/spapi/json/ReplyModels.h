#pragma once
// The models every reply is read by: the marketplace's published API models
// and the models of the program's own servers (the ticket server, the
// maker's server, Google Drive, the help desk), written in the same form
// (resources/models/*.json, compiled into the program).
//
// A reply with a success status is readable when its body holds every part
// its model requires, none of them null, each of the model's type (an
// object where an object belongs, a number where a number belongs, not a
// number written as a text), and every whole number within what its format
// holds. A reply of the marketplace's older operations, whose model makes
// both `payload` and `errors` optional, must carry one of them: without
// `errors` it holds a `payload`. A reply that is not readable is a failed
// call, never an empty answer.
//
//   const QStringList faults = ReplyModels::shared().faults("getFeeds", 200, body);
//   if (!faults.isEmpty()) -> the call failed (its client's "could not be read" text)
//
// The Selling Partner API pipeline checks every success it receives by the
// operation that paces it (SPAPIOperation::rateOperation); the clients of
// the program's own servers check theirs by the operation at the address
// they called (operationAt).
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ReplyModels {
public:
    static const ReplyModels& shared();

    // The schema a success reply of `operationId` with `status` is read by,
    // with the definitions its references point into. A status the model
    // does not list takes the operation's first success schema; nothing for
    // an operation no model knows, or one whose success carries no body.
    struct Reply {
        QString model;  // the model file's name, e.g. "feeds_2021-06-30.json"
        QJsonObject definitions;
        QJsonObject schema;  // the reply's own object schema, references followed
    };
    std::optional<Reply> reply(const QString& operationId, int status) const;

    // Every fault of `body` as a success reply of `operationId` (empty:
    // readable, or no model for it).
    QStringList faults(const QString& operationId, int status, const QByteArray& body) const;

    // True when `body` reads as `operationId`'s reply; otherwise the faults
    // go to the log under `logName` and the answer is false.
    bool reads(const QString& operationId, int status, const QByteArray& body, const QString& logName) const;

    // The operation of the program's own server model `model`
    // ("ticketServer.json") at `method` and `path` (a path of the model, whose
    // "{name}" segments match any one segment); "" when none.
    QString operationAt(const QString& model, const QByteArray& method, const QString& path) const;

    // Every operation of every model, and the models' file names.
    QStringList operations() const;
    QString modelOf(const QString& operationId) const;

private:
    ReplyModels();
    struct Operation {
        QString model;
        QString method;  // lower case
        QString path;
        QMap<int, QJsonObject> successes;  // status -> schema as the model states it
        bool withoutBody = false;          // a success without a schema (204)
    };
    struct Model {
        QJsonObject definitions;
    };
    QMap<QString, Model> m_models;          // file name -> model
    QMap<QString, Operation> m_operations;  // operationId -> operation
};
