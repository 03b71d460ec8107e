#include "spapi/json/ReplyModels.h"

#include "platform/Log.h"
#include "platform/WireSchema.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QLatin1String kFolder(":/models/");

}  // namespace

const ReplyModels& ReplyModels::shared() {
    static const ReplyModels models;
    return models;
}

ReplyModels::ReplyModels() {
    const QStringList files = QDir(kFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) Log::write(QStringLiteral("The reply models are missing from the program's resources"));
    for (const QString& name : files) {
        QFile file(kFolder + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        m_models.insert(name, Model{root.value(QLatin1String("definitions")).toObject()});
        const QJsonObject paths = root.value(QLatin1String("paths")).toObject();
        for (auto p = paths.begin(); p != paths.end(); ++p) {
            const QJsonObject entry = p.value().toObject();
            for (auto m = entry.begin(); m != entry.end(); ++m) {
                const QJsonObject op = m.value().toObject();
                const QString id = op.value(QLatin1String("operationId")).toString();
                if (id.isEmpty()) continue;  // the path's shared parameters
                Operation operation;
                operation.model = name;
                operation.method = m.key().toLower();
                operation.path = p.key();
                const QJsonObject responses = op.value(QLatin1String("responses")).toObject();
                for (auto r = responses.begin(); r != responses.end(); ++r) {
                    const int status = r.key().toInt();
                    if (status < 200 || status > 299) continue;
                    const QJsonValue schema = r.value().toObject().value(QLatin1String("schema"));
                    if (schema.isObject()) {
                        operation.successes.insert(status, schema.toObject());
                    } else {
                        operation.withoutBody = true;
                    }
                }
                m_operations.insert(id, operation);
            }
        }
    }
}

std::optional<ReplyModels::Reply> ReplyModels::reply(const QString& operationId, int status) const {
    const auto op = m_operations.constFind(operationId);
    if (op == m_operations.cend() || op->successes.isEmpty()) return std::nullopt;
    const QJsonObject& given = op->successes.contains(status) ? op->successes[status] : op->successes.first();
    const QJsonObject& definitions = m_models[op->model].definitions;
    QJsonObject schema = WireSchema::resolved(definitions, given);
    return Reply{op->model, definitions, schema};
}

QStringList ReplyModels::faults(const QString& operationId, int status, const QByteArray& body) const {
    const std::optional<Reply> model = reply(operationId, status);
    if (!model) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return {QStringLiteral("$ is no JSON text (%1 at %2)").arg(error.errorString()).arg(error.offset)};
    }
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    QStringList faults;
    // The reply rules hold the parts the marketplace's replies always carry
    // beside what their models require (WireSchema::requiredKeys).
    WireSchema::check(model->definitions, model->schema, value, WireSchema::Rules::Reply, faults);
    return faults;
}

bool ReplyModels::reads(const QString& operationId, int status, const QByteArray& body, const QString& logName) const {
    const QStringList found = faults(operationId, status, body);
    if (found.isEmpty()) return true;
    Log::write(QStringLiteral("%1: the reply (%2) does not read as its model %3: %4")
                   .arg(logName.isEmpty() ? operationId : logName, QString::number(status), modelOf(operationId),
                        found.mid(0, 5).join(QStringLiteral("; "))));
    return false;
}

QString ReplyModels::operationAt(const QString& model, const QByteArray& method, const QString& path) const {
    const QString verb = QString::fromLatin1(method).toLower();
    const QStringList given = path.split(QLatin1Char('/'));
    for (auto it = m_operations.cbegin(); it != m_operations.cend(); ++it) {
        if (it->model != model || it->method != verb) continue;
        const QStringList pattern = it->path.split(QLatin1Char('/'));
        if (pattern.size() != given.size()) continue;
        bool same = true;
        for (qsizetype i = 0; same && i < pattern.size(); ++i) {
            const QString& part = pattern[i];
            const bool any = part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}')) && !given[i].isEmpty();
            same = any || part == given[i];
        }
        if (same) return it.key();
    }
    return QString();
}

QStringList ReplyModels::operations() const { return m_operations.keys(); }

QString ReplyModels::modelOf(const QString& operationId) const {
    return m_operations.value(operationId).model;
}
