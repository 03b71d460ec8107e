// products/fees/v0, getMyFeesEstimateForASIN:
//   POST /products/fees/v0/items/{Asin}/feesEstimate
//        {"FeesEstimateRequest":{"MarketplaceId":..,"IsAmazonFulfilled":true|false,"Identifier":..,
//          "PriceToEstimateFees":{"ListingPrice":{"CurrencyCode":..,"Amount":..},"Shipping":{..}},
//          "OptionalFulfillmentProgram":..}}
// The estimate comes from the product's fixture "fees" (sandbox/data/README.md),
// in the currency of the request:
//   ReferralFee         referralPercent % of listing price + shipping, at least
//                       minimumReferralFee, rounded to cents
//   VariableClosingFee  variableClosingFee (only when not 0)
//   FBAFees             fbaFulfillmentFee, when IsAmazonFulfilled
// TotalFeesEstimate is their sum. IsAmazonFulfilled is read from a JSON
// boolean or from the texts "true" and "false"; missing, it is false.
//
// A body of the wrong shape or an unknown marketplace answers 400 with
// {"errors":[...]}; an ASIN the catalog does not have, or a price in another
// currency than the marketplace's, answers 400 with the errors and a payload
// whose FeesEstimateResult has Status "ClientError" and its Error.
#include "SandboxState.h"

using namespace SandboxText;

