// The active workflows tab over the sandbox's inbound plans: every page,
// the counts plan by plan, the links to local batches, closing mid-download,
// and cancelling a plan.
#include "ListingManagerTestSupport.h"
#include "listingmanager/ActiveWorkFlowCell.h"
#include "listingmanager/ListingActiveWorkflow.h"
#include "listingmanager/ListingManager.h"
#include "sta/STAUtilities.h"
#include "sta/frmSTADetails.h"
#include "support/InsideWaits.h"
#include "support/LaterPageFaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>

using namespace lmtest;
using namespace std::chrono_literals;

namespace {

QJsonObject plan(const QString& name, const QDateTime& created, const QJsonArray& items = {},
                 const QString& status = QStringLiteral("ACTIVE")) {
    return QJsonObject{
        {"name", name},
        {"status", status},
        {"marketplaceIds", QJsonArray{kUS}},
        {"createdAt", created.toUTC().toString(Qt::ISODate)},
        {"lastUpdatedAt", created.addSecs(60).toUTC().toString(Qt::ISODate)},
        {"sourceAddress", QJsonObject{{"name", "Pat Seller"},
                                      {"addressLine1", "1 Main St"},
                                      {"city", "Springfield"},
                                      {"stateOrProvinceCode", "IL"},
                                      {"postalCode", "62701"},
                                      {"countryCode", "US"},
                                      {"phoneNumber", "5550100"}}},
        {"items", items}};
}

QJsonObject item(const char* sku, int quantity) {
    return QJsonObject{{"msku", sku}, {"asin", "B0SBX00002"}, {"fnsku", "X00SBX0001"}, {"labelOwner", "SELLER"},
                       {"quantity", quantity}};
}

class ActiveWorkflowsTest : public ListingManagerTest {
protected:
    FeedManagerRowPtr byName(const QString& name) const {
        for (const FeedManagerRowPtr& r : tab.data()) {
            if (r->feedname == name) return r;
        }
        return nullptr;
    }
    bool loaded(int rows, int downloads = 1) {
        return waitUntil([&] { return tab.downloadsFinished() >= downloads; }) && !tab.isLoading() &&
               tab.data().size() == rows && tab.cmdRefresh->isEnabled();
    }
    ActiveWorkFlowCell* cellOfRow(int row) const {
        for (int c = 0; c < tab.tbTable->columnCount(); ++c) {
            if (auto* cell = qobject_cast<ActiveWorkFlowCell*>(tab.tbTable->cellWidget(row, c))) return cell;
        }
        return nullptr;
    }
    QStringList shownNames() const {
        QStringList names;
        for (const FeedManagerRowPtr& r : tab.filteredData()) names << r->feedname;
        return names;
    }
    ListingActiveWorkflow tab;
};

}  // namespace

TEST_F(ActiveWorkflowsTest, EveryPageIsListedNewestFirstAndCountedPlanByPlan) {
    sb.setInboundPageSize(25);
    const QDateTime base = clock->now().addDays(-1);
    QString counted;
    QString linked;
    for (int i = 0; i < 75; ++i) {
        QJsonArray items;
        if (i == 10) items = {item("A", 10), item("B", 5), item("C", 1)};
        const QString id = sb.addInboundPlan(plan(i == 74 ? QString() : QStringLiteral("Plan %1").arg(i),
                                                  base.addSecs(i * 60), items));
        if (i == 10) counted = id;
        if (i == 20) linked = id;
    }
    sb.addInboundPlan(plan("Shipped", base, {}, "SHIPPED"));
    addBatch("B20", "Local", 4)->setInboundplanid(linked);
    addFeed({.id = "F20", .staid = "B20"});
    save();

    tab.InitMe();
    tab.InitMe();  // once
    ASSERT_TRUE(loaded(75));
    ASSERT_EQ(tab.filteredData().size(), 75);
    EXPECT_EQ(tab.filteredData().first()->feedname,
              QStringLiteral("STA (%1)").arg(QLocale::c().toString(base.addSecs(74 * 60).toLocalTime(), "MM/dd/yyyy HH:mm")));
    EXPECT_EQ(tab.filteredData().last()->feedname, "Plan 0");
    EXPECT_FALSE(byName("Shipped"));

    const FeedManagerRowPtr ten = byName("Plan 10");
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->inboundPlanId, counted);
    EXPECT_EQ(ten->skucount, 3);
    EXPECT_EQ(ten->items, 16);
    const int shown = static_cast<int>(tab.filteredData().indexOf(ten));
    EXPECT_EQ(tab.cellText(shown, "items"), "16");
    EXPECT_EQ(tab.cellText(shown, "skus"), "3");
    EXPECT_EQ(byName("Plan 11")->skucount, 0);
    // The counts were fetched one plan at a time, 0.6 s after every page.
    int pauses = 0;
    for (auto d : clock->sleeps()) pauses += d == std::chrono::milliseconds(600) ? 1 : 0;
    EXPECT_GE(pauses, 75);

    const FeedManagerRowPtr local = byName("Plan 20");
    EXPECT_EQ(local->STAID, "B20");
    EXPECT_EQ(local->batchid, "F20");
    auto* cell = qobject_cast<ActiveWorkFlowCell*>(
        tab.tbTable->cellWidget(static_cast<int>(tab.filteredData().indexOf(local)), 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cmdOK->text(), "Resume in Orvanta");
    EXPECT_EQ(cell->OKMode(), "ContinueInOV");
    auto* other = qobject_cast<ActiveWorkFlowCell*>(tab.tbTable->cellWidget(shown, 0));
    EXPECT_EQ(other->cmdOK->text(), "Continue Workflow");
    other->cmdOK->click();
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_TRUE(browser.opened().first().toString().endsWith("fba/sendtoamazon?wf=" + counted));

    // Search: name contains the text, any case; cleared, all again.
    tab.filterTableData(" plan 1");
    EXPECT_EQ(tab.filteredData().size(), 11);  // Plan 1, Plan 10..19
    tab.filterTableData("");
    EXPECT_EQ(tab.filteredData().size(), 75);
}

