#pragma once
// The fees client's request and reply as pure functions. The HTTP
// operations (InitUsingDefaultAccount, getMyFeesEstimateForASIN_feeRequest,
// getMyFeesEstimateForASIN_internal_feeRequest) are added with the request
// pipeline and use these; ProcessOffers::getFBAFee is defined with them.
#include "catalog/FeesModels.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ProductFeesAPI {
public:
    // "products/fees/v0/items/<asin>/feesEstimate", after the regional base address.
    static QString feesEstimatePath(const QString& asin);
    // The JSON body: a GetMyFeesEstimateRequest holding `request`.
    static QByteArray feesEstimateBody(const FeesEstimateRequest& request);
    // A 200 reply; nothing when it cannot be read as the fees model.
    static std::optional<GetMyFeesEstimateResponse> readFeesEstimateReply(const QByteArray& body);
    // Statuses that end the call at once with "STOP".
    static QList<int> stopStatuses() { return {400, 401, 403, 404}; }
};
