#pragma once
// The restrictions client's request and reply as pure functions. The HTTP
// operations (InitUsingDefaultAccount, getListingsRestrictions_ListCondition,
// getListingsRestrictions_internal_ListCondition) are added with the request
// pipeline and use these.
#include "catalog/RestrictionResult.h"

#include <QByteArray>
#include <QString>

class RestrictionAPI {
public:
    // The program's condition code ("UsedGood", letter case ignored) to the
    // marketplace's condition type ("used_good"); other texts unchanged.
    static QString mapCondition(const QString& conditionCode);

    // Path after the regional base address.
    static QString restrictionsPath();
    // "asin=...&conditionType=...&sellerId=...&marketplaceIds=...".
    static QString restrictionsQuery(const QString& asin, const QString& conditionCode, const QString& sellerId,
                                     const QString& marketplaceId);

    // A 200 reply. A body that is not a JSON object holding "restrictions"
    // cannot be read as restrictions: its error is kUnreadableReply, so the
    // lookup never goes on as if the item were free to list.
    static RestrictionResult readRestrictionsReply(const QByteArray& body);
    static constexpr const char* kUnreadableReply = "ERROR: The marketplace sent a reply that could not be read";
};