TEST_F(ActiveWorkflowsTest, APlanAddedOrASearchTypedKeepsTheCellsAlreadyMade) {
    const QDateTime base = clock->now().addDays(-2);
    const auto row = [&](const char* name, int minutes) {
        auto r = std::make_shared<FeedManagerRow>();
        r->feedname = QString::fromLatin1(name);
        r->inboundPlanId = QStringLiteral("wf-") + r->feedname;
        r->uploaddate = base.addSecs(60LL * minutes);
        r->items = -1;
        r->skucount = -1;
        return r;
    };
    const auto shownNames = [&] {
        QStringList names;
        for (int i = 0; i < tab.tbTable->rowCount(); ++i) names << tab.cellText(i, "name");
        return names;
    };
    const auto cells = [&] {
        QList<QPointer<ActiveWorkFlowCell>> made;
        for (int i = 0; i < tab.tbTable->rowCount(); ++i) {
            made << qobject_cast<ActiveWorkFlowCell*>(tab.tbTable->cellWidget(i, 0));
        }
        return made;
    };
    tab.addRowToUI(row("Spring", 30));
    tab.addRowToUI(row("Summer", 10));
    tab.addRowToUI(row("Autumn", 20));
    tab.addRowToUI(row("Winter", 20));  // the same moment: after the row that came first
    EXPECT_EQ(shownNames(), (QStringList{"Spring", "Autumn", "Winter", "Summer"}));
    tab.tbTable->selectRow(1);

    // One more plan: its row is made where the order puts it; the others keep their cells.
    const QList<QPointer<ActiveWorkFlowCell>> before = cells();
    tab.addRowToUI(row("Early", 25));
    QCoreApplication::processEvents();  // deletions that were asked for happen here
    EXPECT_EQ(shownNames(), (QStringList{"Spring", "Early", "Autumn", "Winter", "Summer"}));
    const QList<QPointer<ActiveWorkFlowCell>> after = cells();
    ASSERT_EQ(after.size(), 5);
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(before[i]);
        EXPECT_EQ(before[i]->feed, tab.filteredData().at(i < 1 ? i : i + 1));
        EXPECT_EQ(after[i < 1 ? i : i + 1], before[i]);
    }
    EXPECT_EQ(after[1]->feed->feedname, "Early");
    EXPECT_EQ(tab.tbTable->currentRow(), 1);  // the selected index is kept, as after every reload

    // A search keystroke gives the shown rows to the cells there are.
    tab.txtSearch->setText("  AUT");
    tab.applySearch(tab.txtSearch->text());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(), QStringList{"Autumn"});
    ASSERT_TRUE(after[0]);
    EXPECT_EQ(tab.tbTable->cellWidget(0, 0), after[0].data());
    EXPECT_EQ(after[0]->feed->feedname, "Autumn");
    // Added rows meet the search applied; a search typed since applies to all.
    tab.addRowToUI(row("Late autumn", 40));
    tab.addRowToUI(row("Late spring", 50));
    EXPECT_EQ(shownNames(), (QStringList{"Late autumn", "Autumn"}));
    tab.txtSearch->setText("late");
    tab.addRowToUI(row("Late summer", 5));
    EXPECT_EQ(shownNames(), (QStringList{"Late spring", "Late autumn", "Late summer"}));
    tab.applySearch("");
    EXPECT_EQ(tab.filteredData().size(), 8);
    EXPECT_EQ(tab.tbTable->rowCount(), 8);
}

