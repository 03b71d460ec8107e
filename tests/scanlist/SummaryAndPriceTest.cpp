// The summary panel, the count-and-weight line, the hint popovers and the
// price-mode controls.
#include "MainScreenTestSupport.h"

#include "catalog/PriceCombox.h"
#include "catalog/ctrPriceItem.h"

#include <QScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Checks the figures and prices the main screen derives from stored rows and settings, by opening
// it and reading its labels and controls. Rows are described as texts, saved to the store and
// summed up when the screen opens; an unusable profit is computed on the way and written back to
// its row. Price controls make a round trip: settings fill them, getPriceMode joins them into one
// rule, and each change is stored at once. That rule, the backup and min/max rules and the
// extended columns together decide which offers and fees a lookup must fetch.
struct RowSpec {
    const char* profit;
    const char* quantity;
    const char* rank;
    const char* pricePerUnit;
    const char* priceTotal;
    const char* markup;
    const char* fee;
    float weight;
};

// Searches the application's windows and accepts only visible ones, so a popover that is closed
// but not yet deleted counts as gone. Returns null when none matches.
QWidget* topLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) return w;
    }
    return nullptr;
}

}  // namespace

// Opens the screen once per case and compares the summary panel and the count line. Items add up
// quantities while SKUs and the Count line count rows; cost and profit are multiplied by quantity,
// but the average rank is not weighted.
TEST_F(MainScreenTest, SummaryPanelAndCountWeightLine) {
    struct Case {
        const char* name;
        const char* marketplace;
        const char* locale;
        std::vector<RowSpec> rows;
        QStringList fields;  // items, SKUs, average rank, cost, profit
        const char* countWeight;
    };
    // In the fallback case the zero profit becomes 10 + 1 - 2 - 3.50 = 5.50 and the negative one 4
    // - 1 - 1 = 2. With quantities 2, 1 and 1 the total is 11 + 2 + 5 = 18, and the cost 4 + 1 + 1
    // = 6. Ranks 1000 and 2001 average 1500.5, shown as 1500. Weights are stored in pounds: 2
    // times 3 is 6.00 LB, or 2.72 KG on a metric marketplace.
    const std::vector<Case> cases = {
        {"empty list", "AMAZON.COM", "en_US", {}, {"0", "0", "0", "0", "0"}, "Count: 0   Weight: 0.00 LB"},
        {"empty list, metric marketplace", "AMAZON.DE", "en_US", {}, {"0", "0", "0", "0", "0"},
         "Count: 0   Weight: 0.00 KG"},
        {"ranks 1000 and 2001",
         "AMAZON.COM",
         "en_US",
         {{"3.00", "1", "1000", "2.50", "9.00", "", "", 0}, {"1.50", "1", "2001", "1.25", "5.00", "", "", 0}},
         {"2", "2", "1500", "3.75", "4.5"},
         "Count: 2   Weight: 0.00 LB"},
        {"profit fallback for zero and negative profits, a positive one kept",
         "AMAZON.COM",
         "en_US",
         {{"0.00", "2", "10", "2.00", "10.00", "1.00", "3.50", 0},
          {"-1", "1", "20", "1.00", "4.00", "", "1.00", 0},
          {"5.00", "1", "30", "1.00", "20.00", "", "", 0}},
         {"4", "3", "20", "6", "18"},
         "Count: 3   Weight: 0.00 LB"},
        {"2 lb times 3 on a metric marketplace", "AMAZON.DE", "en_US",
         {{"1.00", "3", "5", "1.00", "", "", "", 2.0f}}, {"3", "1", "5", "3", "3"}, "Count: 1   Weight: 2.72 KG"},
        {"2 lb times 3 elsewhere", "AMAZON.COM", "en_US",
         {{"1.00", "3", "5", "1.00", "", "", "", 2.0f}}, {"3", "1", "5", "3", "3"}, "Count: 1   Weight: 6.00 LB"},
        {"the user's decimal separator, no grouping",
         "AMAZON.COM",
         "de_DE",
         {{"1000.25", "2", "7", "1234.5", "", "", "", 0}},
         {"2", "1", "7", "2469", "2000,5"},
         "Count: 1   Weight: 0.00 LB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by all cases, so rows of the previous one would otherwise be added
        // to these sums.
        for (ScanListObject* row : context()->fetchObjects<ScanListObject>(FetchRequest())) context()->deleteObject(row);
        quint32 n = 0;
        for (const RowSpec& r : c.rows) {
            addRow(++n, {{"profit", r.profit}, {"quantity", r.quantity}, {"rank", r.rank},
                         {"pricePerUnit", r.pricePerUnit}, {"priceTotal", r.priceTotal}, {"markup", r.markup},
                         {"fee", r.fee}},
                   r.weight);
        }
        saveStore();
        // Set before the screen opens, because the summary is written during start-up. The German
        // case expects 2000,5 in the panel but still 0.00 in the weight, so the count line does
        // not follow the user's locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // The panel needs both detailed listing and ShowBatchAnalytic; with either one off it
        // stays hidden.
        store({{"marketplaceIndex", c.marketplace}, {"ListingMethod", "Detailed Listing"}, {"ShowBatchAnalytic", "1"}});
        OVScanListController& w = open();
        EXPECT_FALSE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());
        const QStringList shown = {w.findChild<QLabel*>("txtSumItemCount")->text(), w.findChild<QLabel*>("txtSumSKUCount")->text(), w.findChild<QLabel*>("txtSumAvgRank")->text(),
                                   w.findChild<QLabel*>("txtSumTotalCost")->text(), w.findChild<QLabel*>("txtSumTotalProfit")->text()};
        // Comparing the fields as one list shows all five values when a single one is wrong.
        EXPECT_EQ(shown, c.fields);
        EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), c.countWeight);
    }
    // The default locale belongs to the whole process, so the German one from the last case must
    // not reach later tests.
    QLocale::setDefault(QLocale::c());
}

