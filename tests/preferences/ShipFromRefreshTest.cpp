// The ship-from address book refreshed from the seller's shipped inbound
// plans in the sandbox: the Refresh button with its question, the reading
// page by page on the test clock, what a failed page (first or later) leaves, the addresses
// taken once, and the silent rebuild after an account was connected.
#include "PreferencesTestSupport.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "preferences/ShippingAddressSetting.h"
#include "preferences/ShippingFromAddressUtils.h"
#include "support/StoreWritesRefused.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace preftest;
using namespace std::chrono_literals;

namespace {

const QString kShippedPlansPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans");
const QString kPopulateQuestion = QStringLiteral("Populate addresses from your data?");
const QString kRemovalLine = QStringLiteral("\nExisting addresses will be removed");

// A plan of the sandbox seller, last updated on day `day` of January 2026
// (the list answers the latest first), from an address in Nevada.
QJsonObject refreshPlan(const QString& name, const QString& line1, const QString& city, int day,
                        const QString& status = QStringLiteral("SHIPPED")) {
    const QString when = QStringLiteral("2026-01-%1T10:00:00Z").arg(day, 2, 10, QLatin1Char('0'));
    return QJsonObject{{"name", QStringLiteral("FBA %1").arg(day)},
                       {"status", status},
                       {"marketplaceIds", QJsonArray{QLatin1String(kUS)}},
                       {"createdAt", when},
                       {"lastUpdatedAt", when},
                       {"sourceAddress", QJsonObject{{"name", name},
                                                     {"addressLine1", line1},
                                                     {"city", city},
                                                     {"stateOrProvinceCode", "NV"},
                                                     {"postalCode", "89502"},
                                                     {"countryCode", "US"},
                                                     {"phoneNumber", "775-555-0100"}}}};
}

QString nevadaName(const QString& name, const QString& line1, const QString& city) {
    return QStringLiteral("%1 - %2, %3, NV 89502, US").arg(name, line1, city);
}

// Stores an address in the book as an earlier refresh would have.
void keepInBook(const QString& name, const QString& line1) {
    ShipFromAddressInput address;
    address.name = name;
    address.addressLine1 = line1;
    ShippingFromAddressUtils::saveAddress_isDefault(ShipFromPlanSummary{address}, false);
}

void storeSettingsAddress(const QString& name, const QString& line1, const QString& city) {
    store("ShipAddressName", name);
    store("ShipAddress1", line1);
    store("ShipCity", city);
    store("ShipState", "NV");
    store("ShipPostalCode", "89502");
    store("ShipCountry", "US");
    store("ShipPhone", "775-555-0199");
}

}  // namespace

class ShipFromRefresh : public PreferencesTest {
protected:
    TestClock* clock = nullptr;

    void SetUp() override {
        clock = &fx.useTestClock();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    }

    ShippingAddressSetting& form() { return *window().shippingAddressSetting; }
    QComboBox* combo() { return control<QComboBox>("cboAddress"); }
    int planRequests() { return sb.requestCount(kShippedPlansPath); }

    // The book's display names in its order, the default entry marked "*".
    QStringList book() {
        QStringList names;
        const auto entries = ShippingFromAddressUtils::getList();
        if (!entries) return {QStringLiteral("(the book could not be read)")};
        for (ShipFromAddress* entry : *entries) {
            names << (entry->isdefault() ? QStringLiteral("*") : QString()) +
                         ShippingFromAddressUtils::buildAddressName(entry);
        }
        return names;
    }
    QStringList bookIds() {
        QStringList ids;
        if (const auto entries = ShippingFromAddressUtils::getList()) {
            for (ShipFromAddress* entry : *entries) ids << entry->id();
        }
        return ids;
    }
    QStringList comboItems() {
        QStringList items;
        for (int i = 0; i < combo()->count(); ++i) items << combo()->itemText(i);
        return items;
    }

    // Opens the window, presses Refresh, runs `after` and closes the window
    // without saving.
    void refresh(const std::function<void()>& after = {}) {
        open([&](QDialog& dialog) {
            auto* button = control<QPushButton>("cmdRefreshAddress");
            EXPECT_TRUE(button->isEnabled());
            button->click();
            // Whatever happened, the form is idle again.
            EXPECT_FALSE(control<QWidget>("lblStatus")->isVisible());
            EXPECT_TRUE(control<QWidget>("txtAddressName")->isVisible());
            if (after) after();
            dialog.reject();
        });
    }
};

