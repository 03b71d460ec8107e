// The listing session row: its stage track and next-step button as pure
// rules, and the cell that draws them.
#include "ListingManagerTestSupport.h"
#include "listingmanager/HintListingManager.h"
#include "listingmanager/ListingManagerCell.h"
#include "listingmanager/ListingStageRules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>

using namespace lmtest;

namespace {

const QString kFBA = QStringLiteral("List Fulfilled by Amazon");
const QString kMF = QStringLiteral("List Fulfilled by Merchant");

// The starting point the cases edit: 8 ready and 2 failed make up all 10 SKUs, so the feed is
// finished unless a case changes a count or the status.
FeedManagerRow fbaRow() {
    FeedManagerRow r;
    r.feedtype = kFBA;
    r.isfbamode = true;
    r.status = QStringLiteral("DONE");
    r.skucount = 10;
    r.readycount = 8;
    r.failedcount = 2;
    return r;
}

// Keeps the shared pointers it is handed, so a test can check that the very same row arrived.
// `keys` and `rows` grow together, one entry per call.
class RecordingDelegate : public FeedDelegate {
public:
    void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) override {
        keys << action;
        rows.push_back(feed);
    }
    QStringList keys;
    std::vector<FeedManagerRowPtr> rows;
};

}  // namespace

// The cases run from the strongest rule to the weakest. Shipments win even over a FATAL status
// with nothing ready, then come placement, scanned quantity, the bare plan and the batch, and only
// then does the feed's own status decide.
TEST(ListingStageRules, TheFirstMatchingLineDecidesStagesAndTooltip) {
    struct Case {
        const char* name;
        std::function<void(FeedManagerRow&)> edit;
        std::array<int, 4> stages;
        // No value and an empty text are different answers here and compare unequal: rows with a
        // plan or shipments give no tooltip, a finished feed gives an empty one.
        std::optional<QString> tooltip;
    };
    // In "done, waiting" 8 ready and 1 failed account for 9 of 10 SKUs, so the first stage stays
    // at 1 although the status is DONE. Scanning 41 of 40 counts as all scanned, not as an error.
    const std::vector<Case> cases = {
        {"shipments", [](FeedManagerRow& r) { r.shipmentCount = 3; r.status = "FATAL"; r.readycount = 0; },
         {2, 2, 2, 2}, std::nullopt},
        {"placement", [](FeedManagerRow& r) { r.inboundPlanId = "wf1"; r.placementOptionId = "po1"; }, {2, 2, 2, 1},
         std::nullopt},
        {"all scanned", [](FeedManagerRow& r) { r.inboundPlanId = "wf1"; r.totalQty = 40; r.totalQtyScanned = 40; },
         {2, 2, 2, 0}, std::nullopt},
        {"more scanned", [](FeedManagerRow& r) { r.inboundPlanId = "wf1"; r.totalQty = 40; r.totalQtyScanned = 41; },
         {2, 2, 2, 0}, std::nullopt},
        {"some scanned", [](FeedManagerRow& r) { r.inboundPlanId = "wf1"; r.totalQty = 40; r.totalQtyScanned = 1; },
         {2, 2, 1, 0}, std::nullopt},
        {"plan only", [](FeedManagerRow& r) { r.inboundPlanId = "wf1"; r.totalQty = 40; }, {2, 2, 0, 0}, std::nullopt},
        {"done, batch", [](FeedManagerRow& r) { r.STAID = "b1"; }, {2, 1, 0, 0}, QString("")},
        {"done, no batch", [](FeedManagerRow&) {}, {2, 0, 0, 0}, QString("")},
        {"empty status is final", [](FeedManagerRow& r) { r.status = ""; }, {2, 0, 0, 0}, QString("")},
        {"done, waiting", [](FeedManagerRow& r) { r.failedcount = 1; }, {1, 0, 0, 0},
         QString("Feed has been proccessed by Amazon. Waiting for MSKU ready.")},
        {"lower-case done is not final here", [](FeedManagerRow& r) { r.status = "done"; }, {0, 0, 0, 0},
         QString("done")},
        {"in queue", [](FeedManagerRow& r) { r.status = "IN_QUEUE"; r.failedcount = 0; }, {1, 0, 0, 0},
         QString("IN_QUEUE")},
        {"error", [](FeedManagerRow& r) { r.status = "ERROR: Feed 1 was not found."; }, {0, 0, 0, 0},
         QString("ERROR: Feed 1 was not found.")},
    };
    for (const Case& c : cases) {
        // A fresh row for each case, so no edit carries over into the next.
        FeedManagerRow r = fbaRow();
        c.edit(r);
        const ListingStageRules::Stages s = ListingStageRules::stages(&r);
        EXPECT_TRUE(s.fbaLayout) << c.name;
        EXPECT_EQ(s.state, c.stages) << c.name;
        EXPECT_EQ(s.firstTooltip, c.tooltip) << c.name;
    }

    // Outside the FBA layout only the first stage counts.
    FeedManagerRow mf = fbaRow();
    // Only the type changes; `isfbamode` stays true, which shows that the type alone takes the row
    // out of the FBA layout.
    mf.feedtype = kMF;
    // IN_QUEUE gives 0 here, while the FBA case above gives 1 for the same status.
    for (auto [status, stage] : std::vector<std::pair<const char*, int>>{
             {"DONE", 2}, {"CANCELLED", 2}, {"FATAL", 2}, {"", 2}, {"IN_PROGRESS", 1}, {"IN_QUEUE", 0}}) {
        mf.status = status;
        const ListingStageRules::Stages s = ListingStageRules::stages(&mf);
        EXPECT_FALSE(s.fbaLayout);
        EXPECT_EQ(s.state, (std::array<int, 4>{stage, 0, 0, 0})) << status;
        EXPECT_FALSE(s.firstTooltip);
    }
    // A null row is a permitted argument and gives four untouched stages.
    EXPECT_EQ(ListingStageRules::stages(nullptr).state, (std::array<int, 4>{0, 0, 0, 0}));
}

