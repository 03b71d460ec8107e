// The Create Workflow window's first tab: the checks before a plan and their
// order, the item table's filter, select-all, edits and summary, the
// ship-from address, and a batch that is not there.
#include "WindowTestSupport.h"

#include "app/store/PersistentStore.h"
#include "platform/Paths.h"
#include "preferences/ShippingFromAddressUtils.h"
#include "sta/ExpiryDateFormat.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

using namespace statest;

namespace {

// Shared between the expected lists and the test for a refusal below, so both compare against the
// same text.
const QString kAskAddress = QStringLiteral("Are you sure the selected Ship From Address is correct?");

// Adds builders of batch lines to the window fixture. A line from owned() passes the checks before
// a plan, so a case needs to spell out only what it breaks.
class Review : public WindowTest {
protected:
    // Both owners are filled in because an included line without a label owner or a prep owner is
    // refused.
    static Line owned(const QString& sku, qint64 qty = 1, bool active = true) {
        Line l;
        l.sku = sku;
        l.qty = qty;
        l.active = active;
        l.labelowner = QStringLiteral("SELLER");
        l.prepowner = QStringLiteral("NONE");
        return l;
    }
    // The number is padded to four digits, so 7 gives MANY-0007 and text order is number order for
    // the sizes used here. Each line has quantity 1, so the total quantity equals the line count.
    static std::vector<Line> manyLines(int count) {
        std::vector<Line> lines;
        for (int i = 0; i < count; ++i) lines.push_back(owned(QStringLiteral("MANY-%1").arg(i, 4, 10, QLatin1Char('0'))));
        return lines;
    }
};

}  // namespace