TEST_F(ShipFromRefresh, TheShippedPlansAreReadPageByPageWithAPauseBeforeEachPageAfterTheSecond) {
    connectAccount(kUS);
    storeSettingsAddress(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Reno"));
    for (int day = 1; day <= 7; ++day) {
        sb.addInboundPlan(refreshPlan(QStringLiteral("Depot %1").arg(day), QStringLiteral("%1 Main St").arg(day),
                                      QStringLiteral("Reno"), day));
    }
    sb.addInboundPlan(refreshPlan(QStringLiteral("Open plan"), QStringLiteral("9 Side St"), QStringLiteral("Reno"), 20,
                                  QStringLiteral("ACTIVE")));
    sb.setInboundPageSize(2);

    refresh([&] {
        // Every shipped plan's address, latest first, then the settings address again as the default.
        QStringList expected;
        for (int day = 7; day >= 1; --day) {
            expected << nevadaName(QStringLiteral("Depot %1").arg(day), QStringLiteral("%1 Main St").arg(day),
                                   QStringLiteral("Reno"));
        }
        QStringList withDefault = expected;
        withDefault << QStringLiteral("*") + nevadaName(QStringLiteral("Home"), QStringLiteral("1 Home St"),
                                                        QStringLiteral("Reno"));
        EXPECT_EQ(book(), withDefault);
        EXPECT_EQ(comboItems(), expected + QStringList{withDefault.last().mid(1)});
        EXPECT_EQ(combo()->currentText(), withDefault.last().mid(1));
    });

    // The book held only its default entry: a plain question.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kPopulateQuestion);
    EXPECT_TRUE(alerts.last().warning);

    const QList<SandboxRequest> pages = sb.requests(kShippedPlansPath);
    ASSERT_EQ(pages.size(), 4);
    for (const SandboxRequest& page : pages) {
        EXPECT_EQ(page.queryValue(QStringLiteral("status")), QStringLiteral("SHIPPED"));
        EXPECT_EQ(page.queryValue(QStringLiteral("pageSize")), QStringLiteral("30"));
        EXPECT_EQ(page.queryValue(QStringLiteral("sortBy")), QStringLiteral("LAST_UPDATED_TIME"));
        EXPECT_EQ(page.queryValue(QStringLiteral("sortOrder")), QStringLiteral("DESC"));
    }
    EXPECT_FALSE(pages[0].queryValue(QStringLiteral("paginationToken")).has_value());
    EXPECT_TRUE(pages[3].queryValue(QStringLiteral("paginationToken")).has_value());
    // The second page at once, one second on the test clock before the third and the fourth.
    EXPECT_EQ(clock->sleeps(), (std::vector<Clock::Duration>{1000ms, 1000ms}));
    // The book was saved.
    fx.mainContext()->reset();
    EXPECT_EQ(book().size(), 8);
}

TEST_F(ShipFromRefresh, TheQuestionWarnsOfTheRemovalAndNoChangesNothing) {
    connectAccount(kUS);
    keepInBook(QStringLiteral("North"), QStringLiteral("1 Pole Rd"));
    keepInBook(QStringLiteral("South"), QStringLiteral("2 Key St"));
    ASSERT_TRUE(fx.mainContext()->save());
    const QStringList before = bookIds();
    sb.addFixtureInboundPlans();
    alerts.answer(kAlertSecondButton);

    open([&](QDialog& dialog) {
        control<QLineEdit>("txtAddressName")->setText(QStringLiteral("Typed"));
        control<QPushButton>("cmdRefreshAddress")->click();
        // No settings address: the combo was filled again and the fields took the first entry.
        EXPECT_EQ(control<QLineEdit>("txtAddressName")->text(), QStringLiteral("North"));
        EXPECT_EQ(comboItems(), (QStringList{QStringLiteral("North - 1 Pole Rd"), QStringLiteral("South - 2 Key St")}));
        dialog.reject();
    });
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kPopulateQuestion + kRemovalLine);
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(planRequests(), 0);
    EXPECT_EQ(bookIds(), before);
}

TEST_F(ShipFromRefresh, WithoutAConnectedAccountTheWarningShowsAndTheBookStays) {
    connectAccount(kUS, /*withRefreshToken=*/false);
    keepInBook(QStringLiteral("North"), QStringLiteral("1 Pole Rd"));
    ASSERT_TRUE(fx.mainContext()->save());
    sb.addFixtureInboundPlans();

    refresh([&] { EXPECT_EQ(comboItems(), QStringList{QStringLiteral("North - 1 Pole Rd")}); });
    ASSERT_EQ(alerts.count(), 1u);  // no question
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Please connect Orvanta with your Amazon account in Setting->Amazon Account screen"));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
    EXPECT_EQ(planRequests(), 0);
    EXPECT_EQ(book(), QStringList{QStringLiteral("North - 1 Pole Rd")});
}

