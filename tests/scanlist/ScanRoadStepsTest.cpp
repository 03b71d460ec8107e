// The steps between the chosen match and the row: the sales-rank test, the
// listing-restriction check (stop, continue, errors, and keys typed while it
// waits) and the pricing step with the extended price panel.
#include "ScanRoadTestSupport.h"

#include "catalog/RestrictionAPI.h"
#include "catalog/ShowListingRestriction.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <chrono>

using namespace scanroad;

namespace {

class ScanRoadSteps : public ScanRoadTest {
protected:
    // The value field of an extended price item on the screen, or null.
    QLabel* panelField(const QString& name) const {
        QWidget* content = screen->findChild<QScrollArea*>("lstExtendedPrice")->widget();
        if (!content) return nullptr;
        for (QLabel* label : content->findChildren<QLabel*>()) {
            const int tag = label->property("tag").toInt();
            if (tag >= 0 && OVScanListController::encodeExtendedDataNumber2(tag) == name) return label;
        }
        return nullptr;
    }
    bool slept1s() const {
        for (auto d : clock->sleeps()) {
            if (d == std::chrono::seconds(1)) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(ScanRoadSteps, SalesRankTest) {
    struct Case {
        const char* rejectNoRank;
        const char* threshold;
        int rank;
        const char* reason;  // "" = passes
    };
    const Case cases[] = {
        {"1", "100000", 0, "No Salesrank"},
        {"1", "", 0, "No Salesrank"},
        {"0", "100000", 100000, ""},
        {"0", "100000", 100001, "Salesrank is bigger than your threshold 100000"},
        {"0", "", 999999, ""},
        {"0", "0", 999999, ""},
        {"0", "-5", 999999, ""},
        {"0", "abc", 999999, ""},
        {"0", "100", 0, ""},  // no rank passes any threshold
        {"1", "100", 50, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        fx.sandbox.addProduct(product(QStringLiteral("B0RANKS%1").arg(i, 3, 10, QLatin1Char('0')),
                                      QStringLiteral("Rank case %1").arg(i), cases[i].rank, 10.0));
    }
    open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.rejectNoRank) + " / " + c.threshold + " / " + std::to_string(c.rank));
        store({{"DetailRejectNoSalesRank", c.rejectNoRank}, {"DetailSalesRank", c.threshold}});
        const QString code = QStringLiteral("B0RANKS%1").arg(i, 3, 10, QLatin1Char('0'));
        const int rowsBefore = int(rows().size());
        const qsizetype soundsBefore = sounds.played().size();
        const size_t sleepsBefore = clock->sleeps().size();
        fx.sandbox.clearRequests();
        scan(code);
        ASSERT_NE(screen->amazonDetails(), nullptr);
        EXPECT_EQ(screen->amazonDetails()->ASIN, code);  // a rejected product stays the last product
        EXPECT_FALSE(busy());
        if (*c.reason) {
            EXPECT_TRUE(screen->findChild<QLabel*>("lblRejectMessage")->isVisible());
            EXPECT_EQ(screen->findChild<QLabel*>("lblRejectMessage")->text(), QString::fromLatin1(c.reason));
            EXPECT_EQ(sounds.played().mid(soundsBefore), QStringList{"reject"});
            ASSERT_GT(clock->sleeps().size(), sleepsBefore);
            EXPECT_EQ(clock->sleeps()[sleepsBefore], std::chrono::milliseconds(1000));
            EXPECT_EQ(field()->text(), code);
            EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
            EXPECT_EQ(int(rows().size()), rowsBefore);
        } else {
            EXPECT_FALSE(screen->findChild<QLabel*>("lblRejectMessage")->isVisible());
            EXPECT_FALSE(sounds.played().mid(soundsBefore).contains("reject"));
            EXPECT_GT(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
        }
        EXPECT_EQ(alerts.count(), 0u);
    }
}

TEST_F(ScanRoadSteps, ARestrictedProductStopsOrGoesOnByTheSellersChoice) {
    // The television needs approval in used conditions; the screen's condition is UsedGood.
    store({{"ShowRestriction", "1"}, {"conditionIndex", "1"}});
    QString shownReason;
    modal.then([&](QDialog& d) {
        shownReason = static_cast<ShowListingRestriction&>(d).lblError()->text();
        static_cast<ShowListingRestriction&>(d).cmdStop()->click();
    });
    modal.then([](QDialog& d) { static_cast<ShowListingRestriction&>(d).cmdContinue()->click(); });
    open();

    scan(QStringLiteral("012345678905"));
    ASSERT_EQ(modal.opened(), std::vector<QString>{"ShowListingRestriction"});
    EXPECT_FALSE(shownReason.isEmpty());
    const QList<SandboxRequest> asked = fx.sandbox.requests(QStringLiteral("/listings/2021-08-01/restrictions"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryValue(QStringLiteral("asin")), "B0SBX00001");
    EXPECT_EQ(asked.first().queryValue(QStringLiteral("conditionType")), "used_good");
    // Stopped: no price asked, no row, the field keeps the code, the screen is free.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(field()->text(), "012345678905");
    EXPECT_FALSE(busy());

    // Continued: the scan goes on to its row.
    scan(QStringLiteral("012345678905"));
    EXPECT_EQ(modal.opened().size(), 2u);
    EXPECT_GT(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "B0SBX00001");
    EXPECT_FALSE(busy());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ScanRoadSteps, AnUnrestrictedConditionOrTheCheckSwitchedOffOpensNoWindow) {
    open();
    for (const char* show : {"1", "0", ""}) {
        SCOPED_TRACE(show);
        store({{"ShowRestriction", show}, {"conditionIndex", "0"}});
        fx.sandbox.clearRequests();
        scan(QStringLiteral("012345678905"));
        EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/restrictions")),
                  QByteArray(show) == "1" ? 1 : 0);
    }
    // With the check off, even the restricted condition goes through unasked.
    store({{"ShowRestriction", "0"}, {"conditionIndex", "1"}});
    fx.sandbox.clearRequests();
    scan(QStringLiteral("012345678905"));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/restrictions")), 0);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(ScanRoadSteps, ARestrictionCallErrorEndsTheScanWithItsText) {
    store({{"ShowRestriction", "1"}});
    fx.sandbox.answerNext(1, 200, "{not json", QStringLiteral("/listings/2021-08-01/restrictions"));
    open();
    scan(QStringLiteral("012345678905"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(alerts.last().message, RestrictionAPI::kUnreadableReply);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(field()->text(), "012345678905");
    EXPECT_FALSE(busy());
}

TEST_F(ScanRoadSteps, KeysTypedWhileTheRestrictionIsAskedPressNothingInTheRestrictionWindow) {
    store({{"ShowRestriction", "1"}, {"conditionIndex", "1"}});
    fx.sandbox.delayNext(1, 600, QStringLiteral("/listings/2021-08-01/restrictions"));
    open();
    screen->conditionDidChanged();  // the condition combo shows UsedGood
    ASSERT_EQ(screen->findChild<QComboBox*>("cboCondition")->currentIndex(), 1);

    // While the restriction call waits, a scanner types the next code and Enter
    // into the screen, as the keyboard delivers them (to the focused window).
    bool typed = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (typed || screen->findChild<QLabel*>("lblCurrentProcessStatus")->text() != QLatin1String("Check Listing Restriction ....")) return;
        typed = true;
        QWindow* window = screen->windowHandle();
        for (const char c : QByteArray("084215009003")) QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Enter);
        // Controls that stay enabled while busy get nothing either.
        QTest::keyClick(screen->findChild<QComboBox*>("cboCondition"), Qt::Key_N);
        QTest::keyClick(screen->findChild<QComboBox*>("cboCondition"), Qt::Key_Up);
    });
    watch.start();

    int pressedBeforeSeller = -1;
    bool visibleBeforeSeller = false;
    int conditionShownToSeller = -1;
    modal.then([&](QDialog& d) {
        auto& w = static_cast<ShowListingRestriction&>(d);
        QSignalSpy stop(w.cmdStop(), &QPushButton::clicked);
        QSignalSpy go(w.cmdContinue(), &QPushButton::clicked);
        // Anything that had been held back would arrive now.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        pressedBeforeSeller = int(stop.count() + go.count());
        visibleBeforeSeller = w.isVisible() && !w.isContinue();
        conditionShownToSeller = screen->findChild<QComboBox*>("cboCondition")->currentIndex();
        w.cmdContinue()->click();
    });

    type(QStringLiteral("012345678905"));
    QTest::keyClick(field(), Qt::Key_Return);
    watch.stop();
    settle();

    EXPECT_TRUE(typed);
    EXPECT_EQ(pressedBeforeSeller, 0);
    EXPECT_TRUE(visibleBeforeSeller);
    // The typed code started nothing and did not reach the field.
    EXPECT_EQ(catalogCalls(), QStringList{"keywords=012345678905"});
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "B0SBX00001");
    EXPECT_FALSE(field()->text().contains("084215009003"));
    EXPECT_EQ(conditionShownToSeller, 1);
    EXPECT_EQ(Settings::shared().stringValue("conditionIndex"), "1");
}

TEST_F(ScanRoadSteps, PricingSetsThePriceBoundsFeesAndProfitByTheRules) {
    // One new FBA offer at 17.25; minimum by a fixed price, maximum by cost + FBA fees.
    fx.sandbox.addProduct(product(QStringLiteral("B0PRICE001"), QStringLiteral("Priced wombat"), 4321, 17.25));
    store({{"MatchPriceBulk", "NEW - Lowest FBA"}, {"$", "plus $"}, {"totalPrice", "0.50"},
           {"pricePerUnit", "3.00"}, {"UseFBAMode", "1"}, {"MinMaxMode", "1"},
           {"AutoMinMode", "FixedPrice"}, {"AutoMinBy", "plus $"}, {"AutoMinValue", "6"},
           {"AutoMaxMode", "Buy Cost + FBA Fees"}, {"AutoMaxBy", "plus $"}, {"AutoMaxValue", "10"}});
    open();
    scan(QStringLiteral("B0PRICE001"));
    const auto p = screen->amazonDetails();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->price, 17.75f);  // offer + 0.50
    EXPECT_FLOAT_EQ(p->minprice, 6.0f);
    // The fee preview was asked (the maximum needs the FBA fee): 15 % referral, FBA fee 3.00.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/fees/")), 1);
    EXPECT_NEAR(p->feepreviewPercent, 0.15, 1e-6);
    EXPECT_GT(p->fbafee, 0.0f);
    EXPECT_FLOAT_EQ(p->fee, p->fbafee);  // FBA mode
    EXPECT_FLOAT_EQ(p->markup, 0.0f);
    EXPECT_NEAR(p->profit, p->price - 3.0f - p->fee, 1e-4);
    EXPECT_NEAR(p->maxprice, 3.0f + p->fbafee + 10.0f, 1e-4);
    EXPECT_EQ(alerts.count(), 0u);
}