// Runs isPrepareOK() on a fresh batch per case and compares the whole list of alerts it raised.
// The list shows the order: a blank name stops before any question, a wrong address stops before
// it can be confirmed, and the lines are looked at only once the address is confirmed. The
// question about creating the workflow comes last.
TEST_F(Review, TheChecksBeforeAPlanStopAtTheFirstFailureWithItsOneMessage) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        // Changes the loaded window or queues answers just before the checks run. It may be empty.
        std::function<void(OVStartNewBatch&)> arrange;
        QStringList shown;  // alert texts, questions included, in order
        // What isPrepareOK() must return. False covers both a refusal and a question the user
        // declined.
        bool answer;
    };
    // The text is captured by value because the returned function runs long after this call has
    // ended.
    auto name = [](const QString& text) {
        return [text](OVStartNewBatch& w) { w.findChild<QLineEdit*>("txtWorkflowName")->setText(text); };
    };
    // The singular is used for one SKU; the cases with 2 and 1500 lines expect "SKUs".
    const QString ask1 = QStringLiteral("Are you sure want to create a new workflow for 1 SKU?");
    // Where no answer is queued, a question counts as accepted, as the first case shows. The count
    // in the last question covers included lines only: one owned line plus an excluded one still
    // asks about 1 SKU. The limit is inclusive, so 1500 lines pass and 1501 are refused.
    const std::vector<Case> cases = {
        {"one line", {owned("A")}, {}, {kAskAddress, ask1}, true},
        {"a typed address that is no entry", {owned("A")},
         [](OVStartNewBatch& w) { w.findChild<QComboBox*>("cboAddresss")->setEditText("1 Nowhere Lane"); },
         {"Please select a Ship From Address"}, false},
        {"the address not confirmed", {owned("A")}, [this](OVStartNewBatch&) { alerts.answer(kAlertSecondButton); },
         {kAskAddress}, false},
        {"quantity 0 on an included line", {owned("A"), owned("B", 0)}, {},
         {kAskAddress, "B: quantity must greater than 1 or exclude the sku"}, false},
        {"an excluded line with quantity 0 and no owners", {owned("A"), Line{"B", 0, false}}, {}, {kAskAddress, ask1}, true},
        {"no label owner", {owned("A"), Line{"B", 2, true, "T", "", "NONE"}}, {},
         {kAskAddress, "B: Label Owner is required"}, false},
        {"no prep owner", {Line{"A", 2, true, "T", "SELLER", ""}}, {}, {kAskAddress, "A: Prep. Owner is required"}, false},
        {"no included line", {owned("A", 1, false)}, {}, {kAskAddress, "There is no valid SKU to create shipment"}, false},
        {"1500 lines", manyLines(1500), {},
         {kAskAddress, "Are you sure want to create a new workflow for 1500 SKUs?"}, true},
        {"1501 lines", manyLines(1501), {},
         {kAskAddress, "Only 1500 SKU is allowed in a workflow.\nPlease exclude some SKUs to create a new workflow."},
         false},
        {"the last question declined", {owned("A"), owned("B")},
         [this](OVStartNewBatch&) {
             // Answers are used up in the order the questions come. The first accepts the address,
             // so that the second declines the creation and not the address.
             alerts.answer(kAlertFirstButton);
             alerts.answer(kAlertSecondButton);
         },
         {kAskAddress, "Are you sure want to create a new workflow for 2 SKUs?"}, false},
        {"a name of blanks", {owned("A")}, name("   "), {"Please enter workflow name"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new id for each case keeps the lines of earlier cases out of this window.
        const QString batchid = QStringLiteral("CHECK-%1").arg(++n);
        addBatch(batchid, c.lines);
        OVStartNewBatch& w = openLoaded(batchid);
        // Alerts pile up over the cases, so the count is taken after opening, and only what the
        // checks add from here on is compared.
        const size_t before = alerts.count();
        // Calling an empty std::function throws, and several cases leave this one empty.
        if (c.arrange) c.arrange(w);
        EXPECT_EQ(w.isPrepareOK(), c.answer);
        QStringList shown;
        for (size_t i = before; i < alerts.count(); ++i) shown << alerts.shown()[i].request.message;
        EXPECT_EQ(shown, c.shown);
        // Only a refusal has to be a warning titled "Invalid". A declined question also returns
        // false, but its last text is the question itself: "1501 lines" gets in here, "the address
        // not confirmed" does not.
        if (!shown.isEmpty() && !c.answer && shown.last() != kAskAddress && !shown.last().startsWith("Are you")) {
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_TRUE(alerts.last().warning);
        }
    }
}

// Tries isDataOK() on both sides of the length limit and on empty names, then presses OK to see
// that a bad name stops the whole step.
TEST_F(Review, TheNameIsCheckedBeforeAnythingIsStoredOrSent) {
    addBatch("NAME", {Line{kBook, 1, true, "Birds", "SELLER", "NONE", QString(), "X00SBXB001"}});
    struct Case {
        QString name;
        bool ok;
        // Null means that the name passes and no alert may appear.
        const char* message;
    };
    const std::vector<Case> cases = {
        {QString(40, QLatin1Char('n')), true, nullptr},
        {QString(41, QLatin1Char('n')), false, "Workflow name is too long. It should be below 40 characters"},
        {QString(), false, "Please enter a workflow name"},
        {QStringLiteral("  \t "), false, "Please enter a workflow name"},
    };
    OVStartNewBatch& w = openLoaded("NAME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        child<QLineEdit>("txtWorkflowName")->setText(c.name);
        const size_t before = alerts.count();
        EXPECT_EQ(w.isDataOK(), c.ok);
        if (c.message) {
            // Stops the test when no alert came, because the next checks would otherwise read an
            // older alert or none.
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.message);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        } else {
            EXPECT_EQ(alerts.count(), before);
        }
    }
    // OK with a name of blanks stores nothing and sends nothing.
    sb.clearRequests();
    child<QLineEdit>("txtWorkflowName")->setText(QStringLiteral("   "));
    // The requests noted so far were cleared before this click, so the zero below counts only what
    // OK itself would send.
    clickOK();
    // The batch still has the name it had before the blanks were typed, and the window has not
    // moved on from its first tab.
    EXPECT_EQ(batchOf("NAME")->name(), "Spring restock");
    EXPECT_EQ(sb.requestCount(), 0);
    EXPECT_EQ(currentTab(), "tab0");
}

