// The detailed listing window over the sandbox: opening and filling, the
// lookups in their order, the offer lists, the calculators and profit, and
// taking an offer's price.
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include "DetailedListingTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

using namespace DetailedTest;

namespace {

// Each test drives one real window against the sandbox: it opens the window for a product, runs a
// scripted step while the dialog is up, and then reads what was drawn. The step works on the
// dialog's child widgets by object name, as a seller would. After it returns, the test checks what
// left the window: the sandbox's request log, the alerts, the host and the product record. The
// sandbox, the lookups and the window are shared by all openings within a test, so an opening can
// be checked for leftovers of the one before.
class DetailedListingWindow : public ::testing::Test {
protected:
    // Runs after the members are built, so the window already exists when these values are
    // written. The tests therefore depend on the window reading its settings at each opening, not
    // in its constructor. Several tests overwrite a value here before they open the window or
    // between two openings.
    void SetUp() override {
        Settings& s = Settings::shared();
        s.setValue("marketplaceIndex", "AMAZON.COM");
        s.setValue("CalculatorType", "fba");
        s.setValue("ShowKeepaGraph", "0");
        s.setValue("FirstPound", "2.66");
        s.setValue("AdditionalPound", "0.51");
        s.setValue("totalPrice", "25");
    }

    // Opens the window for `product`; `step` runs while it is shown.
    int open(const std::shared_ptr<OVProductDetails>& product, ScriptedModal::Step step) {
        // The step has to be handed over first, because openFor returns only with the dialog's
        // result. A step ends by closing the dialog itself.
        modal.then(std::move(step));
        return window.openFor(&host, product);
    }

    static void close(QDialog& dialog) { child<QPushButton>(dialog, "cmdClose")->click(); }

    // Marketplace requests of the sandbox under `prefix`, in order.
    QList<SandboxRequest> requests(const QString& prefix) { return fx.sandbox.requests(prefix); }
    // Reads the price out of the newest fee request's JSON body. It gives -1 when no fee request
    // was made, while a body without the expected fields gives 0, since missing Qt JSON values
    // turn into empty objects and then into 0. The two failures can thus be told apart in a test's
    // output.
    double lastFeeAmount() {
        const auto last = fx.sandbox.lastRequest("/products/fees");
        if (!last) return -1;
        const QJsonObject body = QJsonDocument::fromJson(last->body).object();
        return body["FeesEstimateRequest"]
            .toObject()["PriceToEstimateFees"]
            .toObject()["ListingPrice"]
            .toObject()["Amount"]
            .toDouble();
    }

    // The order of these members matters: lookups takes a reference to fx.sandbox, and window
    // takes the address of host and the lookups. C++ builds them from top to bottom and destroys
    // them in reverse, so the window goes before the things it points to.
    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingHost host;
    std::shared_ptr<SandboxLookups> lookups = std::make_shared<SandboxLookups>(fx.sandbox);
    OVDetailedListing window{&host, lookups};
};

// The first two rows of a list can cost the same, as the two $8.49 rows do, and then their order
// between themselves is not promised. Sorting just that pair lets a test compare the codes without
// fixing the order; the third row keeps its own check.
QStringList sortedPair(const QStringList& codes) {
    QStringList first = codes.mid(0, 2);
    first.sort();
    return first;
}

}  // namespace

