#include "catalog/RestrictionAPI.h"

#include "catalog/IdentifierEncoding.h"

#include <QJsonDocument>

QString RestrictionAPI::mapCondition(const QString& conditionCode) {
    static const struct {
        const char* code;
        const char* type;
    } table[] = {
        {"new", "new_new"},
        {"UsedLikeNew", "used_like_new"},
        {"UsedVeryGood", "used_very_good"},
        {"UsedGood", "used_good"},
        {"UsedAcceptable", "used_acceptable"},
        {"Refurbished", "refurbished_refurbished"},
        {"CollectibleLikeNew", "collectible_like_new"},
        {"CollectibleVeryGood", "collectible_very_good"},
        {"CollectibleGood", "collectible_good"},
        {"CollectibleAcceptable", "collectible_acceptable"},
    };
    for (const auto& row : table) {
        if (conditionCode.compare(QLatin1StringView(row.code), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(row.type);
        }
    }
    return conditionCode;
}

QString RestrictionAPI::restrictionsPath() { return QStringLiteral("listings/2021-08-01/restrictions"); }

QString RestrictionAPI::restrictionsQuery(const QString& asin, const QString& conditionCode, const QString& sellerId,
                                          const QString& marketplaceId) {
    return QStringLiteral("asin=") + encodeIdentifier(asin) + QStringLiteral("&conditionType=") +
           mapCondition(conditionCode) + QStringLiteral("&sellerId=") + encodeIdentifier(sellerId) +
           QStringLiteral("&marketplaceIds=") + marketplaceId;
}

RestrictionResult RestrictionAPI::readRestrictionsReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue restrictions =
        document.isObject() ? document.object().value(QLatin1StringView("restrictions")) : QJsonValue();
    if (!restrictions.isArray() && !restrictions.isObject()) {
        RestrictionResult unreadable;
        unreadable.error = QString::fromLatin1(kUnreadableReply);
        return unreadable;
    }
    return RestrictionResult::initFromDictionary(document.object());
}
