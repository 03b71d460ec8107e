// The listing sessions tab's actions: what each key does, the dialogs it
// opens and the keys it hands to the window.
#include "ListingManagerTestSupport.h"
#include "listingmanager/FeedRefresher.h"
#include "listingmanager/ListingManager.h"
#include "listingmanager/ListingSession.h"
#include "importexport/frmExport.h"
#include "listingmanager/frmRelistOptions.h"
#include "sta/STAUtilities.h"
#include "sta/frmChangeSTAName.h"

#include <QLineEdit>
#include <QPushButton>

using namespace lmtest;

namespace {

// Stands in for the window that owns the tab. It records what it is handed and acts on nothing, so
// a test can tell a key the tab passes on from one it deals with itself. Both lists grow in the
// same call, so an index in one matches the same index in the other.
class HandedOn : public FeedDelegate {
public:
    void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) override {
        keys << action;
        rows.push_back(feed);
    }
    QStringList keys;
    std::vector<FeedManagerRowPtr> rows;
};

// The tab is built on request instead of in a SetUp step, because the tests must first add and
// save the feeds that it loads.
class ListingActionsTest : public ListingManagerTest {
protected:
    // Call this after save(). The delegate is set before loading, so the tab is wired to the
    // recorder by the time a key is tried. A second call replaces the session, which makes
    // references and rows taken from the first one stale.
    ListingSession& open() {
        tab = std::make_unique<ListingSession>();
        tab->delegate = &window;
        tab->LoadData();
        return *tab;
    }
    // Returns the tab's own shared pointer, so comparing it with a recorded row checks that both
    // are the same object, not merely equal in content. An unknown id gives a null row.
    FeedManagerRowPtr row(const QString& id) const {
        for (const FeedManagerRowPtr& r : tab->data()) {
            if (r->batchid == id) return r;
        }
        return nullptr;
    }
    // ASSERT_TRUE returns from the function it stands in, so this must return void, and a missing
    // button ends only this helper, not the calling test. click() does nothing on a disabled
    // button.
    static void press(QDialog& dialog, const char* button) {
        QPushButton* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        b->click();
    }

    // Declared before the tab so that it is destroyed after it, since the tab keeps a plain
    // pointer to it.
    HandedOn window;
    std::unique_ptr<ListingSession> tab;
};

}  // namespace

// F1 and F2 share batch B1 while F3 has none, so deleting F1 shows what happens to the batch, to a
// feed that also used it and to an unrelated feed.
TEST_F(ListingActionsTest, DeleteRemovesTheFeedAndItsBatchForGood) {
    addBatch("B1", "Spring", 3);
    addLine("B1", "S1", 3, "X1");
    addFeed({.id = "F1", .staid = "B1"});
    addFeed({.id = "F2", .staid = "B1", .secondsAgo = 5});
    addFeed({.id = "F3", .secondsAgo = 9});
    save();
    ListingSession& t = open();

    alerts.answer(1001);  // NO: nothing changes
    t.handleFunction_feed("Delete", row("F1"));
    EXPECT_EQ(t.data().size(), 3);
    EXPECT_EQ(alerts.last().message,
              "This function will delete related data to this batch in Orvanta only.\nIt does not change any data on "
              "your Amazon account.\n\nAre you sure want to delete the batch #F1");

    // 1000 is the accepting answer. The row must leave the full list and the filtered one alike,
    // so both go from 3 to 2.
    alerts.answer(1000);
    t.handleFunction_feed("Delete", row("F1"));
    EXPECT_EQ(t.data().size(), 2);
    EXPECT_EQ(t.filteredData().size(), 2);
    t.closeMe();

    // Still gone after the window opens again, and nothing is pending.
    EXPECT_FALSE(ctx()->hasChanges());
    // Pending changes are checked before the reset, and the lookups come after it, so they don't
    // lean on objects the tab was using.
    ctx()->reset();
    EXPECT_FALSE(FeedUtils::getFeed("F1"));
    EXPECT_FALSE(STAUtilities::getBatch("B1"));
    // F2 survives but loses its link, because the batch it named went with F1. Without that it
    // would point at a batch that no longer exists.
    EXPECT_EQ(FeedUtils::getFeed("F2")->staid(), "");
    ListingSession& again = open();
    EXPECT_EQ(again.data().size(), 2);
}