// The four lines are chosen so that SKU order, store order and descending quantity order all
// differ; each expected list can therefore come from one ordering only.
TEST_F(Review, TheFilterShowsMatchingLinesInStoreOrderAndSelectAllChangesOnlyThose) {
    // The filter "ab" finds ZZ-2 through "Äbba", XAB-1 through its SKU and MM-4 through
    // "Abstract". QQ-3 matches nowhere, which makes it the line that select-all must leave alone.
    addBatch("FILTER", {Line{"ZZ-2", 2, true, "Äbba Gold"}, Line{"QQ-3", 5, true, "Other"},
                        Line{"XAB-1", 3, true, "Something"}, Line{"MM-4", 1, false, "Abstract"}});
    OVStartNewBatch& w = openLoaded("FILTER");
    // Shown sorted by SKU at first.
    EXPECT_EQ(shownSkus(), (QStringList{"MM-4", "QQ-3", "XAB-1", "ZZ-2"}));
    // The total leaves out the excluded MM-4: 2 + 5 + 3 = 10.
    EXPECT_EQ(summary(), "SKU #: 4, Selected #: 3, Total Qty: 10");

    // Trimmed, letter case and diacritics ignored, in store order.
    child<QLineEdit>("txtSearch")->setText(QStringLiteral(" ab "));
    EXPECT_EQ(shownSkus(), (QStringList{"ZZ-2", "XAB-1", "MM-4"}));
    EXPECT_EQ(w.numberOfRowsInTableView(), 3);

    // Select-all off acts on the shown lines only; the summary counts every line.
    QCheckBox* all = child<QCheckBox>("chkSelectAll");
    // A click toggles the box, so its starting state decides what the click does. It has to be
    // checked here for the first click to exclude lines.
    ASSERT_TRUE(all->isChecked());
    all->click();
    EXPECT_FALSE(lineOf("FILTER", "ZZ-2")->active());
    EXPECT_FALSE(lineOf("FILTER", "XAB-1")->active());
    EXPECT_TRUE(lineOf("FILTER", "QQ-3")->active());
    // Only the hidden QQ-3 is still selected, with its quantity of 5.
    EXPECT_EQ(summary(), "SKU #: 4, Selected #: 1, Total Qty: 5");
    EXPECT_FALSE(ctx()->hasChanges());  // written at once
    // Row 0 is a row of the filtered list, here ZZ-2, which the click has just excluded.
    EXPECT_EQ(w.tableView_willDisplayCell_forTableColumn_row("sku", 0), QColor(Qt::red));
    all->click();
    // MM-4 was excluded from the start, so switching select-all back on selects the shown lines
    // and does not restore what they were before. The total becomes 2 + 5 + 3 + 1 = 11.
    EXPECT_TRUE(lineOf("FILTER", "MM-4")->active());
    EXPECT_EQ(summary(), "SKU #: 4, Selected #: 4, Total Qty: 11");

    // An empty filter shows every line again, in store order.
    child<QLineEdit>("txtSearch")->setText(QString());
    EXPECT_EQ(shownSkus(), (QStringList{"ZZ-2", "QQ-3", "XAB-1", "MM-4"}));
    // A sort change sorts again.
    child<QTableView>("tbProducts")->horizontalHeader()->setSortIndicator(BatchLineTable::Qty, Qt::DescendingOrder);
    EXPECT_EQ(shownSkus(), (QStringList{"QQ-3", "XAB-1", "ZZ-2", "MM-4"}));
}

// 2147483647 + 2000000000 = 4147483647 is beyond a signed 32-bit integer and would wrap to
// -147483649 there, so the sum must be kept in a wider type. The excluded line's 5 is not added.
TEST_F(Review, TheSummaryAddsTheLargestQuantitiesWithoutOverflowing) {
    addBatch("BIG", {Line{"BIG-1", 2147483647, true}, Line{"BIG-2", 2000000000, true}, Line{"BIG-3", 5, false}});
    openLoaded("BIG");
    EXPECT_EQ(summary(), "SKU #: 3, Selected #: 2, Total Qty: 4147483647");
}

