#pragma once
// The restrictions client. Its request and reply are pure functions here;
// the HTTP operations at the end are defined with the request pipeline and
// build on them.
#include "catalog/RestrictionResult.h"
#include "spapi/SPAPIClient.h"

#include <QByteArray>
#include <QString>

class RestrictionAPI : public SPAPIClient {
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

    // ---- HTTP operations, defined with the request pipeline
    // A client for the account of the selected marketplace.
    static RestrictionAPI InitUsingDefaultAccount();
    // GET of the restrictions of one item in one condition (a condition
    // code such as "UsedGood"), with the shared retries
    // ("getListingsRestrictions"), and one attempt of it.
    RestrictionResult getListingsRestrictions_ListCondition(const QString& asin, const QString& conditionCode);
    RestrictionResult getListingsRestrictions_internal_ListCondition(const QString& asin, const QString& conditionCode);
};