// A fee estimate the marketplace answers 200 but that failed inside (its
// result's status, an error, or no result at all) is shown and ends the scan:
// the product is never priced, and so never listed, from fees of nothing.
TEST_F(ScanRoadSteps, AFeeEstimateThatFailedInsideASuccessfulReplyIsShownAndNeverPriced) {
    fx.sandbox.addProduct(product(QStringLiteral("B0FEEFAIL1"), QStringLiteral("Fee-less wombat"), 4321, 27.00));
    // Merchant fulfilment; the minimum is the cost with the merchant fees.
    store({{"MatchPriceBulk", "NEW - Lowest FBA"}, {"$", "plus $"}, {"totalPrice", "0"}, {"pricePerUnit", "0"},
           {"FirstPound", "2.66"}, {"AdditionalPound", "0.51"}, {"MinMaxMode", "1"},
           {"AutoMinMode", "Buy Cost + MF Fees + Est. MF Shipping"}, {"AutoMinBy", "plus $"}, {"AutoMinValue", "0"}});
    open();
    struct Case {
        const char* name;
        QByteArray body;
        QString shown;
    };
    const QString clientError = QStringLiteral("There is an client-side error. Please verify your inputs.");
    const std::vector<Case> cases = {
        {"ClientError with its Error",
         R"({"payload": {"FeesEstimateResult": {"Status": "ClientError", "FeesEstimateIdentifier": {"IdValue": "B0FEEFAIL1"},
             "Error": {"Type": "Sender", "Code": "InvalidParameterValue",
                       "Message": "There is an client-side error. Please verify your inputs.", "Detail": []}}}})",
         QStringLiteral("ERROR: The marketplace could not estimate the fees (ClientError): ") + clientError},
        {"ServiceError without a word",
         R"({"payload": {"FeesEstimateResult": {"Status": "ServiceError"}}})",
         QStringLiteral("ERROR: The marketplace could not estimate the fees (ServiceError)")},
        {"an Error beside fee details",
         R"({"payload": {"FeesEstimateResult": {"Status": "Success",
             "FeesEstimate": {"FeeDetailList": [{"FeeType": "FBAFees", "FinalFee": {"CurrencyCode": "USD", "Amount": 1}}]},
             "Error": {"Type": "Receiver", "Code": "InternalError", "Message": "Try again later", "Detail": []}}}})",
         QStringLiteral("ERROR: The marketplace could not estimate the fees (InternalError): Try again later")},
        {"no result at all", R"({"payload": {}})", QStringLiteral("ERROR: The marketplace sent a reply that could not be read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t alertsBefore = alerts.count();
        fx.sandbox.answerNext(1, 200, c.body, QStringLiteral("/products/fees/"));
        scan(QStringLiteral("B0FEEFAIL1"));
        EXPECT_EQ(fx.sandbox.pendingFaults(), 0);
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(alerts.last().message, c.shown);
        // No row priced from fees of 0, the screen free again.
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_FALSE(busy());
    }

    // The estimate that came prices the minimum with the referral fee in it.
    const size_t alertsBefore = alerts.count();
    scan(QStringLiteral("B0FEEFAIL1"));
    EXPECT_EQ(alerts.count(), alertsBefore);
    ASSERT_EQ(rows().size(), 1);
    const auto p = screen->amazonDetails();
    ASSERT_NE(p, nullptr);
    // 15 % of 27.00 and the first pound: 4.05 + 2.66, where fees of 0 gave 2.66.
    EXPECT_NEAR(p->mffee, 6.71f, 1e-4);
    EXPECT_NEAR(p->minprice, 6.71f, 1e-4);
    EXPECT_EQ(rows().first()->min(), QStringLiteral("6.71"));
}

