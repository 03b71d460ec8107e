// Fee estimates for an ASIN from the fixture fee inputs.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Posts fee estimate requests to a sandbox and checks the sums, the reply's layout and the
// refusals. Each test gets its own sandbox and access token from the fixture, builds a body with
// feeRequest(), turns it into text with compact() and sends it through estimate(). finalFees()
// reduces a reply to a map that a table row can state in full. A request that fails validation is
// answered with errors alone, while one that passes but cannot be priced also gets a result with
// the status ClientError.
std::string compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Amount and flag are QJsonValue so that a test can send the wrong type, such as "ten" or "yes".
// QJsonValue::Undefined leaves the key out altogether, because QJsonObject drops a key whose value
// is undefined.
QJsonObject feeRequest(const QJsonValue& amount, const QJsonValue& amazonFulfilled, const char* currency = "USD",
                       const char* marketplace = "ATVPDKIKX0DER") {
    return {{"FeesEstimateRequest",
             QJsonObject{{"MarketplaceId", marketplace},
                         {"IsAmazonFulfilled", amazonFulfilled},
                         {"Identifier", "est-1"},
                         {"PriceToEstimateFees", QJsonObject{{"ListingPrice", QJsonObject{{"CurrencyCode", currency},
                                                                                          {"Amount", amount}}}}}}}};
}

class FeesService : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works without a
        // started sandbox.
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply estimate(const std::string& asin, const std::string& body) {
        SandboxClient http(sb);
        return http.post("/products/fees/v0/items/" + asin + "/feesEstimate", body,
                         SandboxClient::marketplaceHeaders(token, body));
    }
    // FeeType -> FinalFee amount.
    static QMap<QString, double> finalFees(const QJsonObject& reply) {
        QMap<QString, double> fees;
        const QJsonObject estimate = reply["payload"]["FeesEstimateResult"]["FeesEstimate"].toObject();
        // Missing keys lead to an empty array, so a reply without an estimate gives an empty map
        // and a failed comparison, not a crash.
        for (const QJsonValue& d : estimate["FeeDetailList"].toArray()) {
            fees[d["FeeType"].toString()] = d["FinalFee"]["Amount"].toDouble();
        }
        return fees;
    }
    Sandbox sb;
    QString token;
};