// The first half counts the saves of a click that works; the second makes the save fail and looks
// at what remains in memory.
TEST_F(Review, SelectAllWritesEveryShownLineInOneSaveAndShowsASaveThatFails) {
    addBatch("ALL", manyLines(6));
    openLoaded("ALL");
    int saves = 0;
    // Counts completed saves. One per line would give 6 where 1 is expected.
    QObject::connect(ctx(), &StoreContext::didSave, [&saves] { ++saves; });
    QCheckBox* all = child<QCheckBox>("chkSelectAll");
    all->click();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(ctx()->hasChanges());
    EXPECT_EQ(summary(), "SKU #: 6, Selected #: 0, Total Qty: 0");
    // What the store holds, read afresh.
    window.reset();
    // Without the reset the lines could be objects still in memory, and the check would pass even
    // if nothing had been stored. The window is destroyed first, so it is not left using lines
    // from before the reset.
    ctx()->reset();
    for (BatchDetails* line : linesOf("ALL")) EXPECT_FALSE(line->active()) << line->sku().toStdString();
    EXPECT_TRUE(alerts.shown().empty());

    // A save that fails after its retries is shown; the lines stay changed in memory.
    openLoaded("ALL");
    saves = 0;
    // Four failures in a row outlast the retries, as the zero completed saves below show.
    AppDelegate::shared()->persistentStoreCoordinator()->failNextSaves(4, StoreError::kStoreTimeout);
    // setChecked() does not emit clicked(), so this only puts the box in a known state; the click
    // that follows then switches it on and selects the six lines.
    child<QCheckBox>("chkSelectAll")->setChecked(false);
    child<QCheckBox>("chkSelectAll")->click();
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(summary(), "SKU #: 6, Selected #: 6, Total Qty: 6");
    // The six changes are still pending in the context and have not been rolled back.
    EXPECT_EQ(ctx()->updatedObjects().size(), 6);
}

// Types a date into the expiry cell under different marketplaces. A text that fits the
// marketplace's pattern is stored as typed, and one that does not fit clears the value.
TEST_F(Review, EditsAreWrittenAtOnceAndAnExpiryIsKeptOnlyInTheMarketplacesPattern) {
    struct Case {
        const char* marketplace;
        const char* id;
        const char* typed;
        const char* stored;  // nullptr: no value
    };
    // The same text changes its fate with the marketplace: 31/12/2025 is dropped for AMAZON.COM
    // and kept for AMAZON.UK. Single digits are accepted and not padded, so 1/5/2026 stays as it
    // is.
    const std::vector<Case> cases = {
        {"AMAZON.COM", "ATVPDKIKX0DER", "12/31/2025", "12/31/2025"},
        {"AMAZON.COM", "ATVPDKIKX0DER", "31/12/2025", nullptr},
        {"AMAZON.COM", "ATVPDKIKX0DER", "1/5/2026", "1/5/2026"},
        {"AMAZON.COM", "ATVPDKIKX0DER", "", nullptr},
        {"AMAZON.UK", "A1F83G8C2ARO7P", "31/12/2025", "31/12/2025"},
        {"AMAZON.UK", "A1F83G8C2ARO7P", "12/31/2025", nullptr},
        {"AMAZON.DE", "A1PA6795UKMFR9", "2025-12-31", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marketplace) + " " + c.typed);
        selectMarketplace(QLatin1String(c.marketplace), QLatin1String(c.id));
        const QString batchid = QStringLiteral("EXP-%1").arg(++n);
        // The line starts with an expiry, so a null afterwards proves that the edit cleared it and
        // did not merely leave it unset.
        addBatch(batchid, {Line{"E-1", 1, true, "Dated", "SELLER", "NONE", "01/01/2030"}});
        openLoaded(batchid);
        edit(0, BatchLineTable::Exp, QString::fromLatin1(c.typed));
        EXPECT_FALSE(ctx()->hasChanges());
        BatchDetails* line = lineOf(batchid, "E-1");
        if (c.stored) {
            EXPECT_EQ(line->exp(), QString::fromLatin1(c.stored));
        } else {
            EXPECT_TRUE(line->isNull("exp"));
        }
    }
    // The wire form of a date in each pattern.
    EXPECT_EQ(ExpiryDateFormat(false).wireText("12/31/2025"), "2025-12-31");
    EXPECT_EQ(ExpiryDateFormat(true).wireText("31/12/2025"), "2025-12-31");
    EXPECT_EQ(ExpiryDateFormat(true).wireText("12/31/2025"), "");
}

