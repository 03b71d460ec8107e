// The listing decision of the detailed listing window over the sandbox: List
// (button and Enter) hands the record back and saves the window's settings,
// the price check can keep the window open, Close and the title bar hand
// nothing back, replenishment is handed over at once, and Grade stays
// unavailable until a note builder is installed.
#include "platform/Commands.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include "DetailedListingTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace DetailedTest;

namespace {

// Members are constructed in declaration order and torn down in reverse: the lookups need the
// sandbox inside fx, and the window needs the host and the lookups, so it stays last. The window
// already exists when SetUp writes the settings, so the tests rely on openFor reading them at each
// opening.
class DetailedListingDecision : public ::testing::Test {
protected:
    void SetUp() override {
        Settings& s = Settings::shared();
        s.setValue("marketplaceIndex", "AMAZON.COM");
        s.setValue("CalculatorType", "fba");
        s.setValue("ShowKeepaGraph", "0");
        s.setValue("FirstPound", "2.66");
        s.setValue("AdditionalPound", "0.51");
    }
    // The installed factory is shared by the whole process. The Grade test's factory holds a
    // reference to a local counter, so it must be gone before another test could call it.
    void TearDown() override { DetailedListingNoteBuilder::install({}); }

    // The step is queued first because openFor returns the dialog's result, which exists once the
    // window has closed. The step is what drives the window while openFor is still waiting.
    int open(const std::shared_ptr<OVProductDetails>& product, ScriptedModal::Step step) {
        modal.then(std::move(step));
        return window.openFor(&host, product);
    }
    static void click(QDialog& dialog, const char* name) { child<QPushButton>(dialog, name)->click(); }
    // Asks whether the key exists, not what it holds, so a saved "0" counts as saved.
    static bool contains(const char* key) { return Settings::shared().contains(QLatin1String(key)); }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingHost host;
    std::shared_ptr<SandboxLookups> lookups = std::make_shared<SandboxLookups>(fx.sandbox);
    OVDetailedListing window{&host, lookups};
};

}  // namespace