namespace {

// Stands in whenever the fixture's "fees" has no number under referralPercent. A product with no
// "fees" at all is therefore still estimated, with this percentage, the minimum below, no closing
// fee and an FBA fee of 0.
constexpr double kDefaultReferralPercent = 15.0;
constexpr double kDefaultMinimumReferralFee = 0.30;
// Compared case-sensitively, so "fba_core" is refused. The program is only checked and echoed; it
// has no influence on the amounts.
const QStringList kFulfillmentPrograms = {"FBA_CORE", "FBA_SNL", "FBA_EFN"};
const char* kClientError = "There is an client-side error. Please verify your inputs.";

// Only writes the answer; it does not end the handler. Callers must return right after it, which
// they do by returning the call itself.
void invalidInput(httplib::Response& res, const QString& details) {
    answerError(res, 400, "InvalidInput", "This is an invalid input", details);
}

// A MoneyType of the request: an object with a text CurrencyCode and a number
// (or a text holding one) as Amount, not below 0.
std::optional<std::pair<QString, double>> moneyOf(const QJsonValue& value) {
    // A value that is not an object turns into an empty one here, so it needs no check of its own:
    // its CurrencyCode is then undefined and the test below refuses it.
    const QJsonObject o = value.toObject();
    const QJsonValue currency = o.value("CurrencyCode");
    const QJsonValue amount = o.value("Amount");
    if (!currency.isString() || currency.toString().isEmpty()) return std::nullopt;
    double a = 0;
    if (amount.isDouble()) {
        a = amount.toDouble();
    } else if (amount.isString()) {
        bool ok = false;
        a = amount.toString().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (a < 0) return std::nullopt;
    return std::make_pair(currency.toString(), a);
}

// One entry of a FeeDetailList. Promotion and tax are fixed at 0, which is why FinalFee can repeat
// the amount; if either gets a value, FinalFee has to be computed from them.
QJsonObject feeDetail(const QString& type, const QString& currency, double amount) {
    return {{"FeeType", type},
            {"FeeAmount", money(currency, amount)},
            {"FeePromotion", money(currency, 0)},
            {"TaxAmount", money(currency, 0)},
            {"FinalFee", money(currency, amount)}};
}

}  // namespace

// Registers the route with a handler that validates the request, builds the identifier, then looks
// up the product and adds up the fees. The handler captures this, so the State must outlive the
// registered route.
void Sandbox::State::installFeesService() {
    serve(
        "POST", R"(/products/fees/v0/items/([^/]+)/feesEstimate)",
        [this](const httplib::Request& req, httplib::Response& res) {
            const QString asin = fromStd(req.matches[1]);
            QJsonParseError parseError{};
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
            // Both tests are needed: a body such as [1] parses without error but is an array, not
            // an object.
            if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
                return invalidInput(res, "The request body is not a JSON object.");
            }
            const QJsonValue requestValue = doc.object().value("FeesEstimateRequest");
            if (!requestValue.isObject()) {
                return invalidInput(res, "Missing objects [FeesEstimateRequest] in body parameters.");
            }
            const QJsonObject request = requestValue.toObject();
            // All absent keys are gathered before answering, so one reply names them together.
            // With only Identifier sent, the details read "Missing objects [MarketplaceId,
            // PriceToEstimateFees] in body parameters." A JSON null counts as absent.
            QStringList missing;
            for (const char* key : {"MarketplaceId", "PriceToEstimateFees", "Identifier"}) {
                if (!request.contains(QLatin1String(key)) || request.value(QLatin1String(key)).isNull()) {
                    missing.append(QLatin1String(key));
                }
            }
            if (!missing.isEmpty()) {
                return invalidInput(
                    res,
                    QStringLiteral("Missing objects [%1] in body parameters.").arg(missing.join(QStringLiteral(", "))));
            }
            // A PriceToEstimateFees of another type, such as a number, becomes an empty object and
            // is reported as a missing ListingPrice.
            const QJsonObject price = request.value("PriceToEstimateFees").toObject();
            if (!price.contains("ListingPrice")) {
                return invalidInput(res, "Missing objects [ListingPrice] in body parameters.");
            }
            const auto listing = moneyOf(price.value("ListingPrice"));
            if (!listing) return invalidInput(res, "Invalid value for ListingPrice.");
            std::optional<std::pair<QString, double>> shipping;
            // Shipping may be left out or null and then adds nothing, but once given it has to be
            // a valid money object; it is not silently ignored.
            if (price.contains("Shipping") && !price.value("Shipping").isNull()) {
                shipping = moneyOf(price.value("Shipping"));
                if (!shipping) return invalidInput(res, "Invalid value for Shipping.");
            }

            // The texts match in any letter case, so "TRUE" counts as true. Other values, such as
            // the number 1 or the text "yes", are refused rather than read as false.
            bool amazonFulfilled = false;
            const QJsonValue fulfilled = request.value("IsAmazonFulfilled");
            if (fulfilled.isBool()) {
                amazonFulfilled = fulfilled.toBool();
            } else if (fulfilled.isString() && (fulfilled.toString().compare("true", Qt::CaseInsensitive) == 0 ||
                                                fulfilled.toString().compare("false", Qt::CaseInsensitive) == 0)) {
                amazonFulfilled = fulfilled.toString().compare("true", Qt::CaseInsensitive) == 0;
            } else if (!fulfilled.isUndefined() && !fulfilled.isNull()) {
                return invalidInput(res, "Invalid value for IsAmazonFulfilled.");
            }
            const QJsonValue program = request.value("OptionalFulfillmentProgram");
            // toString gives an empty text for a value that is not a string, which is not in the
            // list, so numbers and objects are refused here too.
            if (!program.isUndefined() && !program.isNull() && !kFulfillmentPrograms.contains(program.toString())) {
                return invalidInput(res, QStringLiteral("Invalid value for OptionalFulfillmentProgram: %1.")
                                             .arg(program.toVariant().toString()));
            }

            const QString marketplaceId = request.value("MarketplaceId").toString();
            // Has to come before the currency comparison further down, which looks up the currency
            // of this marketplace. Unlike the failures found there, this one is answered without a
            // payload.
            if (!sandboxKnowsMarketplace(marketplaceId)) {
                return answerError(res, 400, "InvalidInput", "Incorrect Marketplace identifier.");
            }

            const QString currency = listing->first;
            QJsonObject sentPrice{{"ListingPrice", money(currency, listing->second)}};
            // Shipping keeps its own currency in the echo, because at this point it may still
            // differ from that of the listing price.
            if (shipping) sentPrice["Shipping"] = money(shipping->first, shipping->second);
            // Built before the product lookup because the ClientError result and the Success
            // result both carry it. Identifier goes through QVariant so that a number is echoed as
            // text: 42 becomes "42".
            QJsonObject identifier{{"MarketplaceId", marketplaceId},
                                   {"SellerId", sellerOf(req)},
                                   {"IdType", "ASIN"},
                                   {"IdValue", asin},
                                   {"IsAmazonFulfilled", amazonFulfilled},
                                   {"PriceToEstimateFees", sentPrice},
                                   {"SellerInputIdentifier", request.value("Identifier").toVariant().toString()}};
            if (program.isString()) identifier["OptionalFulfillmentProgram"] = program;

            const auto entry = findProduct(asin);
            const bool currencyFits =
                currency == sandboxCurrencyOf(marketplaceId) && (!shipping || shipping->first == currency);
            if (!entry || !currencyFits) {
                // The same failure is told twice in different shapes: lower-case keys with a text
                // "details" in the errors list, capitalised keys with an array "Detail" inside the
                // result.
                const QJsonObject error{{"code", "InvalidParameterValue"}, {"message", kClientError}, {"details", ""}};
                const QJsonObject result{{"Status", "ClientError"},
                                         {"FeesEstimateIdentifier", identifier},
                                         {"Error", QJsonObject{{"Type", "Sender"},
                                                               {"Code", "InvalidParameterValue"},
                                                               {"Message", kClientError},
                                                               {"Detail", QJsonArray{}}}}};
                return answerJson(
                    res, 400,
                    {{"errors", QJsonArray{error}}, {"payload", QJsonObject{{"FeesEstimateResult", result}}}});
            }

            // entry can be dereferenced from here on, since the branch above has returned when it
            // is empty.
            const QJsonObject inputs = entry->product.value("fees").toObject();
            const double base = listing->second + (shipping ? shipping->second : 0.0);
            // The percentage is rounded before it is compared with the minimum. With the defaults,
            // 20.00 plus 5.00 shipping gives 3.75, which stands; a base of 1.00 gives 0.15, so the
            // minimum of 0.30 is charged.
            const double referral =
                std::max(cents(base * inputs.value("referralPercent").toDouble(kDefaultReferralPercent) / 100.0),
                         inputs.value("minimumReferralFee").toDouble(kDefaultMinimumReferralFee));
            // Rounded before being listed and summed, so the total is built from the same amounts
            // the details show.
            const double closing = cents(inputs.value("variableClosingFee").toDouble(0));
            const double fba = cents(inputs.value("fbaFulfillmentFee").toDouble(0));

            QJsonArray details{feeDetail("ReferralFee", currency, referral)};
            double total = referral;
            if (closing > 0) {
                details.append(feeDetail("VariableClosingFee", currency, closing));
                total += closing;
            }
            // Unlike the closing fee, this entry is listed even when the fixture has no amount for
            // it, then with 0.
            if (amazonFulfilled) {
                QJsonObject fbaFees = feeDetail("FBAFees", currency, fba);
                // The inner entry breaks down the same fee, so fba is added to the total only
                // once. With a referral of 3.75, a closing fee of 1.80 and an FBA fee of 3.22, the
                // total is 8.77.
                fbaFees["IncludedFeeDetailList"] = QJsonArray{feeDetail("FBAPerUnitFulfillmentFee", currency, fba)};
                details.append(fbaFees);
                total += fba;
            }
            const QJsonObject estimate{
                {"TimeOfFeesEstimation", Clock::instance().now().toUTC().toString(Qt::ISODateWithMs)},
                {"TotalFeesEstimate", money(currency, total)},
                {"FeeDetailList", details}};
            const QJsonObject result{
                {"Status", "Success"}, {"FeesEstimateIdentifier", identifier}, {"FeesEstimate", estimate}};
            answerJson(res, 200, {{"payload", QJsonObject{{"FeesEstimateResult", result}}}});
        });
}
