// Fee estimates: the request, the reading of the reply, the FBA and
// merchant-fulfilled fee formula, and the profit preview of one product.
#include "app/Settings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ProductFeesAPI.h"

#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Writes into the shared Settings and restores nothing afterwards. A test that depends on a value
// has to store or remove it itself.
void feesStore(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [key, value] : values) Settings::shared().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
}

// The marketplace is stored along with the amounts because other tests here switch it to a
// European one, which changes both the weight unit and the currency.
void storeFeeSettings() {
    feesStore({{"FirstPound", "2.66"}, {"AdditionalPound", "0.51"}, {"mf_other_cost", "0.25"},
           {"shipping_cost_per_pound", "0.50"}, {"marketplaceIndex", "AMAZON.COM"}});
}

// The arguments go in the order referral, closing, FBA fee. The percentage and the error keep
// their defaults, so the result does not count as failed.
FBAFee estimate(float referral, float closing, float fba) {
    FBAFee fees;
    fees.ReferralFee = referral;
    fees.VariableClosingFee = closing;
    fees.fbafees = fba;
    return fees;
}

// A getMyFeesEstimateForASIN reply body as the marketplace sends it.
QByteArray feesReply(const QByteArray& details) {
    // The details are pasted between the list brackets as they are, so callers put the commas
    // between them. The total of 9.1 is fixed whatever the details add up to; the tests expect the
    // sum of the fees instead, for example 15.00 for a lone referral fee of 15.00.
    return R"({"payload": {"FeesEstimateResult": {"Status": "Success",
      "FeesEstimateIdentifier": {"MarketplaceId": "ATVPDKIKX0DER", "IdType": "ASIN", "IdValue": "B000PRICED",
        "IsAmazonFulfilled": true, "PriceToEstimateFees": {"ListingPrice": {"CurrencyCode": "USD", "Amount": 20}},
        "SellerInputIdentifier": "B000PRICED"},
      "FeesEstimate": {"TimeOfFeesEstimation": "2026-05-13T10:00:00Z",
        "TotalFeesEstimate": {"CurrencyCode": "USD", "Amount": 9.1},
        "FeeDetailList": [)" +
           details + R"(]}}}})";
}

// FeeAmount and FinalFee get the same amount, so a test that needs to tell them apart has to write
// its own JSON.
QByteArray detail(const char* type, double amount) {
    return "{\"FeeType\": \"" + QByteArray(type) + "\", \"FeeAmount\": {\"CurrencyCode\": \"USD\", \"Amount\": " +
           QByteArray::number(amount) + "}, \"FinalFee\": {\"CurrencyCode\": \"USD\", \"Amount\": " +
           QByteArray::number(amount) + "}}";
}

}  // namespace

TEST(Fees, MerchantFeeCountsEveryStartedPoundAfterTheFirst) {
    storeFeeSettings();
    const FBAFee fees = estimate(3.00f, 1.80f, 5.00f);
    struct Case {
        float weight;
        float mf;
    };
    // 3.00 + 1.80 + 2.66 + extra pounds x 0.51 + 0.25; no weight pays the first pound only.
    const Case cases[] = {{0, 7.71f}, {0.5f, 7.71f}, {1.0f, 7.71f}, {1.01f, 8.22f}, {2.3f, 8.73f}, {3.0f, 8.73f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        // The two flags are FBA first, then EU. The tolerance absorbs the rounding of float sums.
        EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(c.weight, false, false, fees), c.mf, 1e-4);
    }
    // FBA: the estimate's total plus the weight's shipping.
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(2.3f, true, false, fees), 9.80f + 1.15f, 1e-4);
    // Shipping goes by the exact weight here, with no rounding up to whole pounds: 2.3 x 0.50 =
    // 1.15, added to the 5.00 that is the whole estimate.
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(2.3f, true, false, estimate(0, 0, 5.0f)), 6.15f,
                1e-4);
    // EU: kilograms; 2.2 pounds is just under one kilogram, so no extra charge.
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(2.2f, false, true, fees), 7.71f, 1e-4);
    // 2.3 pounds are about 1.043 kilograms, so a second kilogram has been started: 7.71 + 0.51 =
    // 8.22.
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(2.3f, false, true, fees), 8.22f, 1e-4);
    // For FBA in the EU the shipping rate applies per kilogram: 2.2 pounds are about 0.998
    // kilograms, which adds roughly 0.50 to the 5.00.
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(2.2f, true, true, estimate(0, 0, 5.0f)),
                5.0f + 2.2f * 0.453592f * 0.5f, 1e-4);
}