// The ready count against the SKU count picks the path: 10 of 10 goes straight on, 6 of 10 asks
// first, and 0 of 10 is refused. The key handed to the window is NewSTA, not the New that came in.
TEST_F(ListingActionsTest, NewChecksReadinessFirst) {
    addFeed({.id = "ALL", .skus = 10, .ready = 10});
    addFeed({.id = "SOME", .skus = 10, .ready = 6, .secondsAgo = 1});
    addFeed({.id = "NONE", .skus = 10, .ready = 0, .secondsAgo = 2});
    save();
    ListingSession& t = open();

    t.handleFunction_feed("New", row("ALL"));
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(window.keys, QStringList{"NewSTA"});
    EXPECT_EQ(window.rows.back(), row("ALL"));

    alerts.answer(1001);
    t.handleFunction_feed("New", row("SOME"));
    EXPECT_EQ(alerts.last().message, "Are you sure you want to proceed before all items are ready?");
    // Still the one key from ALL, since declining hands nothing on. Accepting the same question
    // below brings the count to 2.
    EXPECT_EQ(window.keys.size(), 1);
    alerts.answer(1000);
    t.handleFunction_feed("New", row("SOME"));
    EXPECT_EQ(window.keys.size(), 2);

    // No answer is scripted here because this is a refusal and not a question, and the key count
    // stays at 2.
    t.handleFunction_feed("New", row("NONE"));
    EXPECT_EQ(alerts.last().message,
              "SKUs in this feed is not ready to create shipments.\nPlease wait some minutes then try again");
    EXPECT_EQ(alerts.last().windowTitle, "Not Ready");
    EXPECT_EQ(window.keys.size(), 2);

    // Keys that need something the row lacks do nothing; unknown keys say so.
    t.handleFunction_feed("ViewShipment", row("ALL"));
    t.handleFunction_feed("ContinueInOV", row("ALL"));
    EXPECT_EQ(window.keys.size(), 2);
    // The fallback message is built from the key and the row's batch id, with the key as title,
    // and it is shown as plain information.
    t.handleFunction_feed("Bogus", row("ALL"));
    EXPECT_EQ(alerts.last().message, "Bogus = ALL");
    EXPECT_EQ(alerts.last().windowTitle, "Bogus");
    EXPECT_FALSE(alerts.last().warning);
}

// The list file is checked before the options dialog opens. After that, the button pressed in the
// dialog decides which key reaches the window.
TEST_F(ListingActionsTest, RelistChecksTheFileAndMapsTheChoice) {
    const QString list = writeListFile("sent-relist.txt", {{.sku = "A"}});
    addFeed({.id = "NOLIST"});
    addFeed({.id = "GONE", .listfile = "sent-deleted.txt", .secondsAgo = 1});
    addFeed({.id = "OK", .failed = 0, .listfile = list, .secondsAgo = 2});
    addFeed({.id = "FAILS", .failed = 1, .listfile = list, .secondsAgo = 3});
    save();
    ListingSession& t = open();

    t.handleFunction_feed("Relist", row("NOLIST"));
    EXPECT_EQ(alerts.last().message, "Listing file in this batch not found");
    t.handleFunction_feed("Relist", row("GONE"));
    EXPECT_EQ(alerts.last().message, "File not found: sent-deleted.txt");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    // Shows that both refusals, the empty file name and the missing file, came before any dialog
    // was opened.
    EXPECT_TRUE(modal.opened().empty());

    // Starts as true so that the later check for false can pass only if the script really ran and
    // found the button disabled.
    bool failedEnabled = true;
    // A script must be queued before the call that opens its dialog, because the handler doesn't
    // return until that dialog is finished.
    modal.then([&](QDialog& d) {
        failedEnabled = d.findChild<QPushButton*>("cmdFailed")->isEnabled();
        press(d, "cmdSend2NewWindow");
    });
    alerts.answer(1001);  // option 1 declined
    t.handleFunction_feed("Relist", row("OK"));
    EXPECT_FALSE(failedEnabled);
    EXPECT_EQ(alerts.last().message, "Are you sure you want to import your items into the workflow creation screen?");
    EXPECT_TRUE(window.keys.isEmpty());

    // Closing the dialog without a choice hands on no key and needs no answer to a question.
    modal.then([&](QDialog& d) { press(d, "cmdClose"); });
    t.handleFunction_feed("Relist", row("OK"));
    EXPECT_TRUE(window.keys.isEmpty());

    modal.then([&](QDialog& d) {
        failedEnabled = d.findChild<QPushButton*>("cmdFailed")->isEnabled();
        press(d, "cmdFailed");
    });
    // One failed SKU is enough to enable cmdFailed, where the feed with none had it disabled.
    t.handleFunction_feed("Relist", row("FAILS"));
    EXPECT_TRUE(failedEnabled);
    modal.then([&](QDialog& d) { press(d, "cmd2ListScreen"); });
    t.handleFunction_feed("Relist", row("OK"));
    modal.then([&](QDialog& d) { press(d, "cmdSend2NewWindow"); });
    alerts.answer(1000);
    t.handleFunction_feed("Relist", row("OK"));
    // The keys follow the order of the presses: cmdFailed, cmd2ListScreen, then cmdSend2NewWindow
    // once its question is accepted. The earlier declined and closed attempts left no entry.
    EXPECT_EQ(window.keys, (QStringList{"FailedItems", "ToListScreen", "ToNewWorkFlow"}));
    EXPECT_EQ(window.rows.front(), row("FAILS"));  // the tab's own row, not the dialog's copy
}