TEST_F(ShipFromRefresh, AFailedFirstPageShowsItsErrorAndLeavesTheBookAsItWas) {
    connectAccount(kUS);
    storeSettingsAddress(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Reno"));
    keepInBook(QStringLiteral("North"), QStringLiteral("1 Pole Rd"));
    keepInBook(QStringLiteral("South"), QStringLiteral("2 Key St"));
    ShippingFromAddressUtils::addDefaultAddress();
    const QStringList before = bookIds();
    ASSERT_EQ(before.size(), 3);
    sb.addFixtureInboundPlans();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString error;
        int requests;
    };
    const Case cases[] = {
        {"a server error that outlasts the retry", [&] { sb.failNext(2, 500, kShippedPlansPath); },
         "We encountered an internal error. Please try again.", 2},
        {"a page holding a plan without its source address",
         [&] {
             sb.answerNext(1, 200, R"({"inboundPlans":[{"inboundPlanId":"wf1","name":"FBA","status":"SHIPPED"}]})",
                           kShippedPlansPath);
         },
         "ERROR: The marketplace sent a reply that could not be read", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const int requestsBefore = planRequests();
        const size_t alertsBefore = alerts.count();
        refresh([&] {
            EXPECT_EQ(comboItems().size(), 3);
            EXPECT_EQ(combo()->currentText(),
                      nevadaName(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Reno")));
        });
        EXPECT_EQ(planRequests(), requestsBefore + c.requests);
        ASSERT_EQ(alerts.count(), alertsBefore + 2);
        EXPECT_EQ(alerts.shown()[alertsBefore].request.message, kPopulateQuestion + kRemovalLine);
        EXPECT_EQ(alerts.last().message, c.error);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(bookIds(), before);
        EXPECT_EQ(book(), (QStringList{QStringLiteral("North - 1 Pole Rd"), QStringLiteral("South - 2 Key St"),
                                       QStringLiteral("*") + nevadaName(QStringLiteral("Home"), QStringLiteral("1 Home St"),
                                                                        QStringLiteral("Reno"))}));
    }
}

// The refreshed book SQLite refuses to store: the seller who asked for the
// refresh is told, after the question.
TEST_F(ShipFromRefresh, ABookTheStoreRefusesIsShown) {
    connectAccount(kUS);
    keepInBook(QStringLiteral("North"), QStringLiteral("1 Pole Rd"));
    ASSERT_TRUE(fx.mainContext()->save());
    sb.addFixtureInboundPlans();
    {
        const StoreWritesRefused refused(QStringLiteral("ShipFromAddress"));
        refresh();
    }
    ASSERT_GE(alerts.count(), 2u);
    EXPECT_EQ(alerts.shown()[0].request.message, kPopulateQuestion + kRemovalLine);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
}

// A repeated page token ends the reading with the pages read; a later page
// that fails is the reading's failure: its error is shown and the book stays
// as it was, never replaced by the pages before it.
TEST_F(ShipFromRefresh, ALaterPageThatRepeatsItsTokenEndsTheReadingAndOneThatFailsLeavesTheBook) {
    connectAccount(kUS);
    for (int day = 1; day <= 6; ++day) {
        sb.addInboundPlan(refreshPlan(QStringLiteral("Depot %1").arg(day), QStringLiteral("%1 Main St").arg(day),
                                      QStringLiteral("Reno"), day));
    }
    sb.setInboundPageSize(2);
    auto depot = [](int day) {
        return nevadaName(QStringLiteral("Depot %1").arg(day), QStringLiteral("%1 Main St").arg(day), QStringLiteral("Reno"));
    };
    const QString unreadable = QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
    // The book every failing case finds, and must leave: what the first case read.
    const QStringList firstRead{depot(6), depot(5), depot(4), depot(3)};
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int requests;
        QString error;  // empty: no error shown
    };
    const Case cases[] = {
        // The second page answers the token it was asked with as its next one.
        {"a page token that comes back", [&] { sb.repeatPageTokenNext(1, kShippedPlansPath); }, 2, {}},
        // The first page passes, the second is not JSON.
        {"a second page that cannot be read",
         [&] {
             sb.delayNext(1, 0, kShippedPlansPath);
             sb.malformedNext(1, kShippedPlansPath);
         },
         2, unreadable},
        // Two pages pass, the third holds a plan without its source address.
        {"a third page missing a part its model requires",
         [&] {
             sb.delayNext(2, 0, kShippedPlansPath);
             sb.answerNext(1, 200, R"({"inboundPlans":[{"inboundPlanId":"wf1","name":"FBA","status":"SHIPPED"}]})",
                           kShippedPlansPath);
         },
         3, unreadable},
        // Two pages pass, the third fails on the server past its retry.
        {"a third page the server fails",
         [&] {
             sb.delayNext(2, 0, kShippedPlansPath);
             sb.failNext(2, 500, kShippedPlansPath);
         },
         4, QStringLiteral("We encountered an internal error. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const int requestsBefore = planRequests();
        const size_t alertsBefore = alerts.count();
        refresh();
        EXPECT_EQ(planRequests(), requestsBefore + c.requests);
        EXPECT_EQ(sb.pendingFaults(), 0);
        if (c.error.isEmpty()) {
            EXPECT_EQ(alerts.count(), alertsBefore + 1);  // the question only
        } else {
            ASSERT_EQ(alerts.count(), alertsBefore + 2);
            EXPECT_EQ(alerts.last().message, c.error);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        }
        EXPECT_EQ(book(), firstRead);
        // Saved as it stands.
        fx.mainContext()->reset();
        EXPECT_EQ(book(), firstRead);
    }
}

TEST_F(ShipFromRefresh, AnAddressIsTakenOncePerNameAndFirstLine) {
    connectAccount(kUS);
    // The settings address shares its name and first line with a shipped plan's, not its city.
    storeSettingsAddress(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Carson City"));
    sb.addInboundPlan(refreshPlan(QStringLiteral("Depot"), QStringLiteral("2200 Commerce Way"), QStringLiteral("Reno"), 9));
    sb.addInboundPlan(refreshPlan(QStringLiteral("Depot"), QStringLiteral("2200 Commerce Way"), QStringLiteral("Sparks"), 8));
    sb.addInboundPlan(refreshPlan(QStringLiteral("depot"), QStringLiteral("2200 Commerce Way"), QStringLiteral("Reno"), 7));
    sb.addInboundPlan(refreshPlan(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Reno"), 6));

    refresh([&] {
        // The settings address is shown, though no entry has its city.
        EXPECT_EQ(combo()->currentText(),
                  nevadaName(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Carson City")));
        EXPECT_EQ(control<QLineEdit>("txtCity")->text(), QStringLiteral("Carson City"));
    });
    // The first plan handed in wins; letter case makes another name; the
    // plan's Home stands in for the settings address, so no entry is default.
    EXPECT_EQ(book(), (QStringList{nevadaName(QStringLiteral("Depot"), QStringLiteral("2200 Commerce Way"), QStringLiteral("Reno")),
                                   nevadaName(QStringLiteral("depot"), QStringLiteral("2200 Commerce Way"), QStringLiteral("Reno")),
                                   nevadaName(QStringLiteral("Home"), QStringLiteral("1 Home St"), QStringLiteral("Reno"))}));
    EXPECT_FALSE(ShippingFromAddressUtils::hasDefault());
    // Before the refresh the book held the default entry only; now it holds addresses of plans.
    EXPECT_EQ(alerts.last().message, kPopulateQuestion);
}

TEST_F(ShipFromRefresh, ConnectingAnAccountRebuildsAnEmptyBookTwoSecondsLaterWithoutAsking) {
    sb.addFixtureInboundPlans();
    open([&](QDialog& dialog) {
        EXPECT_EQ(combo()->count(), 0);
        connectThroughBrowser();
        window().cmdConnect->click();
        ASSERT_TRUE(Utilities::isMWSReady());
        QCoreApplication::processEvents();
        EXPECT_EQ(planRequests(), 0);
        clock->advance(1999ms);
        QTest::qWait(50);
        EXPECT_EQ(planRequests(), 0);
        clock->advance(1ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo()->count() == 2; }, 20000));
        EXPECT_FALSE(control<QWidget>("lblStatus")->isVisible());
        dialog.reject();
    });
    EXPECT_EQ(planRequests(), 1);
    // Only the connection's own message: no question, no error.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Orvanta is connected to your Amazon account successfully!"));
    // The fixture's three shipped plans come from two addresses.
    EXPECT_EQ(book(), (QStringList{QStringLiteral("Sandbox Books Depot - 2200 Commerce Way, Reno, NV 89502, US"),
                                   QStringLiteral("Sandbox Books Annex - 75 Mill Street, Sparks, NV 89431, US")}));

    // A book that holds addresses is not rebuilt by a later connection.
    alerts.answer(kAlertFirstButton);
    open([&](QDialog& dialog) {
        connectThroughBrowser();
        window().cmdReconnect->click();
        clock->advance(5s);
        QTest::qWait(100);
        dialog.reject();
    });
    EXPECT_EQ(planRequests(), 1);
}
