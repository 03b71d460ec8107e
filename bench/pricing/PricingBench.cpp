// Pricing one product from an offers reply of 200 offers: reading the reply,
// the lowest prices, the list price by mode and backup, both passes of the
// minimum and maximum rules and the fees. The lookup of one scan runs this
// once on the GUI thread; it should stay well under a millisecond.
#include "app/Settings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/PriceAPI.h"
#include "catalog/ProcessOffers.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Two decimals are written whatever the amount: 9.5 becomes an Amount of 9.50, and 0 becomes 0.00.
QByteArray money(double amount) {
    return "{\"CurrencyCode\": \"USD\", \"Amount\": " + QByteArray::number(amount, 'f', 2) + "}";
}

// A getItemOffers reply of `count` offers, new and used, FBA and merchant,
// with shipping on the merchant offers and a full summary, as compact JSON
// the way the marketplace sends it.
QByteArray offersReply(int count);

// Builds the reply by joining text, so the commas between offers and the quotes around strings are
// placed by hand. The offers and TotalOfferCount follow `count`; the rest of the summary is fixed
// text that stays the same for any count.
QByteArray offersReplyText(int count) {
    const char* subConditions[] = {"new", "mint", "very_good", "good", "acceptable"};
    QByteArray offers;
    for (int i = 0; i < count; ++i) {
        // Every third offer, starting with the first, is FBA and ships free: 67 of 200. The others
        // add 3.99 shipping.
        const bool fba = i % 3 == 0;
        if (!offers.isEmpty()) offers += ",";
        // 37 and 200 share no factor, so 200 offers get 200 different listing prices from 8.00 to
        // 27.90, in scattered order. Offer 1 costs 8.0 + 37 / 10 = 11.70; offer 6 wraps round, 222
        // % 200 = 22, and costs 10.20. The buy box winner is offer 7, a very_good merchant offer
        // at 13.90 plus shipping, so a reply of seven offers or fewer has none.
        offers += "{\"Shipping\": " + money(fba ? 0.0 : 3.99) + ", \"ListingPrice\": " + money(8.0 + (i * 37 % 200) / 10.0) +
                  ", \"ShippingTime\": {\"maximumHours\": 48, \"minimumHours\": 24, \"availabilityType\": \"NOW\"}"
                  ", \"SellerFeedbackRating\": {\"FeedbackCount\": " + QByteArray::number(100 + i) +
                  ", \"SellerPositiveFeedbackRating\": 97.0}, \"ShipsFrom\": {\"State\": \"WA\", \"Country\": \"US\"}"
                  ", \"SubCondition\": \"" + subConditions[i % 5] + "\", \"IsFeaturedMerchant\": " +
                  (i % 2 ? "true" : "false") + ", \"IsBuyBoxWinner\": " + (i == 7 ? "true" : "false") +
                  ", \"SellerId\": \"A" + QByteArray::number(1000000 + i) + "\", \"IsFulfilledByAmazon\": " +
                  (fba ? "true" : "false") + "}";
    }
    // Each landed price here is the listing price plus shipping, as for the used merchant entry:
    // 3.26 + 3.99 = 7.25. Keep the three in step when changing one.
    return "{\"payload\": {\"ASIN\": \"B00V5DG6IQ\", \"status\": \"Success\", \"ItemCondition\": \"New\","
           " \"marketplaceId\": \"ATVPDKIKX0DER\", \"Summary\": {\"ListPrice\": " + money(39.99) +
           ", \"TotalOfferCount\": " + QByteArray::number(count) +
           ", \"NumberOfOffers\": [{\"condition\": \"new\", \"fulfillmentChannel\": \"Amazon\", \"OfferCount\": 40},"
           " {\"condition\": \"new\", \"fulfillmentChannel\": \"Merchant\", \"OfferCount\": 80},"
           " {\"condition\": \"used\", \"fulfillmentChannel\": \"Merchant\", \"OfferCount\": 80}],"
           " \"LowestPrices\": [{\"condition\": \"new\", \"fulfillmentChannel\": \"Amazon\", \"LandedPrice\": " + money(9.5) +
           ", \"ListingPrice\": " + money(9.5) + ", \"Shipping\": " + money(0) + "},"
           " {\"condition\": \"used\", \"fulfillmentChannel\": \"Merchant\", \"LandedPrice\": " + money(7.25) +
           ", \"ListingPrice\": " + money(3.26) + ", \"Shipping\": " + money(3.99) + "}],"
           " \"BuyBoxPrices\": [{\"condition\": \"New\", \"LandedPrice\": " + money(10.5) + ", \"ListingPrice\": " + money(10.5) +
           ", \"Shipping\": " + money(0) + "}]}, \"Offers\": [" + offers + "]}}";
}

// The round trip through QJsonDocument drops the spaces of the hand-written text. It also hides a
// slip in that text: fromJson gives a null document and the result is an empty body, not an error.
QByteArray offersReply(int count) {
    return QJsonDocument::fromJson(offersReplyText(count)).toJson(QJsonDocument::Compact);
}

