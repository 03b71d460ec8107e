// The active workflows tab's "Details": the plan-items window for the row,
// titled with the row's name and loaded from the row's plan.
#include "ListingManagerTestSupport.h"
#include "listingmanager/ListingActiveWorkflow.h"
#include "sta/frmSTADetails.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>

using namespace lmtest;

namespace {

// Runs the tab's Details action against a sandbox holding one inbound plan. The checks on the
// window happen in a callback given to `modal` before the action starts; it copies what it sees
// into locals, which are compared once the action has returned.
class ActiveWorkflowDetailsTest : public ListingManagerTest {
protected:
    ListingActiveWorkflow tab;
};

}  // namespace

TEST_F(ActiveWorkflowDetailsTest, DetailsOpensThePlanItemsOfTheRow) {
    // Three SKUs with quantities 1, 2 and 3: the window must show 3 rows, one for each item, not
    // the 6 units they add up to.
    QJsonArray items;
    for (int n = 1; n <= 3; ++n) {
        items.append(QJsonObject{{"msku", QStringLiteral("SKU-%1").arg(n)},
                                 {"asin", "B0SBX00002"},
                                 {"fnsku", QStringLiteral("X00SBX000%1").arg(n)},
                                 {"labelOwner", "SELLER"},
                                 {"quantity", n}});
    }
    const QString planId = sb.addInboundPlan(QJsonObject{{"name", "Spring restock"},
                                                         {"status", "ACTIVE"},
                                                         {"marketplaceIds", QJsonArray{kUS}},
                                                         {"createdAt", clock->now().toString(Qt::ISODate)},
                                                         {"sourceAddress", QJsonObject{{"name", "Pat Seller"},
                                                                                       {"addressLine1", "1 Main St"},
                                                                                       {"city", "Springfield"},
                                                                                       {"postalCode", "62701"},
                                                                                       {"countryCode", "US"}}},
                                                         {"items", items}});
    tab.InitMe();
    // Waiting for exactly one row also makes the `front()` below valid.
    ASSERT_TRUE(waitUntil([&] { return tab.downloadsFinished() >= 1 && !tab.isLoading() && tab.data().size() == 1; }));
    const FeedManagerRowPtr row = tab.data().front();

    QString title;
    QString shownPlan;
    // No table has -1 rows, so the last checks fail if the callback never ran or left early: an
    // ASSERT inside it returns from the lambda only, not from the test.
    int rows = -1;
    modal.then([&](QDialog& d) {
        auto* details = qobject_cast<frmSTADetails*>(&d);
        ASSERT_TRUE(details);
        title = details->windowTitle();
        shownPlan = details->inboundPlanId();
        // The load delay passes on the test's clock, moved by the window's own constant, so a
        // changed delay needs no edit here.
        clock->advance(std::chrono::milliseconds(frmSTADetails::kLoadDelayMs));
        ASSERT_TRUE(waitUntil([&] { return details->data().size() == 3 && !details->isBusy(); }));
        rows = details->findChild<QTableWidget*>(QStringLiteral("tbTable"))->rowCount();
        // Closed last, since the row count is read from the window's own table.
        details->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    tab.performAction_feed("Details", row->copyWithZone());
    EXPECT_EQ(title, row->feedname);
    EXPECT_EQ(shownPlan, planId);
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("not available")));
}