// The new name is sent to the marketplace before anything is stored here, so a refusal must leave
// the batch and the feed as they were. F1 is tied to a plan the sandbox holds, F2 to an id it
// doesn't know.
TEST_F(ListingActionsTest, RenameGoesToTheMarketplaceFirst) {
    // A plan the marketplace knows, linked through a batch.
    const QString plan = sb.addInboundPlan(QJsonObject{{"name", "Old plan"}, {"status", "ACTIVE"}});
    auto* batch = addBatch("B1", "Old name", 1);
    batch->setInboundplanid(plan);
    addFeed({.id = "F1", .name = "Old feed", .staid = "B1"});
    addBatch("B2", "Other", 1)->setInboundplanid("wf-unknown");
    addFeed({.id = "F2", .name = "Feed two", .staid = "B2", .secondsAgo = 1});
    save();
    ListingSession& t = open();

    // Refused: nothing changes here.
    modal.then([&](QDialog& d) {
        d.findChild<QLineEdit*>("txtName")->setText("  New name  ");
        press(d, "cmdOK");
    });
    t.handleFunction_feed("changeSTAName", row("F2"));
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    // The row shows the name of its linked batch, not the feed's own "Feed two".
    EXPECT_EQ(row("F2")->feedname, "Other");
    ctx()->reset();
    EXPECT_EQ(STAUtilities::getBatch("B2")->name(), "Other");

    // Accepted: the plan, the batch and the feed take the trimmed name.
    modal.then([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("txtName")->text(), "Old name");
        // A blank name is refused with the dialog still open, which is why the same script can
        // type again and press OK a second time.
        d.findChild<QLineEdit*>("txtName")->setText("   ");
        press(d, "cmdOK");  // refused: blank
        // Names are held to 40 characters: 45 go in, and 40 are found in the row, the batch, the
        // feed and the request body.
        d.findChild<QLineEdit*>("txtName")->setText(QString(45, 'n'));
        press(d, "cmdOK");
    });
    t.handleFunction_feed("changeSTAName", row("F1"));
    EXPECT_TRUE(alerts.anyMessageContains("Please enter batch name or click Cancel to close"));
    EXPECT_EQ(row("F1")->feedname, QString(40, 'n'));
    ctx()->reset();
    EXPECT_EQ(STAUtilities::getBatch("B1")->name(), QString(40, 'n'));
    EXPECT_EQ(FeedUtils::getFeed("F1")->feedname(), QString(40, 'n'));
    const auto renamed = sb.lastRequest("/inbound/fba/2024-03-20/inboundPlans/" + plan + "/name");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(renamed->body.contains(QByteArray(40, 'n')));

    // Cancelled: nothing.
    modal.then([&](QDialog& d) { press(d, "cmdCancel"); });
    t.handleFunction_feed("changeSTAName", row("F1"));
    EXPECT_EQ(row("F1")->feedname, QString(40, 'n'));
}

// Uses the real manager as the window instead of the recorder. OpenInSC is dealt with through the
// browser, while ContinueInOV travels through the manager and ends it.
TEST_F(ListingActionsTest, OpenInSellerCentralAndTheWindowsHandOff) {
    auto* batch = addBatch("B1", "Spring", 1);
    batch->setInboundplanid("wf0a1b2c3d-aaaa");
    addFeed({.id = "F1", .skus = 2, .ready = 2, .staid = "B1"});
    save();
    ListingManager manager;
    ListingSession* t = manager.ctrListingSession();
    // The rows are there without a LoadData call from the test, so the feed has to be saved before
    // the manager is built.
    FeedManagerRowPtr r = t->data().first();
    t->handleFunction_feed("OpenInSC", r);
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_TRUE(browser.opened().first().toString().endsWith("fba/sendtoamazon?wf=wf0a1b2c3d-aaaa"));

    // A key for the main screen closes the window with that row.
    t->handleFunction_feed("ContinueInOV", r);
    EXPECT_EQ(manager.selectedAction(), "ContinueInOV");
    EXPECT_EQ(manager.selectedFeed(), r);
    EXPECT_TRUE(t->isClosed());
    // The refresher must stop along with the tab, or it would go on working for a window that is
    // finished.
    EXPECT_FALSE(t->refresher().isRunning());
}