// Refused quantities come first, while the line still has its 3; then accepted edits of several
// columns, which are read back from the store at the end.
TEST_F(Review, QuantityOwnersAndTheSelectBoxAreWrittenAsEdited) {
    addBatch("EDIT", {Line{"Q-1", 3, true, "Qty", "SELLER", "NONE"}});
    openLoaded("EDIT");
    // A quantity is a whole number within what a line takes; anything else
    // is refused with a message and the line keeps its quantity.
    struct Refused {
        QString typed;
        QString message;
    };
    // The last text is too large even for a signed 64-bit integer, yet it must be reported as too
    // large and not as something other than a number.
    for (const Refused& r : {Refused{QStringLiteral("12 boxes"), QStringLiteral("The quantity must be a whole number")},
                             Refused{QStringLiteral("abc"), QStringLiteral("The quantity must be a whole number")},
                             Refused{QStringLiteral("-4"), QStringLiteral("The quantity cannot be below 0")},
                             Refused{QStringLiteral("12345678901234567890"),
                                     QStringLiteral("The quantity cannot be more than 2147483647")}}) {
        SCOPED_TRACE(r.typed.toStdString());
        const size_t before = alerts.count();
        QAbstractItemModel* model = child<QTableView>("tbProducts")->model();
        // The model is called directly because its return value matters here: false tells the view
        // that the edit was not taken.
        EXPECT_FALSE(model->setData(model->index(0, BatchLineTable::Qty), r.typed, Qt::EditRole));
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, r.message);
        EXPECT_EQ(lineOf("EDIT", "Q-1")->qty(), 3);
    }
    // Blanks around the number are ignored, unlike the word after it in "12 boxes".
    edit(0, BatchLineTable::Qty, QStringLiteral(" 12 "));
    EXPECT_EQ(lineOf("EDIT", "Q-1")->qty(), 12);
    EXPECT_EQ(summary(), "SKU #: 1, Selected #: 1, Total Qty: 12");
    // Zero may be typed and stored. It is the check before a plan that refuses it, and only on an
    // included line.
    edit(0, BatchLineTable::Qty, QStringLiteral("0"));
    EXPECT_EQ(lineOf("EDIT", "Q-1")->qty(), 0);
    edit(0, BatchLineTable::LabelOwner, QStringLiteral("AMAZON"));
    edit(0, BatchLineTable::PrepOwner, QStringLiteral("SELLER"));
    edit(0, BatchLineTable::Select, Qt::Unchecked);
    EXPECT_EQ(summary(), "SKU #: 1, Selected #: 0, Total Qty: 0");
    EXPECT_FALSE(ctx()->hasChanges());
    // What the store holds, read afresh.
    window.reset();
    ctx()->reset();
    BatchDetails* stored = lineOf("EDIT", "Q-1");
    EXPECT_EQ(stored->qty(), 0);
    EXPECT_EQ(stored->labelowner(), "AMAZON");
    EXPECT_EQ(stored->prepowner(), "SELLER");
    EXPECT_FALSE(stored->active());
}

// A quantity edit that SQLite refuses to store is shown; the edit stays in
// the window and goes in with the next save that works.
TEST_F(Review, ALineEditTheStoreRefusesIsShown) {
    addBatch("REFUSED", {Line{"R-1", 3, true, "Refused", "SELLER", "NONE"}});
    openLoaded("REFUSED");
    // Opens a second store on the same data folder, so it sees what was written and not what the
    // window's context holds. The result is -1 when the line is not found, which no accepted
    // quantity can be.
    const auto storedQuantity = [&] {
        PersistentStore file(Paths::dataFolder());
        const QList<BatchDetails*> lines = file.mainContext()->fetchObjects<BatchDetails>(
            BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), QStringLiteral("REFUSED"))));
        return lines.isEmpty() ? qint64(-1) : lines.first()->qty();
    };
    {
        // Writes are refused only while this object lives, so the block ends right after the edit
        // and the later save can work.
        const StoreWritesRefused refused(QStringLiteral("BatchDetails"));
        edit(0, BatchLineTable::Qty, QStringLiteral("7"));
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    // The window shows the new 7 while the store still has 3.
    EXPECT_EQ(summary(), "SKU #: 1, Selected #: 1, Total Qty: 7");
    EXPECT_EQ(storedQuantity(), 3);

    edit(0, BatchLineTable::Qty, QStringLiteral("8"));
    // Still the one alert from before: the second edit was saved without a message, and nothing is
    // left pending.
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_FALSE(ctx()->hasChanges());
    EXPECT_EQ(storedQuantity(), 8);
}