TEST_F(ScanRoadSteps, AProductWithoutOffersStillGivesARowAtTheRulesPrice) {
    store({{"MatchPriceBulk", "NEW - Lowest FBA"}, {"BACKUP_PRICE_MODE", "Default Price"},
           {"BACKUP_PRICE_VALUE", "12.50"}});
    open();
    scan(QStringLiteral("9780199535569"));
    EXPECT_GT(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_FLOAT_EQ(screen->amazonDetails()->price, 12.5f);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0199535566");
    EXPECT_EQ(rows().first()->priceTotal(), "12.50");
    EXPECT_EQ(alerts.count(), 0u);

    // A failed offers call goes the same way, but the seller is told why the
    // row carries the backup price.
    fx.sandbox.failNext(20, 503, QStringLiteral("/products/pricing/"));
    scan(QStringLiteral("0306406152"));
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().last()->priceTotal(), "12.50");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("Service temporarily unavailable. Please try again.")));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
}

TEST_F(ScanRoadSteps, TheExtendedPanelShowsTheChosenOfferPricesAndTheRank) {
    fx.sandbox.addProduct(product(QStringLiteral("B0PANEL001"), QStringLiteral("Panel wombat"), 43210, 17.25));
    store({{"ExtendedData1", "NEW - Lowest FBA"}, {"ExtendedData2", "Sales Rank"}, {"ExtendedData3", "USED - Buy Box"}});
    open();
    ASSERT_NE(panelField("NEW - Lowest FBA"), nullptr);
    scan(QStringLiteral("B0PANEL001"));
    EXPECT_EQ(panelField("NEW - Lowest FBA")->text(), "17.25");
    EXPECT_EQ(panelField("USED - Buy Box")->text(), "0.00");  // asked, none found
    EXPECT_EQ(panelField("Sales Rank")->text(), QLocale().toString(43210.0, 'f', 2));
    // Items not chosen for the panel have no field.
    EXPECT_EQ(screen->getPriceItem("NEW - Lowest MF"), nullptr);
    EXPECT_EQ(screen->getPriceItem("NEW - Lowest FBA"), panelField("NEW - Lowest FBA"));
}

TEST_F(ScanRoadSteps, WithoutOffersToAskThePanelShowsZerosAndThePriceComesFromTheRule) {
    fx.sandbox.addProduct(product(QStringLiteral("B0PANEL002"), QStringLiteral("Quiet wombat"), 812, 17.25));
    store({{"MatchPriceBulk", "Default Price"}, {"totalPrice", "9.99"}, {"BACKUP_PRICE_MODE", "Default Price"},
           {"ExtendedData1", "Sales Rank"}, {"ExtendedData2", "MF Fee Preview"}, {"ExtendedData3", ""}});
    open();
    scan(QStringLiteral("B0PANEL002"));
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    EXPECT_EQ(panelField("Sales Rank")->text(), "0");
    // The fee preview field is not the pricing step's.
    EXPECT_EQ(panelField("MF Fee Preview")->text(), "");
    ASSERT_NE(screen->amazonDetails(), nullptr);
    EXPECT_FLOAT_EQ(screen->amazonDetails()->price, 9.99f);
}
