/*
 * Asks the marketplace for the fees of one ASIN and turns a refusal inside a successful reply into
 * an ordinary error. ProcessOffers::getFBAFee makes a client for the active account and hands its
 * call on as a function. That call runs single attempts through the shared retries; an attempt
 * builds the path and body, posts them and passes the reply to readFeesEstimateReply.
 */
#include "catalog/ProductFeesAPI.h"

#include "catalog/ProcessOffers.h"
#include "spapi/SPAPIUtils.h"

QString ProductFeesAPI::feesEstimatePath(const QString& asin) {
    return QStringLiteral("products/fees/v0/items/") + SPAPIUtils::encodeValue(asin) +
           QStringLiteral("/feesEstimate");
}

QByteArray ProductFeesAPI::feesEstimateBody(const FeesEstimateRequest& request) {
    GetMyFeesEstimateRequest body;
    body.FeesEstimateRequest = request;
    return body.toJsonText();
}

// A missing Status counts as success, but an Error object makes the result a failure even beside
// "Success". The label in brackets is the failing Status, else the error's Code, else "Error".
// Status "ClientError" with Message "Bad price" ends in "(ClientError): Bad price".
QString FeesEstimateResult::failureText() const {
    const bool success = !Status || *Status == QLatin1String("Success");
    if (success && !Error) return QString();
    QString message;
    if (Error) {
        message = Error->value(QLatin1StringView("Message")).toString();
    }
    // A success status must not become the label of a failure, so it is dropped and the error's
    // Code is used.
    QString status = success ? QString() : *Status;
    if (status.isEmpty() && Error) status = Error->value(QLatin1StringView("Code")).toString();
    if (status.isEmpty()) status = QStringLiteral("Error");
    QString text = QStringLiteral("ERROR: The marketplace could not estimate the fees (") + status + QLatin1Char(')');
    if (!message.isEmpty()) text += QStringLiteral(": ") + message;
    return text;
}

std::optional<GetMyFeesEstimateResponse> ProductFeesAPI::readFeesEstimateReply(const QByteArray& body) {
    std::optional<GetMyFeesEstimateResponse> reply = GetMyFeesEstimateResponse::fromJson(body);
    // A reply that went through may still carry the estimate's failure.
    if (reply && reply->errorText().isEmpty() && reply->payload && reply->payload->FeesEstimateResult) {
        // Reached only when the reply has no error text of its own, so an error already reported
        // is not overwritten.
        const QString failure = reply->payload->FeesEstimateResult->failureText();
        if (!failure.isEmpty()) reply->error = failure;
    }
    return reply;
}

// ---------------------------------------------------------------- HTTP operations

ProductFeesAPI ProductFeesAPI::InitUsingDefaultAccount() { return withActiveAccount<ProductFeesAPI>(); }

std::optional<GetMyFeesEstimateResponse> ProductFeesAPI::getMyFeesEstimateForASIN_feeRequest(
    const QString& asin, const FeesEstimateRequest& request) {
    return runWithRetry<GetMyFeesEstimateResponse>(QStringLiteral("getMyFeesEstimateForASIN"), [&] {
        return getMyFeesEstimateForASIN_internal_feeRequest(asin, request);
    });
}

std::optional<GetMyFeesEstimateResponse> ProductFeesAPI::getMyFeesEstimateForASIN_internal_feeRequest(
    const QString& asin, const FeesEstimateRequest& request) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getMyFeesEstimateForASIN");
    op.usageName = QStringLiteral("getMyFeesEstimateForASIN");
    op.method = "POST";
    op.path = feesEstimatePath(asin);
    op.body = feesEstimateBody(request);
    op.stopStatuses = stopStatuses();
    op.rateOperation = QStringLiteral("getMyFeesEstimateForASIN");
    return runAttempt<GetMyFeesEstimateResponse>(op, &ProductFeesAPI::readFeesEstimateReply);
}

// ---------------------------------------------------------------- the engine's estimate

FBAFee ProcessOffers::getFBAFee(const OVProductDetails& product) {
    ProductFeesAPI api = ProductFeesAPI::InitUsingDefaultAccount();
    // Without a credential the marketplace id is empty and the call is still made. The lambda
    // refers to the local client, so it may be used only until this function returns.
    const QString marketplaceId = api.credential ? api.credential->marketplaceid : QString();
    return getFBAFee_marketplaceId_feesCall(product, marketplaceId,
                                            [&api](const QString& asin, const FeesEstimateRequest& request) {
                                                return api.getMyFeesEstimateForASIN_feeRequest(asin, request);
                                            });
}
