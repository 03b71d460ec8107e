// The price correction dialog, the range check that opens it, the EU number
// warning and the listing restriction window, each driven by a script.
#include "app/Settings.h"
#include "app/store/StoreEntities.h"
#include "catalog/InlineChangePrice.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "catalog/RestrictionAPI.h"
#include "catalog/ShowListingRestriction.h"
#include "catalog/WarningNumericNumberEU.h"
#include "platform/Browser.h"
#include "platform/Modal.h"

#include "support/QtPrinters.h"
#include "support/ScriptedModal.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Looks a widget up by object name and type among the dialog's descendants. EXPECT_NE does not end
// the test, so after a missing name the caller gets null. click and type test for that, while the
// steps that chain a getter onto the result rely on the name being there.
template <class W>
W* child(QDialog& dialog, const char* name) {
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// QPushButton::click runs the connected slots before it returns, so a step can check d.isVisible()
// on the next line and see what the button did.
void click(QDialog& dialog, const char* name) {
    if (QPushButton* button = child<QPushButton>(dialog, name)) button->click();
}

// Enters text through key events on the field instead of setText, so the dialog reacts as it would
// to a user. selectAll comes first so that the first key replaces the old text instead of adding
// to it.
void type(QDialog& dialog, const char* name, const QString& text) {
    if (QLineEdit* field = child<QLineEdit>(dialog, name)) {
        field->selectAll();
        if (text.isEmpty()) {
            // Typing an empty string would send no key at all and leave the old text standing. The
            // Delete key removes the selection instead.
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            QTest::keyClicks(field, text);
        }
    }
}

// The arguments go in the order price, markup, minimum, maximum. The other fields keep their
// defaults.
OVProductDetails product(float price, float markup, float min, float max) {
    OVProductDetails p;
    p.price = price;
    p.markup = markup;
    p.minprice = min;
    p.maxprice = max;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- price correction

TEST(PriceCorrection, TheCheckAtEveryKeystroke) {
    struct Case {
        const char *price, *markup, *min, *max;
        const char* total;
        const char* message;
        bool ok;
    };
    // The sum of price and markup is what gets compared: 4 + 0.99 gives 4.99 and misses a minimum
    // of 5. Both bounds are inclusive. The bounds are checked against each other first: 10 in
    // 20..15 is also below its minimum, yet the message is about the maximum. An empty markup
    // counts as 0, and a dollar sign or a thousands comma is accepted. For an unreadable price the
    // total still shows 0.00, but the check refuses it.
    const Case cases[] = {
        {"10.00", "2.00", "11.00", "15.00", "12.00", "Prices are valid", true},
        {"10", "0", "20", "15", "10.00", "Max price 15.00 must be greater than or equal to Min Price 20.00", false},
        {"99", "", "0", "0", "99.00", "Prices are valid", true},
        {"15", "0", "0", "15", "15.00", "Prices are valid", true},
        {"15.01", "0", "0", "15", "15.01", "The sell price 15.01 must be between 0.00 and 15.00", false},
        // A maximum of 0 or below sets no upper limit.
        {"12", "0", "5", "0", "12.00", "Prices are valid", true},
        {"12", "0", "5", "-1", "12.00", "Prices are valid", true},
        {"4", "0", "5", "0", "4.00", "The sell price 4.00 must be between 5.00 and 0.00", false},
        {"5", "0", "5", "9", "5.00", "Prices are valid", true},
        {"4", "0.99", "5", "9", "4.99", "The sell price 4.99 must be between 5.00 and 9.00", false},
        {"$8", "$1", "$9", "$9", "9.00", "Prices are valid", true},
        {"1,299.00", "", "0", "0", "1299.00", "Prices are valid", true},
        // A text that is not an amount is never taken as 0.
        {"abc", "0", "0", "0", "0.00", "abc is not an amount", false},
        {"12", "0", "5", "20 USD", "12.00", "20 USD is not an amount", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << "+" << c.markup << " in " << c.min << ".." << c.max);
        InlineChangePrice dialog;
        // Price, markup and minimum are set before the maximum is typed, so the check run by the
        // last keystroke sees all four values of the case.
        dialog.txtPrice()->setText(c.price);
        dialog.txtMarkup()->setText(c.markup);
        dialog.txtMin()->setText(c.min);
        type(dialog, "txtMax", c.max);  // typed: the check runs on the keystroke
        EXPECT_EQ(dialog.txtTotal()->text(), QString::fromLatin1(c.total));
        EXPECT_EQ(dialog.lblMsg()->text(), QString::fromLatin1(c.message));
        // testPrice has to agree with the message: it is true just for the rows that read "Prices
        // are valid".
        EXPECT_EQ(dialog.testPrice(), c.ok);
    }
}

TEST(PriceCorrection, OkWritesTheProductBackOnlyWhenTheCheckPasses) {
    ScriptedModal modal;
    OVProductDetails p = product(15.00f, 6.00f, 10.00f, 20.00f);
    // The step is only queued here. It runs once isPriceOK has opened the dialog, so the
    // expectations inside it are evaluated during that later call.
    modal.then([](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "txtPrice")->text(), "15.00");
        EXPECT_EQ(child<QLineEdit>(d, "txtMarkup")->text(), "6.00");
        EXPECT_EQ(child<QLineEdit>(d, "txtMin")->text(), "10.00");
        EXPECT_EQ(child<QLineEdit>(d, "txtMax")->text(), "20.00");
        // Total and message are already filled in when the dialog opens, before any key: 15.00 +
        // 6.00 = 21.00, which is above 20.00.
        EXPECT_EQ(child<QLabel>(d, "txtTotal")->text(), "21.00");
        EXPECT_EQ(child<QLabel>(d, "lblMsg")->text(), "The sell price 21.00 must be between 10.00 and 20.00");
        click(d, "cmdOK");  // refused: the dialog stays open
        EXPECT_TRUE(d.isVisible());
        // 15 + 2.5 = 17.50 would already fit under the old maximum of 20. Raising that to 25 as
        // well shows that an edited bound is written back along with the markup.
        type(d, "txtMarkup", "2.5");
        type(d, "txtMax", "$25");
        click(d, "cmdOK");
        EXPECT_FALSE(d.isVisible());
    });
    // isPriceOK takes the product by reference and returns the outcome of the dialog, so p holds
    // the accepted amounts after the call.
    EXPECT_TRUE(ProcessOffers::isPriceOK(p));
    EXPECT_EQ(modal.opened(), std::vector<QString>{"InlineChangePrice"});
    EXPECT_FLOAT_EQ(p.price, 15.00f);
    EXPECT_FLOAT_EQ(p.markup, 2.5f);
    EXPECT_FLOAT_EQ(p.minprice, 10.00f);
    EXPECT_FLOAT_EQ(p.maxprice, 25.00f);
}