// The reply text, rules and fee estimate are made once, outside the timed loop. Reading the body
// is inside it, so this figure includes the parsing that BM_PricingStepsWithoutParsing leaves out.
void BM_PriceOneProductFrom200Offers(benchmark::State& state) {
    const QByteArray body = offersReply(200);
    const PriceMode rule{"NEW - Lowest FBA", -1, 1};
    const PriceMode backup{"Default Price", 19.99f, 0};
    const MinMaxConfig minRule{"Buy Cost + FBA Fees", 1, 10, 4.99f};
    const MinMaxConfig maxRule{"NEW - Buy Box", 0, 5, 99};
    FBAFee estimate;
    estimate.ReferralFee = 1.5f;
    estimate.VariableClosingFee = 1.8f;
    estimate.fbafees = 3.22f;
    float sink = 0;
    for (auto _ : state) {
        ItemOffersResponse reply;
        reply.body = PriceAPI::readItemOffersReply(body);
        const QList<PriceValues> records = ProcessOffers::ProcessPrices(QList<ItemOffersResponse>{reply});
        // With no records the price steps below get a null pointer in place of the first record.
        // The pointer refers into `records`, which must therefore outlive these calls.
        const PriceValues* record = records.isEmpty() ? nullptr : &records.first();
        // A new product each time keeps the prices and fees of one iteration from feeding the
        // next.
        OVProductDetails product;
        product.ASIN = QStringLiteral("B00V5DG6IQ");
        product.cpu = 3.0f;
        product.weight = QStringLiteral("1.40");
        product.price = ProcessOffers::CalculatePrice_mode_backup(record, rule, &backup);
        product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(record, minRule);
        product.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(record, maxRule);
        // The order matters from here on: the fee step needs the price already set, the profit
        // line reads the fee, and the second pass of the minimum and maximum rules runs last, on a
        // product that has its price, fee and profit.
        ProcessOffers::processFee_fees_isFBA(product, estimate, true);
        product.profit = product.price + product.markup - product.cpu - product.fee;
        ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
        // The sum depends on the results of every iteration, so the compiler cannot drop the
        // pricing work as unused.
        sink += product.minprice + product.maxprice + product.profit;
        benchmark::DoNotOptimize(sink);
    }
    state.counters["offers"] = 200;
}
BENCHMARK(BM_PriceOneProductFrom200Offers)->Unit(benchmark::kMicrosecond);

// Where the time goes: the JSON text to a document, and the walk of the
// parsed reply into the offers payload.
void BM_ParseJsonOf200Offers(benchmark::State& state) {
    const QByteArray body = offersReply(200);
    // The returned document is built and destroyed in each iteration, so the time includes freeing
    // it.
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_ParseJsonOf200Offers)->Unit(benchmark::kMicrosecond);

void BM_WalkPayloadOf200Offers(benchmark::State& state) {
    // The text is parsed here, before the loop, which leaves just the conversion of the object to
    // be timed.
    const QJsonObject object = QJsonDocument::fromJson(offersReply(200)).object();
    for (auto _ : state) benchmark::DoNotOptimize(GetOffersResult::initFromDictionary(object));
}
BENCHMARK(BM_WalkPayloadOf200Offers)->Unit(benchmark::kMicrosecond);

// The pricing steps alone, on a reply already read.
void BM_PricingStepsWithoutParsing(benchmark::State& state) {
    ItemOffersResponse reply;
    reply.body = PriceAPI::readItemOffersReply(offersReply(200));
    const PriceMode rule{"NEW - Lowest FBA", -1, 1};
    const MinMaxConfig minRule{"Buy Cost + FBA Fees", 1, 10, 4.99f};
    const MinMaxConfig maxRule{"NEW - Buy Box", 0, 5, 99};
    const FBAFee estimate{0, 1.5f, 1.8f, 3.22f, 0.15f};
    for (auto _ : state) {
        // The reply is already read, but the one-element list is made anew in each iteration and
        // its cost is part of the time.
        const QList<PriceValues> records = ProcessOffers::ProcessPrices(QList<ItemOffersResponse>{reply});
        OVProductDetails product;
        product.weight = QStringLiteral("1.40");
        // Unlike the full benchmark, no backup rule is passed, and no profit is worked out between
        // the fees and the second pass. The two figures therefore differ by slightly more than the
        // parsing.
        product.price = ProcessOffers::CalculatePrice_mode_backup(&records.first(), rule, nullptr);
        product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&records.first(), minRule);
        product.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(&records.first(), maxRule);
        ProcessOffers::processFee_fees_isFBA(product, estimate, true);
        ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
        benchmark::DoNotOptimize(product.maxprice);
    }
}
BENCHMARK(BM_PricingStepsWithoutParsing)->Unit(benchmark::kMicrosecond);

}  // namespace

// A main of its own is needed because the folders and settings must be in place before any
// benchmark runs. The roots are set before Settings is first used here, so the run works inside
// the temporary folder, which QTemporaryDir removes when main returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    Paths::setRoots({root.path() + "/share", root.path() + "/config", root.path() + "/cache", root.path() + "/Documents"});
    Settings& settings = Settings::shared();
    settings.setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    settings.setValue(QStringLiteral("FirstPound"), QStringLiteral("2.66"));
    settings.setValue(QStringLiteral("AdditionalPound"), QStringLiteral("0.51"));
    settings.setValue(QStringLiteral("shipping_cost_per_pound"), QStringLiteral("0.50"));
    settings.setValue(QStringLiteral("mf_other_cost"), QStringLiteral("0.25"));
    // Initialize takes the flags it knows out of argc and argv. Whatever remains is reported as
    // unrecognized and ends the run with exit code 1, so a mistyped flag does not start a run with
    // the wrong options.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