TEST_F(DetailedListingWindow, AFixtureBookOpensWithItsOffersSortedAndTotalled) {
    QStringList progress;
    // The lambda holds a reference to the local list and the connection lasts as long as the
    // window, which outlives the test body. The window must therefore not be opened again once the
    // body has returned.
    QObject::connect(&window, &OVDetailedListing::progressShown, [&](const QString& t) { progress << t; });
    const auto book = fixtureBook();

    const int result = open(book, [&](QDialog& d) {
        EXPECT_EQ(text(d, "lblTitle"), "Warehouse Birds: A Field Guide (paperback)");
        EXPECT_EQ(text(d, "lblASIN"), "0306406152");
        EXPECT_EQ(text(d, "lblUPC"), "0306406152");  // no UPC: the ISBN
        EXPECT_EQ(text(d, "lblSaleRank"), QLocale().toString(1200));
        EXPECT_EQ(text(d, "lblCategory"), "Books");

        // Counts from the New payload's summary; buy boxes of both conditions.
        EXPECT_EQ(text(d, "lblFbACounter"), "1 FBA");
        EXPECT_EQ(text(d, "lblUsedCounter"), "3 Used");
        EXPECT_EQ(text(d, "lblNewCounter"), "1 New");
        EXPECT_EQ(text(d, "lblNewBB"), "$14.99");
        EXPECT_EQ(text(d, "lblUsedBB"), "$9.99");

        // FBA: the used FBA offer and the summary's used FBA price, then the new FBA price.
        EXPECT_EQ(titles(priceButtons(d, "lstFBA")), QStringList({"$8.49", "$8.49", "$14.99"}));
        const QStringList fbaCodes = conditionCodes(d, "lstFBA");
        ASSERT_EQ(fbaCodes.size(), 3);
        EXPECT_EQ(sortedPair(fbaCodes), QStringList({"G", "used"}));
        EXPECT_EQ(fbaCodes[2], "N");
        // Used merchant offers, cheapest first, with their codes.
        EXPECT_EQ(titles(priceButtons(d, "lstUsed")), QStringList({"$7.74", "$7.74", "$9.99"}));
        const QStringList usedCodes = conditionCodes(d, "lstUsed");
        ASSERT_EQ(usedCodes.size(), 3);
        EXPECT_EQ(sortedPair(usedCodes), QStringList({"A", "used"}));
        EXPECT_EQ(usedCodes[2], "Used very_good");
        // New merchant offers, without codes.
        EXPECT_EQ(titles(priceButtons(d, "lstNew")), QStringList({"$16.49"}));
        EXPECT_TRUE(conditionCodes(d, "lstNew").isEmpty());
        for (const auto& [list, color] : {std::pair{"lstFBA", OVDetailedListing::fbaColor()},
                                          std::pair{"lstUsed", OVDetailedListing::usedColor()},
                                          std::pair{"lstNew", OVDetailedListing::newColor()}}) {
            // A list without buttons would pass this loop unchecked, so the title checks above
            // must come first to prove that each list has rows.
            for (QPushButton* b : priceButtons(d, list)) EXPECT_TRUE(b->styleSheet().contains(color.name())) << list;
        }

        // Priced by the screen's rule (NEW - Lowest FBA), fees estimated at that price.
        EXPECT_EQ(text(d, "txtPrice"), "14.99");
        EXPECT_EQ(text(d, "lblCalculatorType"), "FBA Calculator");
        EXPECT_EQ(child<QPushButton>(d, "cmdFBAFee")->text(), "FBA Fee");
        EXPECT_EQ(text(d, "lblFBAReferralFee"), "Referral Fee (15.00)%");
        // 15 % of 14.99 is 2.2485, shown as $2.25. With closing 1.80 and FBA fee 3.22 the total is
        // 7.2685, shown as $7.27, and 14.99 less that leaves the $7.72 profit. Shipping adds
        // nothing here although the book weighs 1.20 lb, since no cost per pound is set in this
        // test.
        EXPECT_EQ(text(d, "lblFBAReferralFeeAmt"), "$2.25");
        EXPECT_EQ(text(d, "lblFBAClosingFee"), "$1.80");
        EXPECT_EQ(text(d, "lblFBAFee"), "$3.22");
        EXPECT_EQ(text(d, "lblShip2Amazon"), "Ship to Customer (1.20 lb)");
        EXPECT_EQ(text(d, "lblCostPerPound"), "Ship Cost per pound:");
        EXPECT_EQ(text(d, "lblFBATotalAmt"), "$7.27");
        EXPECT_EQ(text(d, "txtFBAPrice"), "$7.27");
        EXPECT_EQ(text(d, "txtProfit"), "$7.72");
        EXPECT_EQ(text(d, "spMinPrice"), "0.00");
        EXPECT_EQ(text(d, "spMaxPrice"), "0.00");

        // The lists are drawn and then dropped; price and counts stay.
        const OVMyPrice& all = detailed(d).AllPrices();
        EXPECT_TRUE(all.sortedAllFBAPrices.empty() && all.sortedNewPrices_BB.empty());
        EXPECT_FLOAT_EQ(all.price, 14.99f);
        EXPECT_EQ(all.totalUsed, 3);
        EXPECT_FALSE(child<QWidget>(d, "lstProgress")->isVisible());
        close(d);
    });

    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(progress, QStringList({"Get New Offers", "Get Used Offers", "Get Free Preview", "Show data"}));
    // The prefix covers both the pricing and the fee calls, so a count of three also shows that
    // filling the price field during opening did not trigger a second estimate.
    const QList<SandboxRequest> asked = requests("/products/");
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].queryValue("ItemCondition"), "New");
    EXPECT_EQ(asked[1].queryValue("ItemCondition"), "Used");
    EXPECT_TRUE(asked[2].path.startsWith("/products/fees/v0/items/0306406152"));
    // The record holds a float, and 14.99f widened to double is about 14.98999977, which this
    // comparison would reject. The amount sent must therefore be a proper 14.99, while the float
    // in the record needs the float comparison below.
    EXPECT_DOUBLE_EQ(lastFeeAmount(), 14.99);
    EXPECT_FLOAT_EQ(book->price, 14.99f);  // the computed price is written into the record
    // Lets anything still queued in the event loop run first. Without it, a row handed to the host
    // by a posted event would arrive after the check and go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DetailedListingWindow, SevenOffersInAListShowTheFiveCheapestCheapestOnTop) {
    // The prices are deliberately out of order, and the buy box winner at 13.00 is not the
    // cheapest. Sorted they are 11, 12, 13, 14, 15, 17 and 19, so the list drops 17 and 19 while
    // the counter still says seven.
    fx.sandbox.addProduct(QJsonDocument::fromJson(R"({
        "item": {"asin": "B0SBXSEVEN", "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "itemName": "Seven Sellers"}]},
        "offers": [
          {"condition": "New", "subCondition": "new", "listingPrice": 19.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S1"},
          {"condition": "New", "subCondition": "new", "listingPrice": 12.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S2"},
          {"condition": "New", "subCondition": "new", "listingPrice": 17.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S3"},
          {"condition": "New", "subCondition": "new", "listingPrice": 11.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S4"},
          {"condition": "New", "subCondition": "new", "listingPrice": 15.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S5"},
          {"condition": "New", "subCondition": "new", "listingPrice": 13.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S6", "buyBoxWinner": true},
          {"condition": "New", "subCondition": "new", "listingPrice": 14.00, "shipping": 0, "fulfilledByAmazon": false, "sellerId": "S7"}],
        "fees": {"referralPercent": 15, "fbaFulfillmentFee": 3.00}
    })").object());
    auto product = std::make_shared<OVProductDetails>();
    product->ASIN = "B0SBXSEVEN";
    // No offer here is fulfilled by Amazon, so a rule based on FBA prices would have nothing to
    // work with. The lowest merchant price, 11.00, becomes the price.
    host.priceMode = {"NEW - Lowest MF", 0, 0};

    open(product, [&](QDialog& d) {
        EXPECT_EQ(titles(priceButtons(d, "lstNew")), QStringList({"$11.00", "$12.00", "$13.00", "$14.00", "$15.00"}));
        EXPECT_EQ(text(d, "lblNewCounter"), "7 New");
        EXPECT_EQ(text(d, "lblNewBB"), "$13.00");
        EXPECT_EQ(text(d, "lblUsedBB"), "$0.00");  // no used buy box: the currency text of 0
        EXPECT_TRUE(priceButtons(d, "lstFBA").empty());
        EXPECT_EQ(text(d, "txtPrice"), "11.00");
        // Every row of the list is reachable: the area grows with the rows.
        const std::vector<QPushButton*> buttons = priceButtons(d, "lstNew");
        ASSERT_EQ(buttons.size(), 5u);
        // The cheapest row is on top, so the last button is the $15.00 one and the lowest on the
        // panel. If its bottom edge lay below the content widget's height, scrolling could never
        // bring it fully into view.
        EXPECT_LE(buttons.back()->geometry().bottom(), child<QScrollArea>(d, "lstNew")->widget()->height());
        close(d);
    });
}

TEST_F(DetailedListingWindow, AFailedNewOffersCallSkipsTheUsedOffersAndPricesFromNothing) {
    // Only one pricing call is made to fail. A request for the used offers would have succeeded,
    // so empty lists alone are not enough proof; the checks after closing show that the request
    // was never made.
    fx.sandbox.failNext(1, 500, "/products/pricing");
    const auto book = fixtureBook();
    open(book, [&](QDialog& d) {
        EXPECT_EQ(text(d, "txtPrice"), "0.00");
        EXPECT_EQ(text(d, "lblFbACounter"), "0 FBA");
        EXPECT_EQ(text(d, "lblNewBB"), "$0.00");
        EXPECT_TRUE(priceButtons(d, "lstFBA").empty() && priceButtons(d, "lstUsed").empty() &&
                    priceButtons(d, "lstNew").empty());
        // The seller can still type a price and go on.
        EXPECT_TRUE(child<QPushButton>(d, "cmdList")->isEnabled());
        close(d);
    });
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains("internal error"));
    // Checked on two levels: what the window asked of its lookups, and what reached the sandbox.
    // The loop looks at each request's condition instead of counting requests.
    EXPECT_EQ(lookups->conditionsAsked, std::vector<QString>{"New"});
    for (const SandboxRequest& r : requests("/products/pricing")) EXPECT_NE(r.queryValue("ItemCondition"), "Used");
    EXPECT_DOUBLE_EQ(lastFeeAmount(), 100.0);  // no price: the estimate is made at 100.00
}

TEST_F(DetailedListingWindow, FailedUsedOffersLeaveTheNewPayloadAlone) {
    // The failure is injected in the lookups, with a text of its own, so the alert can be matched
    // word for word. Unlike a failed New call, it costs only the rows that come from the Used
    // payload.
    lookups->failCondition = "Used";
    lookups->failText = "Used offers are not available";
    open(fixtureBook(), [&](QDialog& d) {
        // The New payload's summary still names the lowest used prices.
        EXPECT_EQ(titles(priceButtons(d, "lstFBA")), QStringList({"$8.49", "$14.99"}));
        // Compared with the complete book, the used offers' own rows at $7.74 and $9.99 are gone,
        // and the one $7.74 left is the summary's. In the FBA list one of the two $8.49 rows
        // disappears in the same way.
        EXPECT_EQ(titles(priceButtons(d, "lstUsed")), QStringList({"$7.74"}));
        EXPECT_EQ(titles(priceButtons(d, "lstNew")), QStringList({"$16.49"}));
        EXPECT_EQ(text(d, "txtPrice"), "14.99");
        close(d);
    });
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Used offers are not available");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

TEST_F(DetailedListingWindow, CalculatorsAndProfitForPricesWeightsAndCalculatorTypes) {
    struct Case {
        const char* name;
        const char* calculator;  // setting CalculatorType
        const char* marketplace;
        // Always in pounds, also for Germany, where 2 lb is turned into 0.907 kg before it is
        // shown and charged. In merchant mode the first unit costs 2.66 and a further one that has
        // been started costs a full 0.51: 1.2 lb gives 3.17, while 0 lb and 0.907 kg both give
        // 2.66.
        float pounds;
        const char* perPound;  // shipping_cost_per_pound
        const char* other;     // mf_other_cost
        // Decides where the markup comes from: true takes the percentage from the MarkupPercent
        // setting, false takes an amount typed into txtMarkup.
        bool markupPercent;
        // A markup raises the profit. As a percentage it is taken from the selling price, so 10 %
        // of 20.00 lifts 5.98 to 7.98. As an amount it is added as it is: 20.00 - 5.00 - 7.46 +
        // 2.50 = 10.04.
        const char* markup;
        // The total of the active calculator. FBA adds 3.00 referral, 1.80 closing, 3.22 FBA fee
        // and weight times cost per pound: 8.02 + 2 x 0.50 = 9.02. Merchant mode replaces the last
        // two with shipping and other costs: 3.00 + 1.80 + 3.17 + 1.00 = 8.97.
        const char* fee;
        const char* profit;
        const char* shipCaption;
        const char* shipAmount;
        const char* button;
    };
    // The book's estimate: referral 15 %, closing 1.80, FBA fee 3.22; price 20.00, cost 5.00.
    const Case cases[] = {
        {"fba", "fba", "AMAZON.COM", 2.0f, "0.50", "", false, "", "$9.02", "$5.98", "Ship to Customer (2.00 lb)",
         "$1.00", "FBA Fee"},
        {"fba, markup 10 %", "fba", "AMAZON.COM", 2.0f, "0.50", "", true, "10", "$9.02", "$7.98",
         "Ship to Customer (2.00 lb)", "$1.00", "FBA Fee"},
        {"fba, Germany", "fba", "AMAZON.DE", 2.0f, "1.00", "", false, "", "€8.93", "€6.07",
         "Ship to Customer (0.907 kg)", "€0.91", "FBA Fee"},
        {"mf, 1.2 lb", "mf", "AMAZON.COM", 1.2f, "", "1.00", false, "", "$8.97", "$6.03",
         "Ship to Customer (1.20 lb)", "$3.17", "MF Fee"},
        {"mf, no weight", "", "AMAZON.COM", 0.0f, "", "", false, "2.50", "$7.46", "$10.04",
         "Ship to Customer (0.00 lb)", "$2.66", "MF Fee"},
        {"mf, Germany 2 lb", "FBA", "AMAZON.DE", 2.0f, "", "", false, "", "€7.46", "€7.54",
         "Ship to Customer (0.907 kg)", "€2.66", "MF Fee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings& s = Settings::shared();
        s.setValue("CalculatorType", c.calculator);
        s.setValue("marketplaceIndex", c.marketplace);
        s.setValue("shipping_cost_per_pound", c.perPound);
        s.setValue("mf_other_cost", c.other);
        s.setValue("UseMarkupPercent", c.markupPercent ? "1" : "0");
        s.setValue("MarkupPercent", c.markup);
        // A fresh record for every case, because an opening writes its computed price back into
        // the record it is given.
        auto book = fixtureBook();
        book->pkweight = c.pounds;
        // The comparison is exact, as the cases require: "FBA" in capitals and the empty setting
        // both end up in the merchant calculator.
        const bool fba = QLatin1String(c.calculator) == QLatin1String("fba");
        open(book, [&](QDialog& d) {
            EXPECT_EQ(child<QPushButton>(d, "cmdFBAFee")->text(), c.button);
            EXPECT_EQ(text(d, "lblFBAShipCostPerPound"), *c.perPound ? c.perPound : "0");
            EXPECT_EQ(text(d, "lblMFOtherAmt"), *c.other ? c.other : "0");
            type(child<QLineEdit>(d, "txtBuyPrice"), "5.00");
            if (!c.markupPercent) type(child<QLineEdit>(d, "txtMarkup"), c.markup);
            // Typed after cost and markup, so the amounts read below come from a calculation that
            // already has all three values.
            type(child<QLineEdit>(d, "txtPrice"), "20.00");
            EXPECT_EQ(text(d, "txtFBAPrice"), c.fee);
            EXPECT_EQ(text(d, "txtProfit"), c.profit);
            // The two calculators have separate labels for the same figures, so the active mode
            // decides which ones to read. The active panel's total must equal the fee shown beside
            // the price.
            EXPECT_EQ(text(d, fba ? "lblShip2Amazon" : "lblMFShiptoCustomer"), c.shipCaption);
            EXPECT_EQ(text(d, fba ? "lblShip2AmazonAmt" : "lblMFShip2CustomerAmt"), c.shipAmount);
            EXPECT_EQ(text(d, fba ? "lblFBATotalAmt" : "lblMFTotalAmt"), c.fee);
            close(d);
        });
        if (fba) {
            EXPECT_DOUBLE_EQ(lastFeeAmount(), 20.0);  // each price edit asks for a new estimate
        }
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DetailedListingWindow, CostBasedMinimumFollowsTheFeesAndTheCalculatorPanelOpensAboveItsButton) {
    host.minRule = MinMaxConfig{"Buy Cost + FBA Fees", 0, 1.0f, 0};
    // This rule reads its 20.0 as a percentage: 14.99 x 1.20 = 17.988, shown as 17.99. The minimum
    // rule above adds its 1.0 as a plain amount.
    host.maxRule = MinMaxConfig{"Your Price", 1, 20.0f, 0};
    auto book = fixtureBook();
    book->cpu = 4.0f;
    open(book, [&](QDialog& d) {
        EXPECT_EQ(text(d, "txtBuyPrice"), "4.00");
        // 4.00 + (7.27 + 1.00); the price raised by a fifth.
        EXPECT_EQ(text(d, "spMinPrice"), "12.27");
        EXPECT_EQ(text(d, "spMaxPrice"), "17.99");
        // Editing the cost changes only the profit.
        type(child<QLineEdit>(d, "txtBuyPrice"), "6.00");
        EXPECT_EQ(text(d, "txtProfit"), "$1.72");
        // A recalculated minimum would be 6.00 + 8.27 = 14.27. The old value has to survive a cost
        // edit, while the profit does follow it: 14.99 - 7.27 - 6.00 = 1.72.
        EXPECT_EQ(text(d, "spMinPrice"), "12.27");

        auto* button = child<QPushButton>(d, "cmdFBAFee");
        auto* fbaPanel = child<QWidget>(d, "lstFBACalculator");
        auto* mfPanel = child<QWidget>(d, "lstMFCalculator");
        EXPECT_FALSE(fbaPanel->isVisible());
        button->click();
        EXPECT_TRUE(fbaPanel->isVisible());
        EXPECT_FALSE(mfPanel->isVisible());
        // QRect::bottom() is the last row inside the rectangle, so one more gives the first row
        // below the panel. The button's origin is mapped into the dialog because its own position
        // is relative to its parent; the panel's geometry is compared as dialog coordinates
        // without mapping.
        EXPECT_EQ(fbaPanel->geometry().bottom() + 1, button->mapTo(&d, QPoint(0, 0)).y());
        child<QPushButton>(d, "closeFBA")->click();
        EXPECT_FALSE(fbaPanel->isVisible());
        close(d);
    });
}

TEST_F(DetailedListingWindow, TakingAnOffersPriceFillsThePriceAndAsksForFeesOnlyInFbaMode) {
    open(fixtureBook(), [&](QDialog& d) {
        // Counted after the window has filled, since the opening makes an estimate of its own. The
        // difference then belongs to the click alone.
        const int before = lookups->feeRequests;
        priceButtons(d, "lstNew").front()->click();
        EXPECT_EQ(text(d, "txtPrice"), "16.49");
        EXPECT_FLOAT_EQ(detailed(d).data()->price, 16.49f);
        EXPECT_EQ(lookups->feeRequests, before + 1);
        EXPECT_DOUBLE_EQ(lastFeeAmount(), 16.49);
        EXPECT_EQ(text(d, "txtFBAPrice"), "$7.49");  // 2.47 + 1.80 + 3.22
        close(d);
    });

    Settings::shared().setValue("CalculatorType", "mf");
    open(fixtureBook(), [&](QDialog& d) {
        const int before = lookups->feeRequests;
        priceButtons(d, "lstUsed").front()->click();
        EXPECT_EQ(text(d, "txtPrice"), "7.74");
        EXPECT_EQ(lookups->feeRequests, before);  // no new estimate
        // Merchant mode still uses the estimate from the opening, but applies its percentage to
        // the new price: 15 % of 7.74 is 1.161, so the fees follow the price without another
        // request. 7.74 - 6.13 leaves the $1.61 below.
        EXPECT_EQ(text(d, "txtFBAPrice"), "$6.13");  // 1.16 + 3.17 + 0 + 1.80
        EXPECT_EQ(text(d, "txtProfit"), "$1.61");
        close(d);
    });
}

TEST_F(DetailedListingWindow, EveryOpeningShowsOnlyItsOwnProduct) {
    struct Case {
        const char* name;
        const char* asin;
        const char* upc;
        const char* isbn;
        const char* ean;
        const char* rank;  // nullptr: missing
        // The code expected in lblUPC. With no UPC the ISBN is shown even though an EAN exists,
        // and the EAN appears only when both others are empty.
        const char* shownCode;
        // nullptr means that the expected text is worked out from rank. A row whose rank is
        // missing must give a text here, because the null rank would otherwise be converted below.
        const char* shownRank;
    };
    const Case cases[] = {
        {"isbn only", "0306406152", "", "0306406152", "9780306406157", "1200", "0306406152", nullptr},
        {"no codes, no rank", "B0SBX00002", "", "", "", nullptr, "", ""},
        {"seven-digit rank", "B0SBX00003", "084215001175", "", "", "1234567", "084215001175", nullptr},
        {"rank without digits", "B0SBX00003", "", "", "4006381333931", "abc", "4006381333931", "0"},
    };
    // Later QLocale() objects group thousands with dots, so 1234567 reads 1.234.567. The rank must
    // follow this, while the price texts keep their decimal point, as in $29.98.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto product = std::make_shared<OVProductDetails>();
        product->ASIN = c.asin;
        product->UPC = c.upc;
        product->ISBN = c.isbn;
        product->EAN = c.ean;
        if (c.rank) product->saleRank = c.rank;
        open(product, [&](QDialog& d) {
            // Each product is shown by the very same dialog object, which is why rows, labels and
            // prices from the previous opening could remain if filling did not clear them.
            EXPECT_EQ(&d, &window);
            EXPECT_EQ(text(d, "lblASIN"), c.asin);
            EXPECT_EQ(text(d, "lblUPC"), c.shownCode);
            const QString rank = c.shownRank ? QString::fromLatin1(c.shownRank)
                                             : QLocale().toString(NSString::integerValue(QString::fromLatin1(c.rank)));
            EXPECT_EQ(text(d, "lblSaleRank"), rank);
            if (QLatin1String(c.asin) == QLatin1String("B0SBX00002")) {
                // One new merchant offer: nothing of the book before it is left.
                EXPECT_TRUE(priceButtons(d, "lstFBA").empty());
                EXPECT_TRUE(priceButtons(d, "lstUsed").empty());
                EXPECT_EQ(titles(priceButtons(d, "lstNew")), QStringList({"$29.98"}));
                // The title is built from the name and, in brackets, the binding; with both empty
                // the fixed characters between them remain.
                EXPECT_EQ(text(d, "lblTitle"), " ()");
            }
            // The markup that is not a percentage is the one text kept from the last opening.
            EXPECT_EQ(text(d, "txtMarkup"), first ? "" : "1.25");
            if (first) type(child<QLineEdit>(d, "txtMarkup"), "1.25");
            close(d);
        });
        // QString tells null from empty. The record starts without a rank in one case, and after
        // the opening the field must hold a real, possibly empty, string.
        EXPECT_TRUE(!product->saleRank.isNull());  // a missing rank becomes the empty text
        EXPECT_TRUE(!product->productGroup.isNull());
        first = false;
    }
    EXPECT_EQ(QLocale().toString(1234567), "1.234.567");
}