TEST(PriceCorrection, CancelAndTheTitleBarLeaveTheProductAlone) {
    ScriptedModal modal;
    OVProductDetails p = product(15.00f, 6.00f, 10.00f, 20.00f);
    modal.then([](QDialog& d) {
        // A markup of 0 gives 15 in 10..20, which would pass the check. The false result below
        // therefore comes from Cancel and not from a refused price.
        type(d, "txtMarkup", "0");
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(ProcessOffers::isPriceOK(p));
    EXPECT_FLOAT_EQ(p.markup, 6.00f);
    // No step left: the window is closed as by its title bar.
    EXPECT_FALSE(ProcessOffers::isPriceOK(p));
    // The second call opened a window too, because p still had its markup of 6 and so a total of
    // 21 against a maximum of 20.
    EXPECT_EQ(modal.opened().size(), 2u);
}

TEST(PriceCorrection, TheRangeCheckOpensTheDialogOnlyOutsideTheBounds) {
    ScriptedModal modal;
    struct Case {
        OVProductDetails p;
        bool opens;
    };
    // 15 + 6 = 21 is above 20 and opens the dialog, while 10 in 10..10 passes because the bounds
    // are inclusive. Each bound also works alone: 4 fails a minimum of 5 without a maximum, and 6
    // fails a maximum of 5 with a minimum of 0.
    const Case cases[] = {
        {product(15, 0, 10, 20), false}, {product(15, 6, 10, 20), true},   {product(99, 0, 0, 0), false},
        {product(12, 0, 5, 0), false},   {product(10, 0, 10, 10), false}, {product(4, 0, 0, 5), false},
        {product(4, 0, 5, 0), true},
        {product(6, 0, 0, 5), true},
    };
    // One ScriptedModal serves all the cases and its list of opened dialogs keeps growing, so the
    // expected count is carried along from case to case.
    size_t opened = 0;
    // Taken by value because the table is const, while isPriceOK needs a product it may write to.
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.price << "+" << c.p.markup << " in " << c.p.minprice << ".." << c.p.maxprice);
        const bool ok = ProcessOffers::isPriceOK(c.p);
        if (c.opens) ++opened;
        EXPECT_EQ(modal.opened().size(), opened);
        EXPECT_EQ(ok, !c.opens);  // the unscripted dialog closes like Cancel
    }
}