// The settings are removed explicitly because another test may have stored them. What remains is
// the estimate alone: 3 + 1.8 = 4.8 for the merchant, and 9.8 with the FBA fee of 5, although 4
// pounds would otherwise cost extra in both.
TEST(Fees, MissingSettingsReadAsZero) {
    Settings::shared().remove("FirstPound");
    Settings::shared().remove("AdditionalPound");
    Settings::shared().remove("mf_other_cost");
    Settings::shared().remove("shipping_cost_per_pound");
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(4, false, false, estimate(3, 1.8f, 5)), 4.8f, 1e-5);
    EXPECT_NEAR(ProcessOffers::calculate_FBA_MF_Fee_isFBA_isEU_fees(4, true, false, estimate(3, 1.8f, 5)), 9.8f, 1e-5);
}

// Both fees are worked out on each call whatever the flag says; the flag picks which of them is
// copied to fee. The weight is a text in the product, and the results match those for 2.3 pounds:
// 9.80 + 1.15 = 10.95 and 8.73.
TEST(Fees, ProductFeesByTheFulfilmentFlag) {
    storeFeeSettings();
    OVProductDetails product;
    product.weight = "2.30";
    ProcessOffers::processFee_fees_isFBA(product, estimate(3.00f, 1.80f, 5.00f), true);
    EXPECT_NEAR(product.fbafee, 10.95f, 1e-4);
    EXPECT_NEAR(product.mffee, 8.73f, 1e-4);
    EXPECT_FLOAT_EQ(product.fee, product.fbafee);
    // The same product is passed again, so the call has to replace the earlier fee and not add to
    // it.
    ProcessOffers::processFee_fees_isFBA(product, estimate(3.00f, 1.80f, 5.00f), false);
    EXPECT_FLOAT_EQ(product.fee, product.mffee);

    // No fee preview: an empty estimate still charges shipping.
    ProcessOffers::processFee_fees_isFBA(product, FBAFee{}, false);
    EXPECT_NEAR(product.fbafee, 1.15f, 1e-4);
    // 2.3 pounds leave two started pounds after the first, so the merchant fee is 3.93 even with
    // an empty estimate.
    EXPECT_NEAR(product.mffee, 2.66f + 2 * 0.51f + 0.25f, 1e-4);

    // On a European marketplace the weight counts in kilograms.
    feesStore({{"marketplaceIndex", "AMAZON.DE"}});
    product.weight = "2.20";
    ProcessOffers::processFee_fees_isFBA(product, FBAFee{}, false);
    // No flag for Europe is passed: it follows from the stored marketplace. 2.20 pounds are just
    // under one kilogram, so the fee is 2.91; counted in pounds, two extra units would raise it to
    // 3.93.
    EXPECT_NEAR(product.mffee, 2.66f + 0.25f, 1e-4);
}