// A profit of zero is replaced in the row itself, not only in the total. The currency sign in the
// price is skipped, and 10 + 1.004 - 2 - 3.5 = 5.504 is stored as 5.50. The second row shows that
// a positive profit is left alone.
TEST_F(MainScreenTest, FallbackProfitIsWrittenToTheRowWithTwoDecimals) {
    ScanListObject* row = addRow(1, {{"priceTotal", "$10.00"}, {"markup", "1.004"}, {"pricePerUnit", "2"},
                                     {"fee", "3.5"}, {"profit", "0"}, {"quantity", "2"}});
    ScanListObject* kept = addRow(2, {{"profit", "5.00"}, {"quantity", "1"}});
    saveStore();
    store({{"ListingMethod", "Detailed Listing"}, {"ShowBatchAnalytic", "1"}});
    OVScanListController& w = open();
    EXPECT_EQ(row->profit(), "5.50");
    EXPECT_EQ(kept->profit(), "5.00");
    // 5.50 times 2 plus 5.00 times 1 is 16; trailing zeros are not shown.
    EXPECT_EQ(w.findChild<QLabel*>("txtSumTotalProfit")->text(), "16");
    w.calculateProfit(nullptr);  // nothing for no row
}

// The count line does not depend on the panel being visible: 1.5 lb times 2 is written as 3.00 LB
// even in bulk mode.
TEST_F(MainScreenTest, InBulkModeTheSummaryStaysHiddenButTheCountLineIsWritten) {
    addRow(1, {{"quantity", "2"}}, 1.5f);
    saveStore();
    store({{"ListingMethod", "Bulk Listing"}, {"ShowBatchAnalytic", "1"}});
    OVScanListController& w = open();
    EXPECT_TRUE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());
    EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), "Count: 1   Weight: 3.00 LB");
    // The panel's right edge lines up with the extended-price panel's.
    EXPECT_EQ(w.findChild<QGroupBox*>("pnBatchAnalytic")->geometry().right(), w.findChild<QScrollArea*>("lstExtendedPrice")->geometry().right());
    store({{"ListingMethod", "Detailed Listing"}, {"ShowBatchAnalytic", "0"}});
    // Now the listing mode would allow the panel but the setting forbids it, the reverse of the
    // first half of the test.
    w.checkShowSummary();
    EXPECT_TRUE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());
}