// A row keeps its amounts as texts. 15 + 6 = 21 lies outside 10..20, so the dialog opens; the step
// then enters 12.50 with an empty markup, and that total is in range.
TEST(PriceCorrection, AScanListRowGetsTheAmountsTheDialogAccepted) {
    ScriptedModal modal;
    ScanListObject row;
    row.setPriceTotal("15");
    row.setMarkup("6");
    row.setMin("10");
    row.setMax("20");
    modal.then([](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "txtPrice")->text(), "15");  // the stored texts unchanged
        type(d, "txtPrice", "$12.50");
        type(d, "txtMarkup", "");
        click(d, "cmdOK");
    });
    EXPECT_TRUE(ProcessOffers::isPriceOK1(row));
    // What the check read is what the row keeps, in the stored form.
    EXPECT_EQ(row.priceTotal(), "12.50");
    // The emptied markup is stored as 0.00, and the bounds nobody touched are rewritten too, from
    // "10" to "10.00".
    EXPECT_EQ(row.markup(), "0.00");
    EXPECT_EQ(row.min(), "10.00");
    EXPECT_EQ(row.max(), "20.00");

    // A missing bound or price passes at once.
    ScanListObject open;
    // No maximum is set on this row, so 50 is not held against anything and the dialog stays shut.
    open.setPriceTotal("50");
    open.setMin("10");
    EXPECT_TRUE(ProcessOffers::isPriceOK1(open));
    ScanListObject inRange;
    inRange.setPriceTotal("$15");
    inRange.setMarkup("1");
    inRange.setMin("10");
    inRange.setMax("20");
    EXPECT_TRUE(ProcessOffers::isPriceOK1(inRange));
    // Still the one dialog of the first row: neither the row without a maximum nor 15 + 1 = 16 in
    // 10..20 opened another.
    EXPECT_EQ(modal.opened().size(), 1u);
}

// ---------------------------------------------------------------- EU number warning