TEST_F(DetailedListingDecision, ListHandsTheRecordBackLaterAndSavesTheWindowsSettings) {
    const auto book = fixtureBook();
    const int result = open(book, [&](QDialog& d) {
        type(child<QLineEdit>(d, "txtBuyPrice"), "4.00");
        type(child<QLineEdit>(d, "txtMarkup"), "1.00");
        type(child<QLineEdit>(d, "lblFBAShipCostPerPound"), "0.25");  // 0.30 for 1.2 lb
        // setText puts the text in the field without the textEdited signal that real keystrokes
        // raise. The handed-back profit must still come from the other fields: 14.99 + 1.00 - 4.00
        // - 7.57 = 4.42.
        child<QLineEdit>(d, "txtProfit")->setText("999.00");          // edited by hand
        click(d, "cmdList");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Queued to the main screen: it runs after the window's action has returned.
    EXPECT_TRUE(host.rows.empty());
    // Runs the hand-back that List queued. Without this pass through the event loop the row list
    // would still be empty.
    QCoreApplication::processEvents();
    ASSERT_EQ(host.rows.size(), 1u);
    const RecordingHost::HandBack& row = host.rows.front();
    EXPECT_EQ(row.listMode, "Detailed");
    // A plain new row carries no replenishment product; the host records false when it is given a
    // null pointer.
    EXPECT_FALSE(row.replishProductGiven);
    EXPECT_EQ(row.product.ASIN, "0306406152");
    EXPECT_FLOAT_EQ(row.product.price, 14.99f);
    EXPECT_FLOAT_EQ(row.product.cpu, 4.0f);
    EXPECT_FLOAT_EQ(row.product.markup, 1.0f);
    EXPECT_FLOAT_EQ(row.product.fee, 7.57f);  // 2.25 + 1.80 + 3.22 + 0.30
    EXPECT_NEAR(row.product.profit, 14.99 + 1.0 - 4.0 - 7.57, 1e-4);  // recomputed, not the typed 999
    // The host's default rules set no bounds, so both limits stay 0 and the price check opens no
    // dialog.
    EXPECT_FLOAT_EQ(row.product.minprice, 0.0f);
    EXPECT_FLOAT_EQ(row.product.maxprice, 0.0f);
    EXPECT_TRUE(host.replenished.empty());
    // The graph strip was hidden and no range button is on: the range saved is 365.
    EXPECT_EQ(Settings::shared().stringValue("90"), "365");
    // The costs are saved as the text in their fields: "0.25" as typed, and "0" for the one nobody
    // touched.
    EXPECT_EQ(Settings::shared().stringValue("shipping_cost_per_pound"), "0.25");
    EXPECT_EQ(Settings::shared().stringValue("mf_other_cost"), "0");
    EXPECT_EQ(alerts.count(), 0u);
}

// What the seller sets in the window is kept as it is set: leaving with
// Close keeps the range and the two costs as much as listing does.
TEST_F(DetailedListingDecision, TheRangeAndTheCostsAreKeptAsTheyAreSetAlsoWhenTheSellerCloses) {
    Settings::shared().setValue("ShowKeepaGraph", "1");
    Settings::shared().setValue("90", "365");
    const int result = open(fixtureBook(), [&](QDialog& d) {
        // The range and the costs are written at the moment of each edit, not on leaving. That is
        // why the settings are read here, inside the step, while the window is still open, and
        // once more after the close.
        child<QRadioButton>(d, "opt6")->click();
        EXPECT_EQ(Settings::shared().stringValue("90"), "180");
        // Each keystroke is an edit of its own, so the setting passes through partial texts and
        // ends at the last one, "0.35".
        type(child<QLineEdit>(d, "lblFBAShipCostPerPound"), "0.35");
        EXPECT_EQ(Settings::shared().stringValue("shipping_cost_per_pound"), "0.35");
        type(child<QLineEdit>(d, "lblMFOtherAmt"), "1.10");
        EXPECT_EQ(Settings::shared().stringValue("mf_other_cost"), "1.10");
        click(d, "cmdClose");
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(Settings::shared().stringValue("90"), "180");
    EXPECT_EQ(Settings::shared().stringValue("shipping_cost_per_pound"), "0.35");
    EXPECT_EQ(Settings::shared().stringValue("mf_other_cost"), "1.10");
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(DetailedListingDecision, EnterInThePriceFieldListsAndAPercentMarkupBecomesItsAmount) {
    // With this switch on, the markup field holds a percentage and starts from MarkupPercent. The
    // record still receives an amount of money.
    Settings::shared().setValue("UseMarkupPercent", "1");
    Settings::shared().setValue("MarkupPercent", "10");
    Settings::shared().setValue("CalculatorType", "mf");  // the hidden FBA field is still saved
    const int result = open(fixtureBook(), [&](QDialog& d) {
        EXPECT_EQ(text(d, "lblMarkupPriceLabel"), "Mark Up %");
        EXPECT_EQ(text(d, "txtMarkup"), "10");
        QLineEdit* price = child<QLineEdit>(d, "txtPrice");
        // The price is typed before Enter, so the percentage applies to 20.00 and gives 2.00.
        // Taken from the looked-up 14.99 it would have been about 1.50.
        type(price, "20.00");
        QTest::keyClick(price, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.rows.size(), 1u);
    const OVProductDetails& p = host.rows.front().product;
    EXPECT_FLOAT_EQ(p.price, 20.0f);
    EXPECT_FLOAT_EQ(p.markup, 2.0f);  // 10 % of 20.00, as the profit counted it
    // The buy price was never typed and counts as 0.0. The fee is read from the record because
    // this test is about the markup, not the fee's parts.
    EXPECT_NEAR(p.profit, 20.0 + 2.0 - 0.0 - p.fee, 1e-4);
    EXPECT_EQ(Settings::shared().stringValue("shipping_cost_per_pound"), "0");
}

TEST_F(DetailedListingDecision, InFbaScanLabelModeWithReplenishmentTheRecordIsHandedOverAtOnce) {
    host.scanLabelMode = true;
    host.replenishment = true;
    // Both host switches are on, which sends the record to processReplenishmentSKU_listMode as a
    // direct call instead of a queued new row.
    open(fixtureBook(), [&](QDialog& d) { click(d, "cmdList"); });
    ASSERT_EQ(host.replenished.size(), 1u);  // inside the action, before anything queued runs
    EXPECT_EQ(host.replenished.front().listMode, "Detailed");
    // Gives a wrongly queued row the chance to arrive, so that the empty list below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.rows.empty());

    // Either switch alone is a new row.
    host.replenishment = false;
    // The same window and host are used again and the recorded lists add up: the one replenishment
    // is from the first opening, the one row from this one.
    open(fixtureBook(), [&](QDialog& d) { click(d, "cmdList"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(host.replenished.size(), 1u);
    EXPECT_EQ(host.rows.size(), 1u);
}

TEST_F(DetailedListingDecision, ClosingHandsNothingBackAndSavesNothing) {
    // Three ways out of a dialog that must all end as Rejected: the button, the Escape key and a
    // close event.
    const std::function<void(QDialog&)> closers[] = {
        [](QDialog& d) { click(d, "cmdClose"); },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },  // the title bar's close button
    };
    for (const auto& closeIt : closers) {
        // Each round gets a new record. fixtureBook sets no price, so the 14.99 checked below was
        // filled in by opening the window.
        const auto book = fixtureBook();
        const int result = open(book, [&](QDialog& d) { closeIt(d); });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(window.isVisible());
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.rows.empty());
        EXPECT_TRUE(host.replenished.empty());
        EXPECT_FLOAT_EQ(book->price, 14.99f);  // the lookups' price stays in the record
    }
    // No field or range button was touched in any round, so the keys were never created. An edit
    // would have written its key at once, whichever way the window was left.
    EXPECT_FALSE(contains("90"));
    EXPECT_FALSE(contains("shipping_cost_per_pound"));
    EXPECT_FALSE(contains("mf_other_cost"));
}

TEST_F(DetailedListingDecision, APriceOutsideTheBoundsAsksFirstAndACancelKeepsTheWindowOpen) {
    // The looked-up 14.99 lies under the fixed minimum of 20.00, so the first List has to ask. The
    // corrected 25 lies between 20 and 30 and is accepted.
    host.minRule = MinMaxConfig{"FixedPrice", 0, 20.0f, 0};
    host.maxRule = MinMaxConfig{"FixedPrice", 0, 30.0f, 0};
    const auto book = fixtureBook();
    bool stayedOpen = false;
    open(book, [&](QDialog& d) {
        EXPECT_EQ(text(d, "spMinPrice"), "20.00");
        EXPECT_EQ(text(d, "spMaxPrice"), "30.00");
        // The answer to the inner dialog is queued before the click, because the click opens that
        // dialog and returns after it has closed.
        modal.then([](QDialog& change) { child<QPushButton>(change, "cmdCancel")->click(); });
        click(d, "cmdList");
        // Kept in a variable because it can be seen only at this point: after openFor returns, the
        // window is closed in any case.
        stayedOpen = d.isVisible();
        // Then the seller corrects the price in the window and confirms.
        modal.then([](QDialog& change) {
            type(child<QLineEdit>(change, "txtPrice"), "25");
            child<QPushButton>(change, "cmdOK")->click();
        });
        click(d, "cmdList");
    });
    EXPECT_TRUE(stayedOpen);
    // The order shows one listing window with two price checks inside it, so the cancelled check
    // did not reopen the listing window.
    EXPECT_EQ(modal.opened(), std::vector<QString>({"OVDetailedListing", "InlineChangePrice", "InlineChangePrice"}));
    QCoreApplication::processEvents();
    ASSERT_EQ(host.rows.size(), 1u);
    const OVProductDetails& p = host.rows.front().product;
    EXPECT_FLOAT_EQ(p.price, 25.0f);
    EXPECT_FLOAT_EQ(p.minprice, 20.0f);
    EXPECT_NEAR(p.profit, 25.0 - p.fee, 1e-4);  // profit of the corrected price
}

TEST_F(DetailedListingDecision, ACancelledPriceCheckSavesNoSettings) {
    host.minRule = MinMaxConfig{"FixedPrice", 0, 20.0f, 0};
    host.maxRule = MinMaxConfig{"FixedPrice", 0, 30.0f, 0};
    open(fixtureBook(), [&](QDialog& d) {
        modal.then([](QDialog& change) { child<QPushButton>(change, "cmdCancel")->click(); });
        click(d, "cmdList");
        // Checked before Close is clicked, so the cancelled List is the one step that could have
        // written the key.
        EXPECT_FALSE(contains("shipping_cost_per_pound"));
        click(d, "cmdClose");
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.rows.empty());
    EXPECT_FALSE(contains("90"));
}

TEST_F(DetailedListingDecision, GradeIsUnavailableUntilANoteBuilderIsInstalled) {
    OVDetailedListing::registerCommands();
    EXPECT_TRUE(Commands::isAvailable("DetailedListing"));
    // Registered and available are separate states: the Grade command is known from
    // registerCommands on, but stays unavailable while no builder is installed.
    EXPECT_TRUE(Commands::isRegistered(DetailedListingNoteBuilder::kGradeCommand));
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_FALSE(Commands::isAvailable(DetailedListingNoteBuilder::kGradeCommand));
        EXPECT_FALSE(child<QPushButton>(d, "cmdGrade")->isEnabled());
        // Calls the handler directly, since click() on a disabled button does nothing and would
        // not show that the handler itself holds back.
        window.cmdGradeClick();  // nothing happens
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdClose");
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(DetailedListingDecision, GradeThroughTheBuilderCloseKeepsTheWindowFinishHandsTheGradedRecordBack) {
    // The window owns the builder it gets from the factory. The test keeps this shared state
    // instead, to change the script between showings and to read what was passed in.
    auto state = std::make_shared<ScriptedNoteBuilder::State>();
    int builders = 0;
    DetailedListingNoteBuilder::install([state, &builders] {
        ++builders;
        return std::make_unique<ScriptedNoteBuilder>(state);
    });
    // The host list and the records point at these two objects without owning them, so they have
    // to outlive both openings below.
    Condition likeNew, good;
    likeNew.setMessage("UsedLikeNew");
    good.setMessage("UsedGood");
    host.conditions = {&likeNew, &good};

    const auto book = fixtureBook();
    book->condition = &good;
    book->conditionNote = "before";
    open(book, [&](QDialog& d) {
        EXPECT_TRUE(child<QPushButton>(d, "cmdGrade")->isEnabled());
        type(child<QLineEdit>(d, "txtMarkup"), "0.50");
        child<QLineEdit>(d, "txtProfit")->setText("$3.00");  // taken as shown when grading

        // With finish false the quantity and the empty texts must be ignored: the record keeps its
        // condition and note, and the window stays open.
        state->script = {false, 1, {}, {}};  // the builder's Close
        click(d, "cmdGrade");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(book->condition.data(), &good);
        EXPECT_EQ(book->conditionNote, "before");

        // Finish hands the record back and closes the window too, so the step needs no click on
        // Close.
        state->script = {true, 3, "UsedLikeNew", "Clean copy, no marks"};
        click(d, "cmdGrade");
    });
    EXPECT_EQ(builders, 1);  // made on first use and kept
    EXPECT_EQ(state->shown, 2);
    // One reset for each showing, so the reused builder does not carry the first round's entries
    // into the second.
    EXPECT_EQ(state->resets, 2);
    EXPECT_TRUE(state->fromDetailedScreen);
    // The builder was told the code of the record's own condition, here that of good.
    EXPECT_EQ(state->preselected, "UsedGood");
    EXPECT_EQ(state->mainScreen, &host);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.rows.size(), 1u);
    const OVProductDetails& p = host.rows.front().product;
    EXPECT_EQ(p.qty, 3);
    EXPECT_EQ(p.condition.data(), &likeNew);
    EXPECT_EQ(p.conditionNote, "Clean copy, no marks");
    EXPECT_FLOAT_EQ(p.price, 14.99f);
    EXPECT_FLOAT_EQ(p.markup, 0.5f);
    // Recomputing would have given 14.99 + 0.50 - 0 - 7.27 = 8.22, so 3.00 shows that grading
    // reads the profit field.
    EXPECT_FLOAT_EQ(p.profit, 3.0f);
    // 2.25 + 1.80 + 3.22, with no shipping cost per pound added.
    EXPECT_FLOAT_EQ(p.fee, 7.27f);
    EXPECT_EQ(host.rows.front().listMode, "Detailed");
    // Grading saves none of the window's settings.
    EXPECT_FALSE(contains("90"));
    EXPECT_FALSE(contains("shipping_cost_per_pound"));

    // A condition text the screen does not know leaves the record without one.
    state->script = {true, 1, "NoSuchCondition", "note"};
    // The host finds no condition for this code and returns null. That null must replace the
    // earlier condition, or the record would pair the new note with the old grade.
    const auto other = fixtureBook();
    other->condition = &good;
    open(other, [&](QDialog& d) { click(d, "cmdGrade"); });
    QCoreApplication::processEvents();
    ASSERT_EQ(host.rows.size(), 2u);
    EXPECT_EQ(host.rows.back().product.condition.data(), nullptr);
}