// Sends the hover events straight to the labels, so no real mouse movement is needed. The popover
// opens on enter, survives leave and closes on a click outside it.
TEST_F(MainScreenTest, HintPopoversShowOnHoverAndCloseOnAClickElsewhere) {
    OVScanListController& w = openShown();
    w.findChild<QLineEdit*>("barCodeTextField")->setFocus();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(w.findChild<QLabel*>("imgBoxHintPrice"), &enter);
    QWidget* popover = topLevelNamed("hintPopover_price");
    ASSERT_NE(popover, nullptr);
    EXPECT_NE(popover->findChild<QWidget*>("HintPrice"), nullptr);
    // The popover must end above the label it explains. Both positions are in screen coordinates,
    // as the popover is a window of its own.
    EXPECT_LT(popover->geometry().bottom(), w.findChild<QLabel*>("imgBoxHintPrice")->mapToGlobal(QPoint(0, 0)).y());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.findChild<QLabel*>("imgBoxHintPrice"), &leave);
    EXPECT_NE(topLevelNamed("hintPopover_price"), nullptr);  // leaving does not close it
    // A click sent before this turn of the event loop would go unnoticed and leave the popover
    // open.
    QCoreApplication::processEvents();  // the popover watches clicks from the next turn of the event loop
    QTest::mouseClick(w.findChild<QLabel*>("lblCount_Weight"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topLevelNamed("hintPopover_price") == nullptr; }));

    // The listing manager's hint comes from the listing manager.
    QCoreApplication::sendEvent(w.findChild<QLabel*>("imgHintListingManager"), &enter);
    // With no hint supplied yet, hovering must open nothing rather than an empty popover.
    EXPECT_EQ(topLevelNamed("hintPopover_listingmanager"), nullptr);
    // The hook builds a new label, which is then looked up inside the popover. It is installed
    // after the screen opened, so it has to be asked for at each hover.
    MainScreenServices::shared().listingManagerHint = [] {
        auto* label = new QLabel("The Listing Manager replaces Feeds and Recent Uploads.");
        label->setObjectName("HintListingManager");
        return label;
    };
    QCoreApplication::sendEvent(w.findChild<QLabel*>("imgHintListingManager"), &enter);
    QWidget* hint = topLevelNamed("hintPopover_listingmanager");
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->findChild<QLabel*>("HintListingManager"), nullptr);
    EXPECT_EQ(w.findChild<QLabel*>("imgHintListingManager")->size(), QSize(16, 16));
    hint->close();
}

// Each case restores the controls from settings and asks what a price lookup would have to fetch.
// The list price, the backup rule, the min/max rules in advanced mode and the extended columns can
// each demand new offers, used offers or fees.
TEST_F(MainScreenTest, PriceControlsAreRestoredFromTheSettingsAndAnswerTheLookupsQuestions) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        const char* caption;
        bool dynamic;
        PriceMode mode;
        bool needNew, needUsed, needFees;
    };
    // Settings carry over from case to case, so a row lists only what it changes and clears what
    // would disturb it. The seventh case, for example, turns MinMaxMode off, after which the cost
    // rule still stored in AutoMinMode no longer counts. A rule on ALL offers needs both new and
    // used ones.
    const std::vector<Case> cases = {
        {"fixed default price",
         {{"MatchPriceBulk", "MATCH_PRICE_DEFAULT"}, {"totalPrice", "25"}},
         "Default Price", false, {"Default Price", 25, 0}, false, false, false},
        {"used FBA minus five percent",
         {{"MatchPriceBulk", "USED - Lowest FBA"}, {"$", "minus %"}, {"totalPrice", "5"}},
         "Offset", true, {"USED - Lowest FBA", -5, 1}, false, true, false},
        {"an older name and an amount offset",
         {{"MatchPriceBulk", "Low New FBA Price"}, {"$", ""}, {"totalPrice", "1.5"}},
         "Offset", true, {"NEW - Lowest FBA", 1.5f, 0}, true, false, false},
        {"all offers", {{"MatchPriceBulk", "ALL - Lowest"}, {"$", "plus $"}, {"totalPrice", "0"}},
         "Offset", true, {"ALL - Lowest", 0, 0}, true, true, false},
        {"the backup rule asks for new offers",
         {{"MatchPriceBulk", "MATCH_PRICE_DEFAULT"}, {"totalPrice", "25"}, {"BACKUP_PRICE_MODE", "NEW - Buy Box"}},
         "Default Price", false, {"Default Price", 25, 0}, true, false, false},
        {"a cost rule asks for fees",
         {{"BACKUP_PRICE_MODE", ""}, {"MinMaxMode", "1"}, {"AutoMinMode", "Buy Cost + FBA Fees"},
          {"AutoMaxMode", "USED - Buy Box"}},
         "Default Price", false, {"Default Price", 25, 0}, false, true, true},
        {"an extended column shows the fee preview",
         {{"MinMaxMode", "0"}, {"ExtendedData2", "EXTENDED_DATA_FEE"}},
         "Default Price", false, {"Default Price", 25, 0}, false, false, true},
        {"an extended column shows a new price",
         {{"ExtendedData2", ""}, {"ExtendedData3", "MATCH_PRICE_LOW_NEW_MF"}},
         "Default Price", false, {"Default Price", 25, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.stored) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        OVScanListController& w = open();
        ASSERT_NE(w.findChild<ctrPriceItem*>("spPrice"), nullptr);
        EXPECT_EQ(w.findChild<ctrPriceItem*>("spPrice")->parentWidget(), w.findChild<QGroupBox*>("boxPrice"));
        EXPECT_EQ(w.findChild<QLabel*>("lblPriceLabel")->text(), c.caption);
        EXPECT_EQ(w.findChild<ctrPriceItem*>("spPrice")->isDynamic(), c.dynamic);
        // The unit choice makes sense only for an offset, so it is hidden when the price is fixed.
        EXPECT_EQ(w.findChild<ctrPriceItem*>("spPrice")->cboBy()->isHidden(), !c.dynamic);
        // Joins unit and number into one signed value: "minus %" with 5 gives -5 and a percent
        // flag of 1, an empty unit with 1.5 gives 1.5 as an amount.
        EXPECT_EQ(w.getPriceMode(), c.mode);
        EXPECT_EQ(w.shouldGetNewOffer(), c.needNew);
        EXPECT_EQ(w.shouldGetUsedOffer(), c.needUsed);
        EXPECT_EQ(w.shouldGetFeePreview(), c.needFees);
    }
}