TEST(EUNumberWarning, TheBoxStoresWhetherToShowItAgain) {
    ScriptedModal modal;
    // Settings are shared by all tests in the process, so a value left by another test has to go
    // before the unticked start can be checked.
    Settings::shared().remove("NumericEUWarning");
    {
        WarningNumericNumberEU warning;
        warning.InitMe();
        EXPECT_FALSE(warning.chkDoNotShow()->isChecked());
        modal.then([](QDialog& d) {
            child<QCheckBox>(d, "chkDoNotShow")->setChecked(true);
            click(d, "cmdOK");
        });
        Modal::run(warning);
    }
    EXPECT_EQ(Settings::shared().stringValue("NumericEUWarning"), "1");
    // Written through to the file at once.
    EXPECT_TRUE(QFile(Settings::shared().fileName()).exists());
    QSettings file(Settings::shared().fileName(), QSettings::IniFormat);
    // Settings::storageKey gives the name under which the value stands in the file, so a direct
    // read has to go through it.
    EXPECT_EQ(file.value(Settings::storageKey("NumericEUWarning")).toString(), "1");
    {
        // A new warning takes its tick from the stored "1" in InitMe. Unticking the box stores "0"
        // and does not remove the setting.
        WarningNumericNumberEU warning;
        warning.InitMe();
        EXPECT_TRUE(warning.chkDoNotShow()->isChecked());
        modal.then([](QDialog& d) {
            child<QCheckBox>(d, "chkDoNotShow")->setChecked(false);
            click(d, "cmdOK");
        });
        Modal::run(warning);
    }
    EXPECT_EQ(Settings::shared().stringValue("NumericEUWarning"), "0");
}

// Ticked and then closed from the title bar: kept as it was ticked.
TEST(EUNumberWarning, TheBoxIsKeptAsItIsTickedHoweverTheWarningCloses) {
    ScriptedModal modal;
    Settings::shared().remove("NumericEUWarning");
    WarningNumericNumberEU warning;
    warning.InitMe();
    modal.then([](QDialog& d) {
        child<QCheckBox>(d, "chkDoNotShow")->click();
        // The value is already stored while the window is still open. That is why closing without
        // OK, on the next line, loses nothing.
        EXPECT_EQ(Settings::shared().stringValue("NumericEUWarning"), "1");
        d.close();
    });
    Modal::run(warning);
    EXPECT_EQ(Settings::shared().stringValue("NumericEUWarning"), "1");
}

TEST(EUNumberWarning, TheInstructionLinkLeavesTheWarningOpen) {
    ScriptedModal modal;
    RecordingBrowser browser;
    // The stored address ends in a slash, and the page name is joined to it without doubling that
    // slash.
    Settings::shared().setValue("MakerWebsiteURL", "https://help.example.com/");
    WarningNumericNumberEU warning;
    warning.InitMe();
    modal.then([](QDialog& d) {
        click(d, "cmdShowInstruction");
        click(d, "cmdShowInstruction");
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdOK");
    });
    Modal::run(warning);
    EXPECT_EQ(browser.opened(), (QList<QUrl>{QUrl("https://help.example.com/Europe"), QUrl("https://help.example.com/Europe")}));
    Settings::shared().remove("MakerWebsiteURL");
    // With the setting removed, instructionPage falls back to its built-in address, so it reads
    // the setting at the time of the call.
    EXPECT_EQ(WarningNumericNumberEU::instructionPage(), QUrl("https://www.nimbrel.com/Europe"));
}

// ---------------------------------------------------------------- listing restriction

namespace {

// Needs a reply that holds at least one restriction, since first() is taken without a further
// check. The restriction is returned by value and so outlives the local result.
Restriction firstRestriction(const char* json) {
    const RestrictionResult result = RestrictionAPI::readRestrictionsReply(json);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.isRestricted());
    return result.restrictions->first();
}

// Two restrictions, two reasons in the first and two links in the first reason: a window that
// picked any other entry would show a different text or open a different page.
const char* kApprovalRequired = R"({"restrictions": [{"marketplaceId": "ATVPDKIKX0DER", "conditionType": "used_good",
  "reasons": [{"message": "You need approval to list in this brand.", "reasonCode": "APPROVAL_REQUIRED",
    "links": [{"resource": "https://sellercentral.amazon.com/hz/approvalrequest/restrictions/approve?asin=B0000000X1",
               "verb": "GET", "title": "Request Approval via Seller Central.", "type": "text/html"},
              {"resource": "https://sellercentral.amazon.com/other", "verb": "GET", "title": "Other"}]},
    {"message": "Second reason", "reasonCode": "NOT_ELIGIBLE"}]},
  {"marketplaceId": "ATVPDKIKX0DER", "conditionType": "used_good", "reasons": [{"message": "Another"}]}]})";

}  // namespace