// Follows one address from the box to the label, then checks the label's layout directly on
// addresses built by hand.
TEST_F(Review, TheSettingsAddressIsPreselectedAndShownAsTheLabelSays) {
    addBatch("ADDR", {Line{"A-1"}});
    // A second entry of the book, as gathered from a shipped plan.
    ShipFromPlanSummary other;
    // Gives the plan an address to fill in; the assignments through the arrow below need a value
    // to be there.
    other.sourceAddress = ShipFromAddressInput{};
    other.sourceAddress->name = QStringLiteral("Depot");
    other.sourceAddress->addressLine1 = QStringLiteral("12 Oak Road");
    other.sourceAddress->city = QStringLiteral("Leeds");
    other.sourceAddress->countryCode = QStringLiteral("GB");
    // Saved as not the default, so the address from the settings stays the preselected one.
    ShippingFromAddressUtils::saveAddress_isDefault(other, false);
    save();

    openLoaded("ADDR");
    QComboBox* box = child<QComboBox>("cboAddresss");
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "Pat Seller - 1 Main St, Springfield, IL 62701, US");
    EXPECT_EQ(child<QLabel>("lblAddress")->text(), "Pat Seller\n1 Main St\nSpringfield, IL 62701, US\n☎ 5550100");
    box->setCurrentIndex(box->findText(QStringLiteral("Depot - 12 Oak Road, Leeds, GB")));
    // The box text leaves out a missing state and postal code, but the label keeps their
    // separators, hence the gap between the commas.
    EXPECT_EQ(child<QLabel>("lblAddress")->text(), "Depot\n12 Oak Road\nLeeds,  , GB");
    box->setEditText(QStringLiteral("Somewhere else"));
    // Typed text that matches no entry selects nothing and empties the label. This is the state
    // that the check before a plan answers with "Please select a Ship From Address".
    EXPECT_EQ(window->selectedAddress(), nullptr);
    EXPECT_EQ(child<QLabel>("lblAddress")->text(), "");

    struct Case {
        const char* what;
        // Runs after the common fields are set, so a case adds only what it is about.
        std::function<void(ShipFromAddress&)> fill;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"phone and e-mail",
         [](ShipFromAddress& a) {
             a.setCompany("Birds Ltd");
             a.setLine2("Unit 4");
             a.setPhone("555");
             a.setEmail("p@x.org");
         },
         "Pat - Birds Ltd\n1 Main St - Unit 4\nSpringfield, IL 62701, US\n☎ 555 ✉ p@x.org"},
        {"e-mail alone", [](ShipFromAddress& a) { a.setEmail("p@x.org"); },
         "Pat\n1 Main St\nSpringfield, IL 62701, US\n✉ p@x.org"},
        {"neither", [](ShipFromAddress&) {}, "Pat\n1 Main St\nSpringfield, IL 62701, US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipFromAddress a;
        a.setName("Pat");
        a.setLine1("1 Main St");
        a.setCity("Springfield");
        a.setState("IL");
        a.setPostalcode("62701");
        a.setCountry("US");
        c.fill(a);
        // The expected text is decoded as UTF-8 because the phone and envelope signs are outside
        // Latin-1. Their line appears only when there is a phone or an e-mail, and company and
        // second address line are joined with a dash.
        EXPECT_EQ(OVStartNewBatch::addressDisplayText(a), QString::fromUtf8(c.text));
    }
}