// A plan whose later page of items fails is not counted from the pages
// before it: its counts stay blank, the failure is shown once, and the other
// plans are counted whole.
TEST_F(ActiveWorkflowsTest, APlanWhoseLaterItemPageFailsShowsNoCountsAndTheFailure) {
    sb.setInboundPageSize(2);
    const QDateTime base = clock->now().addDays(-1);
    const QString broken =
        sb.addInboundPlan(plan("Broken", base.addSecs(60), {item("A", 10), item("B", 5), item("C", 1)}));
    sb.addInboundPlan(plan("Whole", base, {item("D", 2), item("E", 3), item("F", 4)}));
    const QString itemsPath = "/inbound/fba/2024-03-20/inboundPlans/" + broken + "/items";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString error;
    };
    const Case cases[] = {
        {"a second page the server fails",
         [&] {
             sb.delayNext(1, 0, itemsPath);
             sb.failNext(2, 500, itemsPath);
         },
         "We encountered an internal error. Please try again."},
        {"a second page whose item lacks its quantity",
         [&] {
             sb.delayNext(1, 0, itemsPath);
             sb.answerNext(1, 200,
                           R"({"items":[{"msku":"C","asin":"B0SBX00002","fnsku":"X00SBX0001","labelOwner":"SELLER"}]})",
                           itemsPath);
         },
         "ERROR: The marketplace sent a reply that could not be read"},
    };
    int downloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const size_t shown = alerts.count();
        if (downloads == 0) {
            tab.InitMe();
        } else {
            tab.LoadData();
        }
        ++downloads;
        ASSERT_TRUE(loaded(2, downloads));
        EXPECT_EQ(sb.pendingFaults(), 0);
        const FeedManagerRowPtr brokenRow = byName("Broken");
        ASSERT_TRUE(brokenRow);
        EXPECT_EQ(brokenRow->skucount, -1);
        EXPECT_EQ(brokenRow->items, -1);
        const int at = static_cast<int>(tab.filteredData().indexOf(brokenRow));
        EXPECT_EQ(tab.cellText(at, "items"), "");
        EXPECT_EQ(tab.cellText(at, "skus"), "");
        const FeedManagerRowPtr whole = byName("Whole");
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->skucount, 3);
        EXPECT_EQ(whole->items, 9);
        ASSERT_TRUE(waitUntil([&] { return alerts.count() > shown; }));
        InsideWaits::letEventsRun();
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_EQ(alerts.last().message, c.error);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
    }
}

// A later page that fails is no end of a list: a failed page of plans lists
// no plan of the pages before it and counts none; a failed page of a plan's
// items leaves that plan's counts blank. Either failure is shown once.
const QString kPlansListPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans");

class ActiveWorkflowsLaterPage : public ActiveWorkflowsTest, public ::testing::WithParamInterface<LaterPageFault> {
protected:
    // Loads the tab, its download armed by `arm`; waits until it ended and
    // its one message was shown.
    // `arm` has the ids of the plans "Plan 0" to "Plan 2".
    void loadFailing(int rows, const std::function<void(const QStringList& ids)>& arm) {
        const QDateTime base = clock->now().addDays(-1);
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            ids << sb.addInboundPlan(
                plan(QStringLiteral("Plan %1").arg(i), base.addSecs(i * 60), {item("A", 1), item("B", 2)}));
        }
        arm(ids);
        tab.InitMe();
        const bool ended = loaded(rows);
        sb.clearFaults();
        ASSERT_TRUE(ended) << tab.data().size() << " rows";
        ASSERT_TRUE(waitUntil([&] { return alerts.count() > 0; }));
        InsideWaits::letEventsRun();
        EXPECT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
    }
    int itemPageReads() const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kPlansListPath)) n += r.path.endsWith(QLatin1String("/items"));
        return n;
    }
};
using ActiveWorkflowsLaterPlansPage = ActiveWorkflowsLaterPage;

TEST_P(ActiveWorkflowsLaterPlansPage, AFailedPageOfPlansListsAndCountsNoPlan) {
    sb.setInboundPageSize(2);
    loadFailing(0, [&](const QStringList&) {
        sb.delayNext(1, 0, kPlansListPath);  // the first page passes
        GetParam().arm(sb, kPlansListPath, R"({"pagination":{}})");
    });
    EXPECT_EQ(tab.tbTable->rowCount(), 0);
    EXPECT_EQ(itemPageReads(), 0);
}

