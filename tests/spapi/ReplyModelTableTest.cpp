// Every reply the marketplace may send in place of a valid one, made by code
// from the published models: each required part of the sandbox's own valid
// reply taken out, nulled and given another type, one at a time, sent as a
// 200 over real HTTP through the request pipeline. Each reads as the
// unreadable-reply failure, never as an answer; one case per operation, so
// the operations run in parallel.
#include "SPAPITestSupport.h"
#include "platform/Log.h"
#include "support/ReplyMutations.h"

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

// Nothing of the body is kept: the pipeline's own reading decides.
struct Reply : SPAPIResponse, JsonModel<Reply> {
    static auto fields() { return std::tuple{opt("error", &Reply::error)}; }
};

// One operation sent as the program's clients send it: through the pipeline,
// paced and read by the marketplace's operation `operationId`.
class OperationClient : public SPAPIClient {
public:
    std::optional<Reply> call(const QString& operationId, const QByteArray& method, const QString& path,
                              const std::optional<QByteArray>& body, const QList<int>& successes) {
        return runWithRetry<Reply>(operationId, [&] {
            SPAPIOperation op;
            op.logName = op.usageName = op.rateOperation = operationId;
            op.method = method;
            op.path = path;
            op.body = body;
            op.successStatuses = successes;
            op.unreadable = SPAPIOperation::Unreadable::NoResult;
            return runAttempt<Reply>(op, [](const QByteArray&) { return std::optional<Reply>(Reply{}); });
        });
    }
};

struct Operation {
    const char* operationId;
    const char* method;
    const char* path;  // %1: the marketplace, %2: the seller
    const char* body = nullptr;
    QList<int> successes{200};
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.operationId; }

const Operation kOperations[] = {
    {"searchCatalogItems", "GET", "catalog/2022-04-01/items?marketplaceIds=%1&keywords=blocks"},
    {"getCatalogItem", "GET",
     "catalog/2022-04-01/items/B0SBX00002?marketplaceIds=%1&includedData=summaries,attributes,identifiers,images,"
     "productTypes,salesRanks,dimensions"},
    {"getItemOffers", "GET", "products/pricing/v0/items/B0SBX00002/offers?MarketplaceId=%1&ItemCondition=New"},
    {"getListingsRestrictions", "GET", "listings/2021-08-01/restrictions?asin=B0SBX00002&sellerId=%2&marketplaceIds=%1"},
    {"getInventorySummaries", "GET",
     "fba/inventory/v1/summaries?details=true&granularityType=Marketplace&granularityId=%1&marketplaceIds=%1"},
    {"searchListingsItems", "GET", "listings/2021-08-01/items/%2?marketplaceIds=%1&includedData=summaries,offers"},
    {"getFeeds", "GET", "feeds/2021-06-30/feeds?feedTypes=JSON_LISTINGS_FEED&marketplaceIds=%1"},
    {"createFeedDocument", "POST", "feeds/2021-06-30/documents", R"({"contentType":"application/json; charset=UTF-8"})",
     {200, 201}},
};

class ReplyModelTable : public ::testing::TestWithParam<Operation> {
protected:
    // The marketplace's pacing passes on a test clock, not in real time.
    void SetUp() override { fx.useTestClock(); }
    SandboxFixture fx;
};

TEST_P(ReplyModelTable, EveryRequiredPartMissingNullOrOfAnotherTypeReadsAsUnreadable) {
    const Operation& o = GetParam();
    const QString operationId = QLatin1String(o.operationId);
    ASSERT_TRUE(ReplyModels::shared().reply(operationId, o.successes.first())) << "no model for " << o.operationId;
    OperationClient client;
    client.credential = connectedCredential(fx.sandbox);
    const QString path = QString::fromLatin1(o.path).arg(kUS, fx.sandbox.sellerId());
    const std::optional<QByteArray> body = o.body ? std::optional<QByteArray>(o.body) : std::nullopt;
    const QString prefix = QLatin1Char('/') + path.section(QLatin1Char('?'), 0, 0);

    const qsizetype sent = expectEveryMutationUnreadable(
        fx.sandbox, operationId, prefix,
        [&] {
            const std::optional<Reply> got = client.call(operationId, o.method, path, body, o.successes);
            return got ? got->errorText() : QStringLiteral("no result");
        },
        SPAPIClient::unreadableReplyText());
    EXPECT_GT(sent, 0);
}

INSTANTIATE_TEST_SUITE_P(Marketplace, ReplyModelTable, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.operationId); });

}  // namespace