TEST(Fees, TheRequestEstimatesThePriceOrOneHundred) {
    // The stored marketplace decides the currency, GBP here. The marketplace id in the body is the
    // one passed to buildFeesEstimateRequest.
    feesStore({{"marketplaceIndex", "AMAZON.CO.UK"}});
    OVProductDetails product;
    product.ASIN = "B000PRICED";
    // The product has no price yet, so the estimate is asked for at 100. The second request, made
    // after the price is set, uses the 20.00.
    const FeesEstimateRequest atHundred = ProcessOffers::buildFeesEstimateRequest(product, "A1F83G8C2ARO7P");
    EXPECT_FLOAT_EQ(atHundred.PriceToEstimateFees.ListingPrice->Amount, 100.0f);
    product.price = 20.00f;
    const FeesEstimateRequest request = ProcessOffers::buildFeesEstimateRequest(product, "A1F83G8C2ARO7P");

    // The body is parsed back instead of being compared as text, so neither key order nor spacing
    // matters to the test.
    const QJsonObject body = QJsonDocument::fromJson(ProductFeesAPI::feesEstimateBody(request)).object();
    const QJsonObject fer = body.value("FeesEstimateRequest").toObject();
    EXPECT_EQ(fer.value("MarketplaceId").toString(), "A1F83G8C2ARO7P");
    EXPECT_EQ(fer.value("IsAmazonFulfilled"), QJsonValue(true));
    EXPECT_EQ(fer.value("Identifier").toString(), "B000PRICED");
    // A part of the request that was not set is left out of the body altogether, and the same
    // holds for Shipping below.
    EXPECT_FALSE(fer.contains("OptionalFulfillmentProgram"));
    const QJsonObject price = fer.value("PriceToEstimateFees").toObject();
    EXPECT_FALSE(price.contains("Shipping"));
    EXPECT_EQ(price.value("ListingPrice").toObject(), (QJsonObject{{"CurrencyCode", "GBP"}, {"Amount", 20}}));
    EXPECT_EQ(ProductFeesAPI::feesEstimatePath("B000PRICED"), "products/fees/v0/items/B000PRICED/feesEstimate");
}