TEST_F(FeesService, EstimatesFromThePriceAndTheFixtureFees) {
    // The listing price 12.90 and the shipping 3.50 make 16.40, and 15 % of that is the 2.46 in
    // the table. The listing price alone would give 1.935, so the row shows that shipping counts.
    QJsonObject withShipping = feeRequest(12.90, false);
    // toObject() returns a copy, so the changed price has to be written back level by level;
    // otherwise the request would go out without the shipping.
    QJsonObject price = withShipping["FeesEstimateRequest"].toObject()["PriceToEstimateFees"].toObject();
    price["Shipping"] = QJsonObject{{"CurrencyCode", "USD"}, {"Amount", 3.50}};
    QJsonObject request = withShipping["FeesEstimateRequest"].toObject();
    request["PriceToEstimateFees"] = price;
    withShipping["FeesEstimateRequest"] = request;
    struct Case {
        const char* what;
        std::string asin;
        QJsonObject body;
        QMap<QString, double> fees;
        double total;
    };
    // At 15 % a price of 20.00 gives 3.00; with the closing fee of 1.80 and 3.22 for FBA that is
    // 8.02, or 4.80 without FBA. At 8 %, 179.99 gives 14.3992, rounded to 14.40. For 1.00 the
    // referral fee stops at its floor of 0.30. A missing flag counts as merchant fulfilled.
    const Case cases[] = {
        {"book, FBA",
         "0306406152",
         feeRequest(20.00, true),
         {{"ReferralFee", 3.00}, {"VariableClosingFee", 1.80}, {"FBAFees", 3.22}},
         8.02},
        {"book, merchant",
         "0306406152",
         feeRequest(20.00, false),
         {{"ReferralFee", 3.00}, {"VariableClosingFee", 1.80}},
         4.80},
        {"flag as text",
         "0306406152",
         feeRequest(20.00, "true"),
         {{"ReferralFee", 3.00}, {"VariableClosingFee", 1.80}, {"FBAFees", 3.22}},
         8.02},
        {"flag missing",
         "0306406152",
         feeRequest(20.00, QJsonValue::Undefined),
         {{"ReferralFee", 3.00}, {"VariableClosingFee", 1.80}},
         4.80},
        {"default price",
         "0306406152",
         feeRequest(100.00, true),
         {{"ReferralFee", 15.00}, {"VariableClosingFee", 1.80}, {"FBAFees", 3.22}},
         20.02},
        {"8 %, rounded to cents",
         "B0SBX00001",
         feeRequest(179.99, true),
         {{"ReferralFee", 14.40}, {"FBAFees", 9.73}},
         24.13},
        {"minimum referral fee",
         "B0SBX00009",
         feeRequest(1.00, true),
         {{"ReferralFee", 0.30}, {"FBAFees", 3.86}},
         4.16},
        {"shipping counts", "B0SBX00004", withShipping, {{"ReferralFee", 2.46}}, 2.46},
        {"other marketplace",
         "B0SBX00005",
         feeRequest(39.99, true, "GBP", "A1F83G8C2ARO7P"),
         {{"ReferralFee", 6.00}, {"FBAFees", 8.26}},
         14.26},
    };
    for (const Case& c : cases) {
        HttpReply r = estimate(c.asin, compact(c.body));
        ASSERT_EQ(r.status, 200) << c.what << r.body.toStdString();
        // Comparing whole maps also catches a fee too many, such as FBAFees on a merchant row. The
        // doubles must match exactly, so an unrounded 14.3992 would fail.
        EXPECT_EQ(finalFees(r.json()), c.fees) << c.what;
        const QJsonObject total =
            r.json()["payload"]["FeesEstimateResult"]["FeesEstimate"]["TotalFeesEstimate"].toObject();
        EXPECT_DOUBLE_EQ(total["Amount"].toDouble(), c.total) << c.what;
        EXPECT_EQ(total["CurrencyCode"],
                  c.body["FeesEstimateRequest"]["PriceToEstimateFees"]["ListingPrice"]["CurrencyCode"])
            << c.what;
    }
}

TEST_F(FeesService, ReplyHasThePublishedShape) {
    HttpReply r = estimate("0306406152", compact(feeRequest(20.00, "true")));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json().keys(), QStringList{"payload"});
    const QJsonObject result = r.json()["payload"]["FeesEstimateResult"].toObject();
    // keys() is sorted, hence the alphabetical order, and an extra key fails too. The outer
    // parentheses keep the commas from splitting the macro's arguments.
    EXPECT_EQ(result.keys(), (QStringList{"FeesEstimate", "FeesEstimateIdentifier", "Status"}));
    EXPECT_EQ(result["Status"].toString(), "Success");
    const QJsonObject id = result["FeesEstimateIdentifier"].toObject();
    EXPECT_EQ(id["MarketplaceId"].toString(), "ATVPDKIKX0DER");
    EXPECT_EQ(id["SellerId"].toString(), Sandbox::kDefaultSellerId);
    EXPECT_EQ(id["IdType"].toString(), "ASIN");
    EXPECT_EQ(id["IdValue"].toString(), "0306406152");
    // The request sent the flag as text; the reply must give it back as a JSON boolean.
    EXPECT_EQ(id["IsAmazonFulfilled"], QJsonValue(true));
    EXPECT_EQ(id["SellerInputIdentifier"].toString(), "est-1");
    EXPECT_EQ(id["PriceToEstimateFees"]["ListingPrice"].toObject(),
              (QJsonObject{{"CurrencyCode", "USD"}, {"Amount", 20}}));
    const QJsonObject estimate = result["FeesEstimate"].toObject();
    EXPECT_TRUE(QDateTime::fromString(estimate["TimeOfFeesEstimation"].toString(), Qt::ISODateWithMs).isValid());
    // The position in the list matters: the referral fee comes first and the FBA fee last.
    const QJsonObject referral = estimate["FeeDetailList"].toArray().first().toObject();
    EXPECT_EQ(referral.keys(), (QStringList{"FeeAmount", "FeePromotion", "FeeType", "FinalFee", "TaxAmount"}));
    const QJsonObject fba = estimate["FeeDetailList"].toArray().last().toObject();
    EXPECT_EQ(fba["FeeType"].toString(), "FBAFees");
    EXPECT_EQ(fba["IncludedFeeDetailList"].toArray().first().toObject()["FeeType"].toString(),
              "FBAPerUnitFulfillmentFee");
}

