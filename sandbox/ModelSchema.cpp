#include "ModelSchema.h"

#include "Sandbox.h"
#include "platform/WireSchema.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

QJsonObject readModelFile(const QString& name) {
    QFile file(Sandbox::dataFolder() + QStringLiteral("models/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the API model %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

const ModelSchema& ModelSchema::shared() {
    static const ModelSchema schema;
    return schema;
}

ModelSchema::ModelSchema() {
    for (const char* name : {"fulfillmentInbound_2024-03-20.json", "fulfillmentInboundV0.json"}) {
        const QJsonObject root = readModelFile(QLatin1String(name));
        Model model;
        model.definitions = root.value(QLatin1String("definitions")).toObject();
        const QJsonObject paths = root.value(QLatin1String("paths")).toObject();
        for (auto p = paths.begin(); p != paths.end(); ++p) {
            const QJsonObject entry = p.value().toObject();
            const QJsonArray shared = entry.value(QLatin1String("parameters")).toArray();
            for (auto m = entry.begin(); m != entry.end(); ++m) {
                if (m.key() == QLatin1String("parameters")) continue;
                const QJsonObject op = m.value().toObject();
                const QString id = op.value(QLatin1String("operationId")).toString();
                model.operations.insert(id, op);
                model.pathParameters.insert(id, shared);
            }
        }
        m_models.append(model);
    }
}

const ModelSchema::Model* ModelSchema::modelOf(const QString& operationId) const {
    for (const Model& model : m_models) {
        if (model.operations.contains(operationId)) return &model;
    }
    return nullptr;
}

bool ModelSchema::knowsOperation(const QString& operationId) const { return modelOf(operationId) != nullptr; }

QStringList ModelSchema::checkDefinition(const QString& definition, const QJsonValue& value) const {
    QStringList faults;
    for (const Model& model : m_models) {
        if (!model.definitions.contains(definition)) continue;
        checkValue(model, model.definitions.value(definition).toObject(), value, QStringLiteral("$"), faults);
        return faults;
    }
    faults.append(QStringLiteral("The model has no definition %1").arg(definition));
    return faults;
}

void ModelSchema::checkValue(const Model& model, const QJsonObject& given, const QJsonValue& value,
                             const QString& where, QStringList& faults) const {
    WireSchema::check(model.definitions, given, value, WireSchema::Rules::Request, faults, where);
}

void ModelSchema::checkParameter(const QJsonObject& parameter, const QStringList& values, QStringList& faults) const {
    const QString name = parameter.value(QLatin1String("name")).toString();
    const QString type = parameter.value(QLatin1String("type")).toString();
    if (values.isEmpty()) {
        if (parameter.value(QLatin1String("required")).toBool()) {
            faults.append(QStringLiteral("Missing required parameter: %1").arg(name));
        }
        return;
    }
    auto checkOne = [&](const QJsonObject& schema, const QString& text) {
        const QString kind = schema.value(QLatin1String("type")).toString();
        if (kind == QLatin1String("integer")) {
            bool ok = false;
            const qlonglong number = text.toLongLong(&ok);
            if (!ok) {
                faults.append(QStringLiteral("Parameter %1 must be a whole number: %2").arg(name, text));
                return;
            }
            if (schema.contains(QLatin1String("minimum")) && number < schema.value(QLatin1String("minimum")).toDouble()) {
                faults.append(QStringLiteral("Parameter %1 must be at least %2").arg(name, QString::number(schema.value("minimum").toDouble())));
            }
            if (schema.contains(QLatin1String("maximum")) && number > schema.value(QLatin1String("maximum")).toDouble()) {
                faults.append(QStringLiteral("Parameter %1 must be at most %2").arg(name, QString::number(schema.value("maximum").toDouble())));
            }
            return;
        }
        if (schema.contains(QLatin1String("enum")) && !schema.value(QLatin1String("enum")).toArray().contains(text)) {
            faults.append(QStringLiteral("Parameter %1 has the value '%2', which is not one of the allowed values").arg(name, text));
        }
        if (schema.contains(QLatin1String("minLength")) && text.size() < schema.value(QLatin1String("minLength")).toInt()) {
            faults.append(QStringLiteral("Parameter %1 must be at least %2 characters long").arg(name, QString::number(schema.value("minLength").toInt())));
        }
        if (schema.contains(QLatin1String("maxLength")) && text.size() > schema.value(QLatin1String("maxLength")).toInt()) {
            faults.append(QStringLiteral("Parameter %1 must be at most %2 characters long").arg(name, QString::number(schema.value("maxLength").toInt())));
        }
        if (schema.contains(QLatin1String("pattern")) &&
            !WireSchema::matchesPattern(schema.value(QLatin1String("pattern")).toString(), text)) {
            faults.append(QStringLiteral("Parameter %1 '%2' does not match the pattern %3")
                              .arg(name, text, schema.value(QLatin1String("pattern")).toString()));
        }
    };
    if (type == QLatin1String("array")) {
        if (parameter.contains(QLatin1String("minItems")) && values.size() < parameter.value(QLatin1String("minItems")).toInt()) {
            faults.append(QStringLiteral("Parameter %1 must hold at least %2 values").arg(name, QString::number(parameter.value("minItems").toInt())));
        }
        if (parameter.contains(QLatin1String("maxItems")) && values.size() > parameter.value(QLatin1String("maxItems")).toInt()) {
            faults.append(QStringLiteral("Parameter %1 must hold at most %2 values").arg(name, QString::number(parameter.value("maxItems").toInt())));
        }
        for (const QString& v : values) checkOne(parameter.value(QLatin1String("items")).toObject(), v);
        return;
    }
    if (values.size() > 1) faults.append(QStringLiteral("Parameter %1 is given more than once").arg(name));
    checkOne(parameter, values.first());
}

QStringList ModelSchema::checkRequest(const QString& operationId, const QMap<QString, QString>& path,
                                      const QList<QPair<QString, QString>>& query,
                                      const std::optional<QJsonValue>& body) const {
    QStringList faults;
    const Model* model = modelOf(operationId);
    if (!model) return faults;
    QJsonArray parameters = model->pathParameters.value(operationId);
    for (const QJsonValue& p : model->operations.value(operationId).value(QLatin1String("parameters")).toArray()) {
        parameters.append(p);
    }
    for (const QJsonValue& entry : parameters) {
        const QJsonObject parameter = entry.toObject();
        const QString name = parameter.value(QLatin1String("name")).toString();
        const QString in = parameter.value(QLatin1String("in")).toString();
        if (in == QLatin1String("path")) {
            QStringList values;
            if (path.contains(name)) values.append(path.value(name));
            checkParameter(parameter, values, faults);
        } else if (in == QLatin1String("query")) {
            QStringList values;
            for (const auto& item : query) {
                if (item.first == name) values.append(item.second);
            }
            // A list parameter also takes its values joined by commas.
            if (parameter.value(QLatin1String("type")).toString() == QLatin1String("array") && values.size() == 1 &&
                parameter.value(QLatin1String("collectionFormat")).toString() != QLatin1String("multi")) {
                values = values.first().split(QLatin1Char(','));
            }
            checkParameter(parameter, values, faults);
        } else if (in == QLatin1String("body")) {
            if (!body || body->isUndefined()) {
                if (parameter.value(QLatin1String("required")).toBool()) faults.append(QStringLiteral("The request body is missing"));
                continue;
            }
            checkValue(*model, parameter.value(QLatin1String("schema")).toObject(), *body, QStringLiteral("$"), faults);
        }
    }
    return faults;
}