TEST(Fees, ReadingTheEstimate) {
    ScriptedAlerts alerts;
    struct Case {
        const char* name;
        QByteArray body;
        float listing;
        FBAFee fees;
    };
    // Adds the expected percentage, which estimate leaves at its default.
    auto fees = [](float referral, float closing, float fba, float percent) {
        FBAFee f = estimate(referral, closing, fba);
        f.ReferralFeePercent = percent;
        return f;
    };
    // The percentage is the referral fee divided by the listing price, rounded to two decimals:
    // 3.00 / 20 = 0.15, and 3.33 / 20 = 0.1665 becomes 0.17. Fee types other than the three, like
    // the 0.30 in the first case, are passed over. The amount comes from FinalFee, so a detail
    // that has just a FeeAmount leaves the fee at 0.
    const std::vector<Case> cases = {
        {"all three types", feesReply(detail("ReferralFee", 3.00) + "," + detail("VariableClosingFee", 1.80) + "," +
                                      detail("FBAFees", 4.30) + "," + detail("DigitalServicesFee", 0.30)),
         20.00f, fees(3.00f, 1.80f, 4.30f, 0.15f)},
        {"estimated at 100", feesReply(detail("ReferralFee", 15.00)), 100.0f, fees(15.00f, 0, 0, 0.15f)},
        {"percent rounds half away", feesReply(detail("ReferralFee", 3.33)), 20.00f, fees(3.33f, 0, 0, 0.17f)},
        {"a later detail of the same type wins",
         feesReply(detail("ReferralFee", 1.00) + "," + detail("ReferralFee", 2.00)), 20.00f, fees(2.00f, 0, 0, 0.10f)},
        {"no FinalFee", feesReply(R"({"FeeType": "ReferralFee", "FeeAmount": {"CurrencyCode": "USD", "Amount": 3}})"),
         20.00f, fees(0, 0, 0, 0)},
        {"no details", R"({"payload": {"FeesEstimateResult": {"Status": "Success"}}})", 20.00f, fees(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing price has to be the one the estimate was asked at, since the percentage is
        // taken from it: 15.00 is 0.15 of 100 but would be 0.75 of 20.
        const FBAFee read = ProcessOffers::readFBAFee(ProductFeesAPI::readFeesEstimateReply(c.body), c.listing);
        EXPECT_NEAR(read.ReferralFee, c.fees.ReferralFee, 1e-5);
        EXPECT_NEAR(read.VariableClosingFee, c.fees.VariableClosingFee, 1e-5);
        EXPECT_NEAR(read.fbafees, c.fees.fbafees, 1e-5);
        EXPECT_FLOAT_EQ(read.ReferralFeePercent, c.fees.ReferralFeePercent);
        EXPECT_NEAR(read.total(), c.fees.ReferralFee + c.fees.VariableClosingFee + c.fees.fbafees, 1e-5);
    }
    EXPECT_EQ(alerts.count(), 0u);
    // A total with an Amount but no CurrencyCode does not fit the model, and the whole reply then
    // comes back as an empty optional.
    EXPECT_FALSE(ProductFeesAPI::readFeesEstimateReply(
        R"({"payload": {"FeesEstimateResult": {"FeesEstimate": {"TotalFeesEstimate": {"Amount": 1}}}}})"));
}

// A result that failed inside a reply that went through is the estimate's
// failure, never fees of 0; so is a reply without a result, or one that could
// not be read. The reader shows nothing: its callers do.
TEST(Fees, AFailedResultIsTheEstimatesFailure) {
    ScriptedAlerts alerts;
    // A valid fee of 3.00 placed beside a failure. The total must still be 0, so fees from a
    // failed result are not let through.
    const QByteArray withDetails = detail("ReferralFee", 3.00);
    struct Case {
        const char* name;
        QByteArray body;
        QString error;
    };
    // The brackets hold the failing status if there is one, even when the Error has a code of its
    // own. Under Success the Error's code takes its place, and with neither the word Error stands
    // there. The message follows after a colon when the reply has one. Replies without a result,
    // or not fitting the model, all give the same text about an unreadable reply.
    const std::vector<Case> cases = {
        {"ClientError with its Error",
         R"({"payload": {"FeesEstimateResult": {"Status": "ClientError", "Error": {"Type": "Sender",
             "Code": "InvalidParameterValue", "Message": "There is an client-side error.", "Detail": []}}}})",
         "ERROR: The marketplace could not estimate the fees (ClientError): There is an client-side error."},
        {"ServiceError alone", R"({"payload": {"FeesEstimateResult": {"Status": "ServiceError"}}})",
         "ERROR: The marketplace could not estimate the fees (ServiceError)"},
        {"ServiceError beside details",
         R"({"payload": {"FeesEstimateResult": {"Status": "ServiceError", "FeesEstimate": {"FeeDetailList": [)" +
             withDetails + "]}}}}",
         "ERROR: The marketplace could not estimate the fees (ServiceError)"},
        {"an Error under Success",
         R"({"payload": {"FeesEstimateResult": {"Status": "Success", "FeesEstimate": {"FeeDetailList": [)" +
             withDetails + R"(]}, "Error": {"Type": "Receiver", "Code": "InternalError", "Message": "Later"}}}})",
         "ERROR: The marketplace could not estimate the fees (InternalError): Later"},
        {"an Error without a status", R"({"payload": {"FeesEstimateResult": {"Error": {"Message": "No"}}}})",
         "ERROR: The marketplace could not estimate the fees (Error): No"},
        {"no result", R"({"payload": {}})", "ERROR: The marketplace sent a reply that could not be read"},
        {"no payload", R"({})", "ERROR: The marketplace sent a reply that could not be read"},
        {"not the fees model", R"({"payload": {"FeesEstimateResult": {"FeesEstimate": {"TotalFeesEstimate": 3}}}})",
         "ERROR: The marketplace sent a reply that could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GetMyFeesEstimateResponse> reply = ProductFeesAPI::readFeesEstimateReply(c.body);
        // The optional is handed on unopened: readFBAFee itself turns an empty one into a failure.
        const FBAFee read = ProcessOffers::readFBAFee(reply, 20.0f);
        EXPECT_TRUE(read.failed());
        EXPECT_EQ(read.error, c.error);
        EXPECT_FLOAT_EQ(read.total(), 0.0f);
        // The client's reply carries the failure for every caller of the client.
        if (reply && reply->payload && reply->payload->FeesEstimateResult) {
            // Checked just for replies that contain a result. An empty optional or a reply without
            // payload has nothing here to ask for its text.
            EXPECT_EQ(reply->errorText(), c.error);
        }
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST(Fees, AnErrorIsShownAndTheFeesStayZero) {
    ScriptedAlerts alerts;
    storeFeeSettings();
    OVProductDetails product;
    product.ASIN = "B000PRICED";
    product.price = 0;
    QString askedAsin;
    FeesEstimateRequest asked;
    // The marketplace call is passed in as a function, so the test sees exactly what would be
    // asked and decides the answer. With a price of 0 the request goes out at 100.
    const FBAFee fees = ProcessOffers::getFBAFee_marketplaceId_feesCall(
        product, "ATVPDKIKX0DER", [&](const QString& asin, const FeesEstimateRequest& request) {
            askedAsin = asin;
            asked = request;
            GetMyFeesEstimateResponse reply;
            // An error already set on the reply is passed on word for word, both to the returned
            // fees and to the alert.
            reply.error = QStringLiteral("STOP");
            return std::optional(reply);
        });
    EXPECT_EQ(askedAsin, "B000PRICED");
    EXPECT_EQ(asked.MarketplaceId, "ATVPDKIKX0DER");
    EXPECT_FLOAT_EQ(asked.PriceToEstimateFees.ListingPrice->Amount, 100.0f);
    EXPECT_EQ(asked.PriceToEstimateFees.ListingPrice->CurrencyCode, "USD");
    FBAFee stopped;
    stopped.error = QStringLiteral("STOP");
    // The whole object is compared, so besides the error all the fees have to be at their
    // defaults.
    EXPECT_EQ(fees, stopped);
    // ASSERT and not EXPECT, because the next lines read the last alert and need one to exist.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "STOP");
    EXPECT_EQ(alerts.last().windowTitle, "Error");

    // A success reply that did not parse: zero fees that say so, shown.
    const FBAFee none = ProcessOffers::getFBAFee_marketplaceId_feesCall(
        product, "ATVPDKIKX0DER", [](const QString&, const FeesEstimateRequest&) {
            return std::optional<GetMyFeesEstimateResponse>();
        });
    EXPECT_TRUE(none.failed());
    EXPECT_FLOAT_EQ(none.total(), 0.0f);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message, "ERROR: The marketplace sent a reply that could not be read");

    // A caller that shows the failure itself is not shown it twice.
    const FBAFee quiet = ProcessOffers::getFBAFee_marketplaceId_feesCall(
        product, "ATVPDKIKX0DER",
        [](const QString&, const FeesEstimateRequest&) {
            return ProductFeesAPI::readFeesEstimateReply(R"({"payload": {"FeesEstimateResult": {"Status": "ServiceError"}}})");
        },
        false);
    // The final false turns off the alert, not the failure: the error still comes back in the
    // fees, and the count stays at 2.
    EXPECT_EQ(quiet.error, "ERROR: The marketplace could not estimate the fees (ServiceError)");
    EXPECT_EQ(alerts.count(), 2u);
}