// Follows one choice from the controls into the settings, through closing the window, and back
// into a newly opened screen.
TEST_F(MainScreenTest, ChoosingAPriceModeSwitchesTheCaptionAndStoresTheControlsAsTheyChange) {
    OVScanListController& w = openShown();
    // The very first start seeds the defaults before the controls are restored from them.
    EXPECT_EQ(w.findChild<PriceCombox*>("cboPrices")->selectedItemValue(), "USED - Buy Box");
    EXPECT_EQ(w.findChild<ctrPriceItem*>("spPrice")->getValue(), 25.0f);
    EXPECT_EQ(setting("MatchPriceBulk"), "USED - Buy Box");

    // Selected by its display name but stored under a constant: "USED - Lowest All" is saved as
    // MATCH_PRICE_LOW_USED_ALL. The name seeded at the first start is kept in its display form, so
    // restoring has to understand both.
    w.findChild<PriceCombox*>("cboPrices")->selectItemWithObjectValue("USED - Lowest All");
    EXPECT_EQ(w.findChild<QLabel*>("lblPriceLabel")->text(), "Offset");
    EXPECT_TRUE(w.findChild<ctrPriceItem*>("spPrice")->isDynamic());
    EXPECT_EQ(setting("MatchPriceBulk"), "MATCH_PRICE_LOW_USED_ALL");
    w.findChild<ctrPriceItem*>("spPrice")->setValue_v("minus $", 2.5f);
    // The sign lives in the unit text, so the number is stored without it: "minus $" and 2.500000
    // together mean -2.5.
    EXPECT_EQ(w.getPriceMode(), (PriceMode{"USED - Lowest All", -2.5f, 0}));
    // Stored as they change, not when the window closes.
    EXPECT_EQ(setting("$"), "minus $");
    EXPECT_EQ(setting("totalPrice"), "2.500000");

    // Closing must leave the three stored values unchanged.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(setting("MatchPriceBulk"), "MATCH_PRICE_LOW_USED_ALL");
    EXPECT_EQ(setting("$"), "minus $");
    EXPECT_EQ(setting("totalPrice"), "2.500000");

    OVScanListController& again = open();
    // Proves that the stored constant, unit and unsigned number are enough to rebuild the same
    // rule.
    EXPECT_EQ(again.getPriceMode(), (PriceMode{"USED - Lowest All", -2.5f, 0}));
    // Going back to the fixed price must undo both the Offset caption and the dynamic state.
    again.findChild<PriceCombox*>("cboPrices")->selectItemWithObjectValue("Default Price");
    EXPECT_EQ(again.findChild<QLabel*>("lblPriceLabel")->text(), "Default Price");
    EXPECT_FALSE(again.findChild<ctrPriceItem*>("spPrice")->isDynamic());
}