TEST(ListingRestrictionWindow, ShowsTheFirstReasonAndOpensItsFirstLink) {
    ScriptedModal modal;
    RecordingBrowser browser;
    ShowListingRestriction window;
    // The restriction has to be in place before Modal::run, which returns only after the window
    // has closed.
    window.restriction = firstRestriction(kApprovalRequired);
    modal.then([](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, "lblError")->text(), "You need approval to list in this brand.");
        QPushButton* request = child<QPushButton>(d, "cmdRequest");
        EXPECT_TRUE(request->isVisible());
        EXPECT_EQ(request->text(), "Request Approval via Seller Central.");
        request->click();
        request->click();
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdContinue");
    });
    Modal::run(window);
    // Continue was what closed the window. The two clicks on the request button before it opened
    // the same page twice and left the window up.
    EXPECT_TRUE(window.isContinue());
    const QUrl page("https://sellercentral.amazon.com/hz/approvalrequest/restrictions/approve?asin=B0000000X1");
    EXPECT_EQ(browser.opened(), (QList<QUrl>{page, page}));
}

TEST(ListingRestrictionWindow, StopAndAReasonWithoutLinks) {
    ScriptedModal modal;
    RecordingBrowser browser;
    ShowListingRestriction window;
    // Here "restrictions" and "reasons" are single objects instead of arrays. The reader takes
    // each as a list of one.
    window.restriction = firstRestriction(R"({"restrictions": {"marketplaceId": "X", "conditionType": "new_new",
        "reasons": {"message": "Not eligible in this condition.", "reasonCode": "NOT_ELIGIBLE"}}})");
    modal.then([](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, "lblError")->text(), "Not eligible in this condition.");
        // The dialog is on screen while the step runs, so isVisible being false means that the
        // button itself is hidden.
        EXPECT_FALSE(child<QPushButton>(d, "cmdRequest")->isVisible());
        click(d, "cmdStop");
    });
    Modal::run(window);
    EXPECT_FALSE(window.isContinue());
    EXPECT_TRUE(browser.opened().isEmpty());
}

TEST(ListingRestrictionWindow, ARestrictionWithoutReasonsKeepsTheLayoutText) {
    ScriptedModal modal;
    ShowListingRestriction window;
    // Read before the window runs, so that the step can tell whether showing a restriction without
    // reasons replaced the text.
    const QString layoutText = window.lblError()->text();
    window.restriction = firstRestriction(R"({"restrictions": [{"marketplaceId": "X", "conditionType": "new_new"}]})");
    modal.then([&](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, "lblError")->text(), layoutText);
        EXPECT_FALSE(child<QPushButton>(d, "cmdRequest")->isVisible());
    });
    Modal::run(window);  // closed from the title bar: like Stop
    EXPECT_FALSE(window.isContinue());
}

TEST(ListingRestrictionWindow, OnlyWebAddressesFromTheReplyAreOpened) {
    ScriptedModal modal;
    RecordingBrowser browser;
    ShowListingRestriction window;
    // The link names a local file. Clicking the request button must hand nothing to the browser,
    // yet the window goes on working and Continue still counts.
    window.restriction = firstRestriction(R"({"restrictions": [{"reasons": [{"message": "m",
        "links": [{"resource": "file:///etc/passwd", "title": "Open"}]}]}]})");
    modal.then([](QDialog& d) {
        click(d, "cmdRequest");
        click(d, "cmdContinue");
    });
    Modal::run(window);
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(window.isContinue());
}
