#include "catalog/RestrictionAPI.h"

#include "spapi/SPAPIUtils.h"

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
    return QStringLiteral("asin=") + SPAPIUtils::encodeValue(asin) + QStringLiteral("&conditionType=") +
           SPAPIUtils::encodeValue(mapCondition(conditionCode)) + QStringLiteral("&sellerId=") +
           SPAPIUtils::encodeValue(sellerId) + QStringLiteral("&marketplaceIds=") + SPAPIUtils::encodeValue(marketplaceId);
}

RestrictionResult RestrictionAPI::readRestrictionsReply(const QByteArray& body) {
    if (std::optional<RestrictionResult> result = RestrictionResult::fromJson(body)) return *result;
    RestrictionResult unreadable;
    unreadable.error = QString::fromLatin1(kUnreadableReply);
    return unreadable;
}

// ---------------------------------------------------------------- HTTP operations

RestrictionAPI RestrictionAPI::InitUsingDefaultAccount() { return withActiveAccount<RestrictionAPI>(); }

RestrictionResult RestrictionAPI::getListingsRestrictions_ListCondition(const QString& asin,
                                                                        const QString& conditionCode) {
    return runWithRetry<RestrictionResult>(QStringLiteral("getListingsRestrictions"), [&] {
               return std::optional<RestrictionResult>(
                   getListingsRestrictions_internal_ListCondition(asin, conditionCode));
           })
        .value_or(RestrictionResult{});
}

RestrictionResult RestrictionAPI::getListingsRestrictions_internal_ListCondition(const QString& asin,
                                                                                 const QString& conditionCode) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getListingsRestrictions");
    op.usageName = QStringLiteral("getListingsRestrictions");
    // Made after the token gate: the seller id is the one of the account the
    // gate passed, also when the connection window has just filled it in.
    op.makePath = [asin, conditionCode](const CredentialData& account) {
        return restrictionsPath() + QLatin1Char('?') +
               restrictionsQuery(asin, conditionCode, account.sellerid, account.marketplaceid);
    };
    op.needsSellerId = true;
    op.rateOperation = QStringLiteral("getListingsRestrictions");
    // A success that cannot be read never lets the item pass as free to list.
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<RestrictionResult>(op).value_or(RestrictionResult{});
}
