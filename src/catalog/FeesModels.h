#pragma once
// Request and reply of the fee estimate of one ASIN (products/fees/v0).
#include "catalog/MoneyType.h"
#include "spapi/json/JsonModel.h"

#include <QJsonObject>
#include <QList>

struct PriceToEstimateFees : JsonModel<PriceToEstimateFees> {
    std::optional<MoneyType> ListingPrice;
    std::optional<MoneyType> Shipping;

    static auto fields() {
        return std::tuple{opt("ListingPrice", &PriceToEstimateFees::ListingPrice),
                          opt("Shipping", &PriceToEstimateFees::Shipping)};
    }
    bool operator==(const PriceToEstimateFees&) const = default;
};

// IsAmazonFulfilled is a JSON boolean, as the published fees model types it.
struct FeesEstimateRequest : JsonModel<FeesEstimateRequest> {
    QString MarketplaceId;
    bool IsAmazonFulfilled = true;
    ::PriceToEstimateFees PriceToEstimateFees;
    QString Identifier;
    std::optional<QString> OptionalFulfillmentProgram;

    static auto fields() {
        return std::tuple{req("MarketplaceId", &FeesEstimateRequest::MarketplaceId),
                          req("IsAmazonFulfilled", &FeesEstimateRequest::IsAmazonFulfilled),
                          req("PriceToEstimateFees", &FeesEstimateRequest::PriceToEstimateFees),
                          req("Identifier", &FeesEstimateRequest::Identifier),
                          opt("OptionalFulfillmentProgram", &FeesEstimateRequest::OptionalFulfillmentProgram)};
    }
    bool operator==(const FeesEstimateRequest&) const = default;
};

struct GetMyFeesEstimateRequest : JsonModel<GetMyFeesEstimateRequest> {
    std::optional<::FeesEstimateRequest> FeesEstimateRequest;

    static auto fields() {
        return std::tuple{opt("FeesEstimateRequest", &GetMyFeesEstimateRequest::FeesEstimateRequest)};
    }
    bool operator==(const GetMyFeesEstimateRequest&) const = default;
};

// One element of a fee detail list. The estimate keeps its elements as JSON
// objects with these keys (FeesEstimate::FeeDetailList).
struct FeeDetail : JsonModel<FeeDetail> {
    std::optional<QString> FeeType;
    std::optional<MoneyType> FeeAmount;
    std::optional<MoneyType> FeePromotion;
    std::optional<MoneyType> TaxAmount;
    std::optional<MoneyType> FinalFee;

    static auto fields() {
        return std::tuple{opt("FeeType", &FeeDetail::FeeType), opt("FeeAmount", &FeeDetail::FeeAmount),
                          opt("FeePromotion", &FeeDetail::FeePromotion), opt("TaxAmount", &FeeDetail::TaxAmount),
                          opt("FinalFee", &FeeDetail::FinalFee)};
    }
    bool operator==(const FeeDetail&) const = default;
};

struct FeesEstimate : JsonModel<FeesEstimate> {
    std::optional<MoneyType> TotalFeesEstimate;
    std::optional<QList<QJsonObject>> FeeDetailList;

    static auto fields() {
        return std::tuple{opt("TotalFeesEstimate", &FeesEstimate::TotalFeesEstimate),
                          opt("FeeDetailList", &FeesEstimate::FeeDetailList)};
    }
    bool operator==(const FeesEstimate&) const = default;
};

// A result whose Status is not "Success" (ClientError, ServiceError), or
// that holds an Error, is the estimate's failure, also inside a reply
// answered 200. The Error keeps the keys of the published FeesEstimateError
// (Type, Code, Message, Detail).
struct FeesEstimateResult : JsonModel<FeesEstimateResult> {
    std::optional<QString> Status;
    std::optional<::FeesEstimate> FeesEstimate;
    std::optional<QJsonObject> Error;

    static auto fields() {
        return std::tuple{opt("Status", &FeesEstimateResult::Status),
                          opt("FeesEstimate", &FeesEstimateResult::FeesEstimate),
                          opt("Error", &FeesEstimateResult::Error)};
    }
    // Why the estimate failed, as the seller reads it; empty when it came.
    QString failureText() const;
    bool operator==(const FeesEstimateResult&) const = default;
};

struct GetMyFeesEstimateResult : JsonModel<GetMyFeesEstimateResult> {
    std::optional<::FeesEstimateResult> FeesEstimateResult;

    static auto fields() {
        return std::tuple{opt("FeesEstimateResult", &GetMyFeesEstimateResult::FeesEstimateResult)};
    }
    bool operator==(const GetMyFeesEstimateResult&) const = default;
};

// `error` is no reply key: the client fills it (empty on success).
struct GetMyFeesEstimateResponse : JsonModel<GetMyFeesEstimateResponse> {
    std::optional<GetMyFeesEstimateResult> payload;
    std::optional<QString> error;

    static auto fields() {
        return std::tuple{opt("payload", &GetMyFeesEstimateResponse::payload),
                          opt("error", &GetMyFeesEstimateResponse::error)};
    }
    QString errorText() const { return error.value_or(QString()); }
    bool operator==(const GetMyFeesEstimateResponse&) const = default;
};

// The fee estimate of one product, in the marketplace's currency; 0 until set.
// `error` says why there is no estimate (the call failed, the marketplace
// answered the estimate's failure, or the reply could not be read); fees
// with an error are never used to price.
struct FBAFee {
    float saleprice = 0;
    float ReferralFee = 0;
    float VariableClosingFee = 0;
    float fbafees = 0;
    float ReferralFeePercent = 0;  // a fraction with two decimals: 0.15 for 15 %
    QString error;

    float total() const { return ReferralFee + VariableClosingFee + fbafees; }
    bool failed() const { return !error.isEmpty(); }
    bool operator==(const FBAFee&) const = default;
};