TEST_F(FeesService, RefusedRequests) {
    QJsonObject noListing = feeRequest(10, true);
    QJsonObject request = noListing["FeesEstimateRequest"].toObject();
    request["PriceToEstimateFees"] = QJsonObject{};
    noListing["FeesEstimateRequest"] = request;
    // Lacks MarketplaceId, Identifier and the flag, and its price object is empty. The expected
    // message names just the first two: the flag is optional, and the missing ListingPrice is not
    // reported while keys above it are missing.
    QJsonObject partial{{"FeesEstimateRequest", QJsonObject{{"PriceToEstimateFees", request["PriceToEstimateFees"]}}}};
    struct Case {
        const char* what;
        std::string body;
        const char* message;
        const char* details;
    };
    const Case cases[] = {
        {"not JSON", "fees", "This is an invalid input", "The request body is not a JSON object."},
        {"no request", "{}", "This is an invalid input", "Missing objects [FeesEstimateRequest] in body parameters."},
        {"keys missing", compact(partial), "This is an invalid input",
         "Missing objects [MarketplaceId, Identifier] in body parameters."},
        {"no listing price", compact(noListing), "This is an invalid input",
         "Missing objects [ListingPrice] in body parameters."},
        {"amount not a number", compact(feeRequest("ten", true)), "This is an invalid input",
         "Invalid value for ListingPrice."},
        {"negative amount", compact(feeRequest(-1, true)), "This is an invalid input",
         "Invalid value for ListingPrice."},
        {"flag", compact(feeRequest(10, "yes")), "This is an invalid input", "Invalid value for IsAmazonFulfilled."},
        {"marketplace", compact(feeRequest(10, true, "USD", "WRNGMRKTPLCE")), "Incorrect Marketplace identifier.", ""},
    };
    for (const Case& c : cases) {
        // This ASIN is in the fixtures, so the refusal has to come from the body.
        HttpReply r = estimate("0306406152", c.body);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.json().keys(), QStringList{"errors"}) << c.what;
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput") << c.what;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.what;
        EXPECT_EQ(r.firstError()["details"].toString(), c.details) << c.what;
    }
}

TEST_F(FeesService, UnknownAsinOrForeignCurrencyIsAClientError) {
    struct Case {
        std::string asin;
        QJsonObject body;
    };
    // The first row fails on the ASIN, the second on the currency: the default marketplace is
    // priced in USD, as the estimates above show.
    const Case cases[] = {{"B0NOTHERE1", feeRequest(10, true)}, {"0306406152", feeRequest(10, true, "EUR")}};
    for (const Case& c : cases) {
        HttpReply r = estimate(c.asin, compact(c.body));
        EXPECT_EQ(r.status, 400) << c.asin;
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidParameterValue");
        EXPECT_EQ(r.firstError()["message"].toString(), "There is an client-side error. Please verify your inputs.");
        // Here a payload stands beside the errors, so the same failure can be read in either
        // place.
        const QJsonObject result = r.json()["payload"]["FeesEstimateResult"].toObject();
        EXPECT_EQ(result["Status"].toString(), "ClientError");
        EXPECT_EQ(result["FeesEstimateIdentifier"]["IdValue"].toString(), QString::fromStdString(c.asin));
        EXPECT_EQ(result["Error"]["Type"].toString(), "Sender");
        EXPECT_EQ(result["Error"]["Code"].toString(), "InvalidParameterValue");
        EXPECT_FALSE(result.contains("FeesEstimate"));
    }
}

}  // namespace