// No batch is added under this id, so the window has nothing to load. It must say so once, send no
// request and keep OK disabled.
TEST_F(Review, ABatchThatIsNotThereLeavesOnlyCancel) {
    OVStartNewBatch& w = open("NOPE");
    EXPECT_EQ(alertTexts(), (QStringList{"Cannot find the batch"}));
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_FALSE(child<QPushButton>("cmdOK")->isEnabled());
    EXPECT_EQ(sb.requestCount(), 0);
    child<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.AllowContinue());
    EXPECT_FALSE(w.openSTAInweb());
}

// Opens the same batch three times, each time with another table out of reach. A failed read has
// to show up as an error and must not be taken for an empty result.
TEST_F(Review, TablesThatCannotBeReadAtTheFirstShowingAreShownAndNothingIsReadAsMissing) {
    addBatch("UNREAD", {owned("U-1", 2), owned("U-2")});
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(QStringLiteral("F-UNREAD"));
    feed->setStaid(QStringLiteral("UNREAD"));
    feed->setSkucount(2);
    // Deliberately more than the batch's two lines could ever give, so a count rewritten from
    // them, or from no lines, would no longer be 5.
    feed->setReadycount(5);
    save();
    // Read through a separate store to get the written value; -1 means that the feed is not found.
    const auto storedReadyCount = [&] {
        PersistentStore file(Paths::dataFolder());
        const QList<Feed*> feeds = file.mainContext()->fetchObjects<Feed>(
            Feed::fetchRequest().where(Predicate::equal(QStringLiteral("staid"), QStringLiteral("UNREAD"))));
        return feeds.isEmpty() ? qint64(-1) : qint64(feeds.first()->readycount());
    };
    // Joins title and message, so that one text can be filtered by table name and also tested for
    // the "Error: " title. Starting at an index leaves out the alerts of earlier openings.
    const auto shownSince = [&](size_t from) {
        QStringList texts;
        const auto shown = alerts.shown();
        for (size_t i = from; i < shown.size(); ++i) {
            texts << shown[i].request.windowTitle + QStringLiteral(": ") + shown[i].request.message;
        }
        return texts;
    };

    // The batch row: the store's error, not a batch that is not there; only Cancel is left.
    {
        // The table is away only within the block, that is, while the window opens. The later
        // checks read the store again and need the tables back.
        const StoreTableAway away(QStringLiteral("Batch"));
        open("UNREAD");
    }
    ASSERT_EQ(alerts.count(), 1u) << shownSince(0).join(" | ").toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Batch"))) << alerts.last().message.toStdString();
    EXPECT_FALSE(child<QPushButton>("cmdOK")->isEnabled());
    EXPECT_EQ(sb.requestCount(), 0);

    // The lines: the ready count stored with the feed is not rewritten from lines that were not read.
    size_t from = alerts.count();
    {
        const StoreTableAway away(QStringLiteral("BatchDetails"));
        open("UNREAD");
    }
    // Any number of alerts naming the table will do here, while the feed's failed read further
    // down has to be shown exactly once.
    EXPECT_FALSE(shownSince(from).filter(QStringLiteral("BatchDetails")).isEmpty())
        << shownSince(from).join(" | ").toStdString();
    EXPECT_EQ(storedReadyCount(), 5);

    // The feed: its failed read is shown.
    from = alerts.count();
    {
        const StoreTableAway away(QStringLiteral("Feed"));
        open("UNREAD");
    }
    const QStringList feedShown = shownSince(from).filter(QStringLiteral("Feed"));
    ASSERT_EQ(feedShown.size(), 1) << shownSince(from).join(" | ").toStdString();
    EXPECT_TRUE(feedShown.first().startsWith(QStringLiteral("Error: "))) << feedShown.first().toStdString();
    EXPECT_EQ(storedReadyCount(), 5);
}

// Tries the same close() twice, first while busy and then idle, so the busy state alone makes the
// difference.
TEST_F(Review, ClosingFromTheTitleBarIsCancelAndIsIgnoredWhileBusy) {
    addBatch("CLOSE", {Line{"C-1"}});
    OVStartNewBatch& w = openLoaded("CLOSE");
    // The window has to be visible first, or the check that the busy window stays open could not
    // hold.
    w.show();
    w.controlStatus(true);
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.controlStatus(false);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.AllowContinue());
}