// The plans' list is optional in the marketplace's model: a page without it
// is an empty page, the end of the list when it names no next page (as a
// first page without it is an account without plans), not a failed page.
INSTANTIATE_TEST_SUITE_P(Faults, ActiveWorkflowsLaterPlansPage,
                         ::testing::ValuesIn(laterPageFaultsExcept("SuccessWithoutItsList")), laterPageFaultName);

TEST_F(ActiveWorkflowsTest, ALaterPageOfPlansWithoutTheListEndsTheList) {
    sb.setInboundPageSize(2);
    const QDateTime base = clock->now().addDays(-1);
    for (int i = 0; i < 3; ++i) sb.addInboundPlan(plan(QStringLiteral("Plan %1").arg(i), base.addSecs(i * 60)));
    sb.delayNext(1, 0, kPlansListPath);
    sb.answerNext(1, 200, R"({"pagination":{}})", kPlansListPath);
    tab.InitMe();
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(alerts.count(), 0u) << alerts.last().message.toStdString();
}

TEST_P(ActiveWorkflowsLaterPage, AFailedPageOfAPlansItemsLeavesItsCountsBlank) {
    sb.setInboundPageSize(1);
    loadFailing(3, [&](const QStringList& ids) {
        const QString items = kPlansListPath + QLatin1Char('/') + ids[1] + QStringLiteral("/items");
        sb.delayNext(1, 0, items);  // the first page of its items passes
        GetParam().arm(sb, items, R"({"pagination":{}})");
    });
    const FeedManagerRowPtr failed = byName("Plan 1");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->skucount, -1);
    EXPECT_EQ(failed->items, -1);
    EXPECT_EQ(tab.cellText(static_cast<int>(tab.filteredData().indexOf(failed)), "items"), "");
    for (const char* whole : {"Plan 0", "Plan 2"}) {
        SCOPED_TRACE(whole);
        ASSERT_TRUE(byName(whole));
        EXPECT_EQ(byName(whole)->skucount, 2);
        EXPECT_EQ(byName(whole)->items, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ActiveWorkflowsLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(ActiveWorkflowsTest, AnAccountWithoutActivePlansEndsTheLoadingAtOnce) {
    sb.addInboundPlan(plan("Shipped", clock->now(), {}, "SHIPPED"));
    tab.InitMe();
    ASSERT_TRUE(loaded(0));
    EXPECT_TRUE(tab.progressIndicator->isHidden());
    // The refresh asks first.
    alerts.answer(1001);
    tab.cmdRefreshClicked();
    EXPECT_EQ(alerts.last().message,
              "Download active workflows from your account?\nThe download speed may be slow depending on the amount "
              "of data.");
    EXPECT_EQ(sb.requestCount("/inbound/fba/2024-03-20/inboundPlans"), 1);
}

TEST_F(ActiveWorkflowsTest, ClosingMidDownloadShowsNothingMore) {
    for (int i = 0; i < 5; ++i) sb.addInboundPlan(plan(QStringLiteral("Plan %1").arg(i), clock->now().addSecs(-i)));
    sb.delayNext(1, 300, "/inbound/fba/2024-03-20/inboundPlans");
    tab.InitMe();
    ASSERT_TRUE(waitUntil([&] { return tab.isLoading(); }));
    tab.closeMe();
    // The page in flight comes back and the download ends on its own.
    ASSERT_TRUE(waitUntil([&] {
        return sb.requestCount("/inbound/fba/2024-03-20/inboundPlans") > 0 && Dispatch::activeBackgroundJobs() == 0;
    }));
    InsideWaits::letEventsRun();
    EXPECT_TRUE(tab.data().isEmpty());
    EXPECT_EQ(tab.tbTable->rowCount(), 0);
    EXPECT_TRUE(tab.isLoading());  // the loading state is not touched again either
}

TEST_F(ActiveWorkflowsTest, CancelAsksWaitsAndRemovesTheLocalBatch) {
    const QString keep = sb.addInboundPlan(plan("Keep", clock->now().addSecs(-60)));
    const QString gone = sb.addInboundPlan(plan("Gone", clock->now()));
    addBatch("B1", "Local", 1)->setInboundplanid(gone);
    addFeed({.id = "F1", .staid = "B1"});
    save();
    tab.InitMe();
    ASSERT_TRUE(loaded(2));

    // Declined: nothing.
    alerts.answer(1001);
    tab.performAction_feed("Delete", byName("Gone")->copyWithZone());
    EXPECT_TRUE(alerts.last().message.startsWith("This will cancel the workflow Gone on Amazon Seller Central."));
    EXPECT_EQ(tab.data().size(), 2);

    // The marketplace refuses: the row and the batch stay.
    sb.failNext(20, 400, "/inbound/fba/2024-03-20/inboundPlans/" + keep + "/cancellation");
    alerts.answer(1000);
    tab.performAction_feed("Delete", byName("Keep")->copyWithZone());
    sb.clearFaults();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(tab.data().size(), 2);

    // Accepted: the row goes, the batch is deleted and the feed unlinked.
    alerts.answer(1000);
    tab.performAction_feed("Delete", byName("Gone")->copyWithZone());
    ASSERT_EQ(tab.data().size(), 1);
    EXPECT_EQ(tab.data().first()->feedname, "Keep");
    ctx()->reset();
    EXPECT_FALSE(STAUtilities::getBatch("B1"));
    EXPECT_EQ(FeedUtils::getFeed("F1")->staid(), "");
}

TEST_F(ActiveWorkflowsTest, TheWindowInitialisesTheTabWhenItIsChosen) {
    ListingManager manager;
    EXPECT_FALSE(manager.ctrActiveWorkflow()->hasInit());
    manager.tabView->setCurrentIndex(1);
    manager.tabView->setCurrentIndex(0);
    manager.tabView->setCurrentIndex(1);
    EXPECT_EQ(manager.workflowTabSelections(), 2);
    EXPECT_TRUE(manager.ctrActiveWorkflow()->hasInit());
    ASSERT_TRUE(waitUntil([&] { return manager.ctrActiveWorkflow()->downloadsFinished() == 1; }));
    // "ContinueInOV" from a plan row closes the window with that row.
    auto row = std::make_shared<FeedManagerRow>();
    row->STAID = "B1";
    manager.ctrActiveWorkflow()->performAction_feed("ContinueInOV", row);
    EXPECT_EQ(manager.selectedAction(), "ContinueInOV");
    EXPECT_TRUE(manager.ctrActiveWorkflow()->isClosed());
}

TEST_F(ActiveWorkflowsTest, ARowsItemsOrCancelKeepsItsRowWhenASearchTypedJustBeforeComesDueInItsDialog) {
    sb.addInboundPlan(plan("Keep", clock->now()));
    const QString gone = sb.addInboundPlan(plan("Gone", clock->now().addSecs(-60), QJsonArray{item("SKU-G", 2)}));
    addBatch("B1", "Local", 1)->setInboundplanid(gone);
    save();
    tab.resize(1000, 600);
    tab.show();
    tab.InitMe();
    ASSERT_TRUE(loaded(2));

    QString detailsOf;
    struct Case {
        const char* what;
        QPushButton* ActiveWorkFlowCell::*button;
        std::function<void()> answer;  // the seller's answer in the dialog the row opens
        QStringList left;              // the plans listed after the action
    };
    const std::vector<Case> cases = {
        {"Items", &ActiveWorkFlowCell::cmdViewDetail,
         [&] {
             modal.then([&](QDialog& dialog) {
                 if (auto* details = qobject_cast<frmSTADetails*>(&dialog)) detailsOf = details->inboundPlanId();
             });
         },
         {"Keep", "Gone"}},
        {"Cancel Workflow, yes", &ActiveWorkFlowCell::cmdDelete, [&] { alerts.answer(1000); }, {"Keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tab.txtSearch->clear();
        clock->advance(300ms);
        ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList{"Keep", "Gone"}; }));
        ActiveWorkFlowCell* cell = cellOfRow(1);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->feed->feedname, "Gone");

        // A search typed just before the row's action comes due while its
        // dialog is open; the search would leave out the row the action runs from.
        tab.txtSearch->setText(QStringLiteral("keep"));
        InsideWaits inside;
        QStringList shownInside;
        lookInsideFirstDialog(inside, [&] { return shownNames(); }, shownInside);
        c.answer();
        (cell->*c.button)->click();
        EXPECT_EQ(shownInside, (QStringList{"Keep", "Gone"}));
        QStringList left;
        for (const FeedManagerRowPtr& r : tab.data()) left << r->feedname;
        EXPECT_EQ(left, c.left);
        // The search is applied once the action has returned.
        ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList{"Keep"}; }));
        EXPECT_EQ(tab.tbTable->rowCount(), 1);
    }
    // The items shown were the row's own; the cancel deleted its batch.
    EXPECT_EQ(detailsOf, gone);
    ctx()->reset();
    EXPECT_FALSE(STAUtilities::getBatch("B1"));
}