// The button needs an FBA feed, scan mode and at least one ready SKU. With none ready it is hidden
// even when a plan exists, unlike the stages, which still show the progress of such a row.
TEST(ListingStageRules, TheNextStepButton) {
    struct Case {
        const char* name;
        std::function<void(FeedManagerRow&)> edit;
        bool visible;
        bool openInSC;
        const char* caption;
        const char* mode;
    };
    // Several captions share the mode ContinueInOV, so caption and mode are both checked. The
    // second button appears once there is a plan or a shipment; a batch alone does not bring it
    // up.
    const std::vector<Case> cases = {
        {"shipments", [](FeedManagerRow& r) { r.shipmentCount = 3; r.inboundPlanId = "wf"; }, true, true,
         "View Shipments", "ViewShipment"},
        {"placement", [](FeedManagerRow& r) { r.inboundPlanId = "wf"; r.placementOptionId = "p"; }, true, true,
         "Create Shipment", "ContinueInOV"},
        {"40 of 40", [](FeedManagerRow& r) { r.inboundPlanId = "wf"; r.totalQty = 40; r.totalQtyScanned = 40; },
         true, true, "Create Shipment", "ContinueInOV"},
        {"1 of 40", [](FeedManagerRow& r) { r.inboundPlanId = "wf"; r.totalQty = 40; r.totalQtyScanned = 1; }, true,
         true, "Resume Box Content", "ContinueInOV"},
        {"0 of 40", [](FeedManagerRow& r) { r.inboundPlanId = "wf"; r.totalQty = 40; }, true, true,
         "Continue in Orvanta", "ContinueInOV"},
        {"batch", [](FeedManagerRow& r) { r.STAID = "b"; }, true, false, "Continue to Create Workflow",
         "ContinueInOV"},
        {"nothing yet", [](FeedManagerRow&) {}, true, false, "Create Workflow", "New"},
        {"none ready", [](FeedManagerRow& r) { r.readycount = 0; r.inboundPlanId = "wf"; }, false, false, "", ""},
        {"scan mode off", [](FeedManagerRow& r) { r.isfbamode = false; }, false, false, "", ""},
        {"merchant", [](FeedManagerRow& r) { r.feedtype = kMF; }, false, false, "", ""},
    };
    for (const Case& c : cases) {
        FeedManagerRow r = fbaRow();
        c.edit(r);
        const ListingStageRules::NextStep n = ListingStageRules::nextStep(&r);
        EXPECT_EQ(n.okVisible, c.visible) << c.name;
        EXPECT_EQ(n.openInSCVisible, c.openInSC) << c.name;
        // Qt treats null and empty strings as equal, so a hidden button may have either.
        EXPECT_EQ(n.caption, QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(n.okMode, QString::fromLatin1(c.mode)) << c.name;
    }
}

TEST(FeedManagerRow, CopiesAreIndependentAndTypesIgnoreCase) {
    auto row = std::make_shared<FeedManagerRow>();
    row->feedtype = "list fulfilled by amazon";
    row->batchid = "A";
    EXPECT_TRUE(row->isFBAFeed());
    EXPECT_FALSE(row->isMFFeed());
    const FeedManagerRowPtr copy = row->copyWithZone();
    // One side of each pair is changed after the copy, the original's id and the copy's count, so
    // sharing in either direction would show.
    row->batchid = "B";
    copy->skucount = 9;
    EXPECT_EQ(copy->batchid, "A");
    EXPECT_EQ(row->skucount, 0);
    // A row without a type is neither kind, so one check cannot stand in for the negation of the
    // other.
    row->feedtype.clear();
    EXPECT_FALSE(row->isFBAFeed() || row->isMFFeed());
}

TEST(ListingManagerCell, ShowsTheRowAndSendsItsKeys) {
    ListingManagerCell cell;
    RecordingDelegate delegate;
    auto row = std::make_shared<FeedManagerRow>(fbaRow());
    row->batchid = "50012000001-2";
    row->feedname = "Spring";
    // Given in local time, so the text expected below holds in whatever time zone the test runs.
    row->uploaddate = QDateTime(QDate(2026, 3, 5), QTime(17, 5), Qt::LocalTime);
    row->items = 12;
    // With no sent list and no report document, the export, relist and report buttons are expected
    // to be off; filling both fields further down turns report and export on.
    row->listfile = "";
    row->FeedDocumentId = "";
    row->inboundPlanId = "wf1";
    row->totalQty = 40;
    cell.feed = row;
    cell.feedfunction_delegate = &delegate;
    // The labels are filled from the row only here. Later edits to the row reach them at the next
    // showData().
    cell.showData();

    EXPECT_EQ(cell.lblName->text(), "Spring");
    EXPECT_EQ(cell.lblDateAndID->text(), "03/05/2026 17:05 PM - 50012000001-2");
    EXPECT_EQ(cell.lblMF_FBA->text(), "FBA");
    EXPECT_EQ(cell.lblItemCount->text(), "12");
    EXPECT_EQ(cell.lblFailed->text(), "2");
    EXPECT_FALSE(cell.cmdFeedReport->isEnabled());
    EXPECT_EQ(cell.cmdFeedReport->toolTip(), "Status: DONE");
    EXPECT_FALSE(cell.cmdExport->isEnabled());
    EXPECT_FALSE(cell.cmdRelist->isEnabled());
    EXPECT_TRUE(cell.cmdError->isEnabled());
    EXPECT_TRUE(cell.cmdLabel->isEnabled());
    EXPECT_EQ(cell.cmdOK->text(), "Continue in Orvanta");
    // Each stage image carries its state in the `tag` property. A plan with 0 of 40 scanned gives
    // 2, 2, 0, 0, hence 2 on the second image and 0 on the third.
    EXPECT_EQ(cell.img3->property("tag").toInt(), 0);
    EXPECT_EQ(cell.img2->property("tag").toInt(), 2);
    EXPECT_FALSE(cell.img1->pixmap().isNull());  // the stage image is drawn

    // click() does nothing on a disabled button, so the recorded keys also prove that these three
    // were enabled. The first key is the mode showData() chose.
    cell.cmdOK->click();
    cell.cmdOpenInSC->click();
    cell.cmdEditName->click();
    EXPECT_EQ(delegate.keys, (QStringList{"ContinueInOV", "OpenInSC", "changeSTAName"}));
    EXPECT_EQ(delegate.rows.front(), row);  // the row itself, not a copy

    // The part from the dash on is dropped; an id without a dash is copied whole. The second copy
    // follows the changed id without another showData(), so the id is read from the row at that
    // moment.
    cell.cmdCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "50012000001");
    row->batchid = "50012000009";
    cell.cmdCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "50012000009");

    // A merchant row with its report: the badge, the report button, one stage.
    row->feedtype = kMF;
    row->FeedDocumentId = "doc-1";
    row->listfile = "sent.txt";
    cell.showData();
    EXPECT_EQ(cell.lblMF_FBA->text(), "MF");
    EXPECT_TRUE(cell.cmdFeedReport->isEnabled());
    EXPECT_EQ(cell.cmdFeedReport->toolTip(), "Download Amazon Feed Report");
    EXPECT_TRUE(cell.cmdExport->isEnabled());
    // isHidden() is used because the cell itself is never shown: isVisible() would be false for
    // every child and prove nothing.
    EXPECT_TRUE(cell.img2->isHidden());
    EXPECT_TRUE(cell.line1->isHidden());
    EXPECT_TRUE(cell.cmdOK->isHidden());
    // The mode left from the FBA row must be cleared as well, since the same cell is filled again
    // with other rows.
    EXPECT_EQ(cell.OKMode(), "");

    // No row: emptied.
    cell.feed.reset();
    // Drawing without a row must neither fail nor leave the previous row's texts and enabled
    // buttons behind.
    cell.showData();
    EXPECT_EQ(cell.lblName->text(), "");
    EXPECT_EQ(cell.lblSKUCount->text(), "0");
    EXPECT_FALSE(cell.cmdExport->isEnabled());
}

TEST(HintListingManager, BoldNamesAndOneLinkThatOpensAndCloses) {
    RecordingBrowser browser;
    QWidget popover;
    auto* hint = new HintListingManager(&popover);
    // Shown first, or the last check, that the link closes the popover, would pass without
    // anything having closed.
    popover.show();
    const QString html = hint->textView->text();
    EXPECT_TRUE(html.contains("<b>Feeds</b>"));
    EXPECT_TRUE(html.contains("<b>Recent Uploads</b>"));
    EXPECT_EQ(html.count("<a "), 1);
    EXPECT_TRUE(html.contains("https://www.nimbrel.com/listingmanager\""));
    // Stripping the markup must give back the plain hint exactly, so bold names and the link may
    // add tags but not alter the wording.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(html).toPlainText(), HintListingManager::hintText());

    emit hint->textView->linkActivated("https://www.nimbrel.com/listingmanager");
    // Stops the test here if nothing was opened, because first() must not be called on an empty
    // list.
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened().first().toString(), "https://www.nimbrel.com/listingmanager");
    EXPECT_FALSE(popover.isVisible());
}
