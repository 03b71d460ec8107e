#pragma once
// The fees client. Its request and reply are pure functions here; the HTTP
// operations at the end are defined with the request pipeline and build on
// them, and ProcessOffers::getFBAFee with them.
#include "catalog/FeesModels.h"
#include "spapi/SPAPIClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ProductFeesAPI : public SPAPIClient {
public:
    // "products/fees/v0/items/<asin>/feesEstimate", after the regional base address.
    static QString feesEstimatePath(const QString& asin);
    // The JSON body: a GetMyFeesEstimateRequest holding `request`.
    static QByteArray feesEstimateBody(const FeesEstimateRequest& request);
    // A 200 reply; nothing when it cannot be read as the fees model.
    static std::optional<GetMyFeesEstimateResponse> readFeesEstimateReply(const QByteArray& body);
    // Statuses that end the call at once with "STOP".
    static QList<int> stopStatuses() { return {400, 401, 403, 404}; }

    // ---- HTTP operations, defined with the request pipeline
    // A client for the account of the selected marketplace.
    static ProductFeesAPI InitUsingDefaultAccount();
    // POST of the estimate of one ASIN, with the shared retries
    // ("getMyFeesEstimateForASIN"); nothing when a success reply does not
    // parse. And one attempt of it.
    std::optional<GetMyFeesEstimateResponse> getMyFeesEstimateForASIN_feeRequest(const QString& asin,
                                                                                 const FeesEstimateRequest& request);
    std::optional<GetMyFeesEstimateResponse> getMyFeesEstimateForASIN_internal_feeRequest(
        const QString& asin, const FeesEstimateRequest& request);
};