TEST(Fees, ProfitPreviewOfOneProduct) {
    // The main screen's steps after the fee estimate.
    storeFeeSettings();
    OVProductDetails product;
    product.ASIN = "B000PRICED";
    product.price = 20.00f;
    product.cpu = 4.00f;
    product.weight = "1.40";
    // The reply's fees are 3.00 + 0 + 3.22 = 6.22, read against the listing price of 20.
    const FBAFee fees = ProcessOffers::getFBAFee_marketplaceId_feesCall(
        product, "ATVPDKIKX0DER", [](const QString&, const FeesEstimateRequest&) {
            return ProductFeesAPI::readFeesEstimateReply(
                feesReply(detail("ReferralFee", 3.00) + "," + detail("VariableClosingFee", 0) + "," + detail("FBAFees", 3.22)));
        });
    product.feepreviewPercent = fees.ReferralFeePercent;
    // Has to run before the profit is worked out, because it sets product.fee. With the flag true
    // that is the FBA fee.
    ProcessOffers::processFee_fees_isFBA(product, fees, true);
    product.markup = 0;
    product.profit = product.price + product.markup - product.cpu - product.fee;
    EXPECT_FLOAT_EQ(product.feepreviewPercent, 0.15f);
    // 1.40 pounds at 0.50 add 0.70, which makes 6.92.
    EXPECT_NEAR(product.fbafee, 6.22f + 0.70f, 1e-4);
    // The 0.4 pounds beyond the first count as one started pound, so the merchant fee is 6.42. The
    // FBA fee of 3.22 is not part of it.
    EXPECT_NEAR(product.mffee, 3.00f + 2.66f + 0.51f + 0.25f, 1e-4);
    // 20.00 + 0 - 4.00 - 6.92 leaves a profit of 9.08.
    EXPECT_NEAR(product.profit, 20.00f - 4.00f - 6.92f, 1e-4);
}