// The caller reads the action and the feed after the window ends, so an empty key and a null row
// are how it sees that nothing was chosen.
TEST_F(ListingActionsTest, ClosingFromTheTitleBarLeavesNoAction) {
    addFeed({.id = "F1"});
    save();
    ListingManager manager;
    // show() returns at once, unlike exec(), so the test itself can close the window on the next
    // line.
    manager.show();
    manager.close();
    EXPECT_EQ(manager.selectedAction(), "");
    EXPECT_FALSE(manager.selectedFeed());
    EXPECT_TRUE(manager.ctrListingSession()->isClosed());
    EXPECT_EQ(manager.result(), QDialog::Rejected);
}

TEST_F(ListingActionsTest, DialogKeysOpenTheirWindowsAndOnlyShipmentLabelsCloseTheManager) {
    addFeed({.id = "F1", .skus = 4, .ready = 3, .failed = 1, .status = "DONE"});
    save();
    ListingSession& t = open();
    const FeedManagerRowPtr r = row("F1");

    modal.then([&](QDialog& d) { press(d, "cmdCancel"); });
    t.handleFunction_feed("Labels", r);
    EXPECT_TRUE(window.keys.isEmpty());
    modal.then([&](QDialog& d) {
        // Enabled by hand, because a click on a disabled button would be ignored and the dialog
        // would stay open.
        d.findChild<QPushButton*>("cmdShipping")->setEnabled(true);
        press(d, "cmdShipping");
    });
    t.handleFunction_feed("Labels", r);
    EXPECT_EQ(window.keys, QStringList{"Labels"});

    modal.then([&](QDialog& d) { press(d, "cmdClose"); });
    t.handleFunction_feed("Errors", r);
    modal.then([&](QDialog& d) { press(d, "cmdClose"); });
    t.handleFunction_feed("ProfitSummary", r);
    // Windows are listed in the order they opened. The labels dialog appears twice, once for the
    // cancelled call and once for the shipping labels.
    EXPECT_EQ(modal.opened(), (std::vector<QString>{"frmLabelsOptions", "frmLabelsOptions", "frmListingError",
                                                    "frmSummary"}));

    // A complete feed refreshed on request asks the marketplace nothing.
    sb.clearRequests();
    t.handleFunction_feed("Refresh", r);
    EXPECT_EQ(sb.requestCount("/feeds/"), 0);

    // Export opens the export window on the feed's list file.
    modal.then([&](QDialog& d) { press(d, "cmdClose"); });
    t.handleFunction_feed("Export", r);
    EXPECT_EQ(modal.opened().back(), "frmExport");
}

TEST_F(ListingActionsTest, ExportReadsTheFeedsOwnListFile) {
    const QString listfile =
        writeListFile("sent-export.txt", {{.sku = "S1", .qty = "2"}, {.sku = "S2", .condition = "3", .qty = "3"}});
    addFeed({.id = "51234-ABC", .status = "DONE", .listfile = listfile});
    save();
    ListingSession& t = open();
    // The starting values differ from the expected ones, so a script that never ran fails the test
    // instead of passing unnoticed.
    qsizetype products = -1;
    QString batchPart;
    bool exportEnabled = false;
    modal.then([&](QDialog& d) {
        // The cast to a reference throws if another kind of dialog opened. The values are copied
        // out here, while the window is still open.
        auto& window = dynamic_cast<frmExport&>(d);
        products = window.products().size();
        batchPart = window.getBatchId();
        exportEnabled = d.findChild<QPushButton*>("cmdExportTracking")->isEnabled();
        press(d, "cmdClose");
    });
    t.handleFunction_feed("Export", row("51234-ABC"));
    EXPECT_EQ(products, 2);
    // Only the part of the batch id before the dash is used: 51234-ABC gives 51234.
    EXPECT_EQ(batchPart, "51234");
    EXPECT_TRUE(exportEnabled);
    EXPECT_EQ(alerts.count(), 0u);
}
