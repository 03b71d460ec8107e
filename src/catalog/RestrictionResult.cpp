#include "catalog/RestrictionResult.h"

#include "spapi/json/JsonWalk.h"

#include <QJsonDocument>

namespace {
QString textAt(const QJsonObject& object, const char* key) {
    return JsonWalk::string(object, QLatin1StringView(key)).value_or(QString());
}
bool missing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }
}  // namespace

std::optional<RestrictionResult> RestrictionResult::fromJson(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue restrictions =
        document.isObject() ? document.object().value(QLatin1StringView("restrictions")) : QJsonValue();
    if (!restrictions.isArray() && !restrictions.isObject()) return std::nullopt;
    return initFromDictionary(document.object());
}

RestrictionResult RestrictionResult::initFromDictionary(const QJsonObject& object) {
    RestrictionResult result;
    const QJsonValue value = object.value(QLatin1StringView("restrictions"));
    if (!missing(value)) result.parseItemData(value);
    return result;
}

void RestrictionResult::parseItemData(const QJsonValue& restrictionsValue) {
    QList<Restriction> list;
    for (const QJsonValue& element : JsonWalk::listOrSingle(restrictionsValue)) {
        const QJsonObject object = element.toObject();
        Restriction restriction;
        restriction.marketplaceId = textAt(object, "marketplaceId");
        restriction.conditionType = textAt(object, "conditionType");
        const QJsonValue reasons = object.value(QLatin1StringView("reasons"));
        if (!missing(reasons)) restriction.reasons = parseReason(reasons);
        list.append(std::move(restriction));
    }
    restrictions = std::move(list);
}

QList<RestrictReason> RestrictionResult::parseReason(const QJsonValue& reasonsValue) {
    QList<RestrictReason> list;
    for (const QJsonValue& element : JsonWalk::listOrSingle(reasonsValue)) {
        const QJsonObject object = element.toObject();
        RestrictReason reason;
        reason.message = textAt(object, "message");
        reason.reasonCode = textAt(object, "reasonCode");
        const QJsonValue links = object.value(QLatin1StringView("links"));
        if (!missing(links)) reason.links = parseLinks(links);
        list.append(std::move(reason));
    }
    return list;
}

QList<RestrictionLink> RestrictionResult::parseLinks(const QJsonValue& linksValue) {
    QList<RestrictionLink> list;
    for (const QJsonValue& element : JsonWalk::listOrSingle(linksValue)) {
        const QJsonObject object = element.toObject();
        list.append(RestrictionLink{textAt(object, "resource"), textAt(object, "verb"), textAt(object, "title"), QString()});
    }
    return list;
}
