// Every reply of the inbound-plan operations that its published model says
// cannot be read, made by code from the model and the sandbox's own valid
// reply: each part the model requires taken out, nulled and given another
// type, one at a time. Each is the unreadable-reply failure of the client,
// never a step that went through. One case per operation.
#include "InboundTestSupport.h"
#include "inbound/UnsettledConfirmations.h"
#include "support/ReplyMutations.h"

#include <gtest/gtest.h>

using namespace inboundtest;

namespace {

// One operation: its path under kApi + "/" (a plan's id where "{plan}" stands),
// and the call on a plan with its packing options generated, answering the
// error text the caller shows.
struct InboundCall {
    const char* operationId;
    const char* path;
    std::function<QString(FulfillmentInbound2024&, const QString& plan, const QString& packingOption)> call;
};

void PrintTo(const InboundCall& c, std::ostream* os) { *os << c.operationId; }

class InboundReplyTable : public InboundTest, public ::testing::WithParamInterface<InboundCall> {};

TEST_P(InboundReplyTable, EveryRequiredPartMissingNullOrOfAnotherTypeIsUnreadable) {
    const InboundCall& c = GetParam();
    const QString plan = planWithPackingOptions();
    ASSERT_FALSE(plan.isEmpty());
    FulfillmentInbound2024 api = client();
    const ListPackingOptionsResponse options = api.listPackingOptions_nextToken(plan, QString());
    ASSERT_FALSE(options.packingOptions.isEmpty());
    const QString option = options.packingOptions.first().packingOptionId.value_or(QString());
    const QString path = kApi + QLatin1Char('/') + QString::fromLatin1(c.path).replace(QStringLiteral("{plan}"), plan);
    EXPECT_GT(expectEveryMutationUnreadable(sb, QLatin1String(c.operationId), path,
                                            [&] { return c.call(api, plan, option); },
                                            SPAPIClient::unreadableReplyText()),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Inbound, InboundReplyTable,
    ::testing::Values(
        InboundCall{"createInboundPlan", "inboundPlans",
                    [](FulfillmentInbound2024& api, const QString&, const QString&) {
                        return api.createInboundPlan(planRequest({itemInput(kBook, 1)})).errorText();
                    }},
        InboundCall{"listInboundPlans", "inboundPlans",
                    [](FulfillmentInbound2024& api, const QString&, const QString&) {
                        return api.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), QString()).errorText();
                    }},
        InboundCall{"listInboundPlanItems", "inboundPlans/{plan}/items",
                    [](FulfillmentInbound2024& api, const QString& plan, const QString&) {
                        return api.listInboundPlanItems_nextToken(plan, QString()).errorText();
                    }},
        InboundCall{"generatePackingOptions", "inboundPlans/{plan}/packingOptions",
                    [](FulfillmentInbound2024& api, const QString& plan, const QString&) {
                        return api.generatePackingOptions(plan).errorText();
                    }},
        InboundCall{"listPackingOptions", "inboundPlans/{plan}/packingOptions",
                    [](FulfillmentInbound2024& api, const QString& plan, const QString&) {
                        return api.listPackingOptions_nextToken(plan, QString()).errorText();
                    }},
        InboundCall{"getInboundOperationStatus", "operations/",
                    [](FulfillmentInbound2024& api, const QString& plan, const QString&) {
                        // A fresh operation each time: its status read once.
                        const GeneralResponse started = api.generatePackingOptions(plan);
                        if (started.hasError()) return QStringLiteral("generatePackingOptions: ") + started.errorText();
                        return api.getInboundOperationStatus(started.operationId.value_or(QString())).errorText();
                    }},
        InboundCall{"confirmPackingOption", "inboundPlans/{plan}/packingOptions/",
                    [](FulfillmentInbound2024& api, const QString& plan, const QString& option) {
                        // Each reply is read as by a program that sent no confirmation before:
                        // the one the last unreadable reply left of unknown outcome would
                        // otherwise be settled by reading the plan, and not sent.
                        UnsettledConfirmations::clear(
                            UnsettledConfirmations::key(QStringLiteral("confirmPackingOption"), plan));
                        return api.confirmPackingOption_packingOptionId(plan, option).errorText();
                    }}),
    [](const auto& info) { return std::string(info.param.operationId); });

}  // namespace
