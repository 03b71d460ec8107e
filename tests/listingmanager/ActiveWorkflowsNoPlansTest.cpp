// The active workflows tab for a seller without plans, whose plan list the
// marketplace answers without the list itself: an empty tab, no error.
#include "ListingManagerTestSupport.h"
#include "listingmanager/ListingActiveWorkflow.h"

using namespace lmtest;

TEST_F(ListingManagerTest, AnActivePlanListAnsweredWithoutTheListShowsNoWorkflowsAndNoError) {
    sb.answerNext(1, 200, "{}", QStringLiteral("/inbound/fba/2024-03-20/inboundPlans"));
    ListingActiveWorkflow tab;
    tab.InitMe();
    ASSERT_TRUE(waitUntil([&] { return tab.downloadsFinished() >= 1; }));
    EXPECT_FALSE(tab.isLoading());
    EXPECT_TRUE(tab.data().isEmpty());
    EXPECT_EQ(sb.requestCount(QStringLiteral("/inbound/fba/2024-03-20/inboundPlans")), 1);
    EXPECT_EQ(alerts.count(), 0u) << alerts.last().message.toStdString();
}
