/*
 * Builds the world in which a test drives the window, and the helpers that drive it. SetUp clears
 * process-wide state, installs the clock, connects the account, then writes the settings and
 * conditions. A test adjusts `pricing`, calls open(), feeds codes with add() and starts the lookup
 * with process(). The outcome is then read from the window, from the requests the sandbox recorded
 * (catalogCalls, offerCalls) or from the store (storedRows). TearDown destroys the window before
 * it resets what the tests share.
 */
#pragma once
// The Import IDs window in a test: the in-process sandbox with an account
// connected for the US marketplace, the conditions "New" and "UsedGood" in
// the real store of the test's own data folder, alerts, modal windows and
// file panels scripted, and a test clock (the lookup's pauses take no time).
// The main screen's price rules come from a small stand-in of its pricing
// interface.
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/UtilitiesAccount.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importids/ImportIDController.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Sound.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanRoad.h"
#include "spapi/CredentialData.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/TestMarketplace.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace importids {

// The main screen's pricing side as the window reads it.
class TestPricing : public ScanPricingHost {
public:
    // These fields are plain data that the getters below read afresh on each call. A test changes
    // a rule by assigning to the field; an empty optional is handed on as empty.
    PriceMode rule{QStringLiteral("NEW - Lowest FBA"), 0, 0};
    std::optional<PriceMode> backup;
    std::optional<MinMaxConfig> minRule;
    std::optional<MinMaxConfig> maxRule;
    bool wantNew = true;
    bool wantUsed = false;
    bool feePreview = false;
    bool fba = false;

    // Busy notices are dropped here, so a test must learn that a lookup is running from the
    // window's isBusy(), as waitIdle() does.
    void IAmBusy(const QString&) override {}
    void IAmFree() override {}
    PriceMode getPriceMode() override { return rule; }
    std::optional<PriceMode> getBackupPrice() override { return backup; }
    std::optional<MinMaxConfig> getMinPriceMode() override { return minRule; }
    std::optional<MinMaxConfig> getMaxPriceMode() override { return maxRule; }
    bool isScanLabelMode() override { return fba; }
    bool shouldGetNewOffer() const override { return wantNew; }
    bool shouldGetUsedOffer() const override { return wantUsed; }
    bool shouldGetFeePreview() const override { return feePreview; }
    void showExtendedPrice_product(const QList<PriceValues>*, const OVProductDetails&) override {}
};

// Base for window tests. A derived SetUp must call this one first, since the helpers need the
// clock, the account and the conditions it creates.
class ImportIDsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::shared().resetForTests();
        Commands::clearForTests();
        // The services object is shared by the whole process, so it is replaced here and again in
        // TearDown to keep one test's services from reaching the next.
        MainScreenServices::shared() = MainScreenServices();
        // Must come before connectAccount() and addConditions(), which both read clock->now(). The
        // clock is borrowed from `fx`.
        clock = &fx.useTestClock();
        SPAPIUtils::installApplicationHooks();
        connectAccount();
        store({{"ReplenishmentAuto", "0"},
               {"hasTicketNumber", "0"},
               {"MF_UseMFTicket", "0"},
               {"TKIsPrintTicketLabel", "0"},
               {"SKUPattern", "IMP-[SEQUENCE:4]"},
               {"SKUSeparator", "-"},
               {"skuNumber", "1"},
               {"pricePerUnit", "2.00"},
               {"quantity", "1"},
               {"ListPrice", "0"}});
        addConditions({"New", "UsedGood"});
        // Capture starts after the account and conditions are in place, so a test that reads the
        // log does not begin with lines from that work.
        Log::startCapture();
        Log::clearCapture();
    }
    void TearDown() override {
        // The window goes first because it was given a pointer to `pricing` and may hold a
        // condition of the store; background work is waited for next, before the shared services
        // are replaced.
        window.reset();
        Dispatch::waitForBackground(5000);
        MainScreenServices::shared() = MainScreenServices();
        UtilitiesAccount::setMWSReadyTest(nullptr);
    }

    // Pairs are written in order, so a repeated key keeps its last value. Values are read as UTF-8
    // and may hold non-ASCII text; keys are Latin-1.
    static void store(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) {
            Settings::shared().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        }
    }
    static QString setting(const char* key) { return Settings::shared().stringValue(QString::fromLatin1(key)); }

    void connectAccount() {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = kUS;
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(3600 * 24);
        // The same 86400 seconds (one day) as the sandbox was asked to give the token, counted
        // from the test clock.
        account->totenExpireDateUTC = clock->now().addSecs(3600 * 24);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
    }

    // Each code's index is its place in the list: SetUp's call gives "New" 0 and "UsedGood" 1,
    // which are also their positions in `conditions`, the numbers open() takes.
    void addConditions(std::initializer_list<const char*> codes) {
        int index = 0;
        for (const char* code : codes) {
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
            condition->setCreationDate(clock->now());
            conditions.push_back(condition);
        }
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    StoreContext* context() { return fx.mainContext(); }

    // A new window for the condition at `conditionIndex` (-1: none) and the note.
    ImportIDController& open(int conditionIndex = 1, const QString& note = QStringLiteral("Good: light wear"),
                             ShelfLocation* shelf = nullptr) {
        // Without this the old window would still be alive while the new one is constructed, as
        // make_unique runs before the assignment.
        window.reset();
        window = std::make_unique<ImportIDController>();
        // The default index 1 selects "UsedGood". An index past the end makes at() throw instead
        // of reading beyond the vector.
        window->setMCondition(conditionIndex >= 0 ? conditions.at(size_t(conditionIndex)) : nullptr);
        window->setMSelectedNote(note);
        window->setShelfLocation(shelf);
        window->setMMainScreen(&pricing);
        // Reads pricing.fba at this moment, so a test sets that field before it calls open().
        window->setIsFBA(pricing.fba);
        return *window;
    }

    template <class T = QPushButton>
    T* control(const char* name) const {
        // The search covers nested children and matches object name and type; with no window open,
        // or no match, the result is null.
        return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void press(const char* name) {
        QPushButton* button = control(name);
        ASSERT_NE(button, nullptr) << name;
        // click() on a disabled button does nothing in Qt, so this check turns a silent no-op into
        // a failure that names the button.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // Adds the identifiers as typed (normalised as the window does).
    void add(const QStringList& identifiers) {
        for (const QString& id : identifiers) window->AddNewID(id);
        window->reloadTable();
    }

    // Process, then waits (pumping) until the lookup has ended.
    void process() {
        press("cmdProcess");
        waitIdle();
    }
    void waitIdle() {
        QElapsedTimer timer;
        timer.start();
        // The limit is 60 seconds of real time, as QElapsedTimer does not follow the test clock.
        // Events queued for this thread are delivered only while it pumps, and the short sleep
        // keeps the loop from spinning.
        while (window->isBusy() && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        ASSERT_FALSE(window->isBusy()) << "the lookup did not end";
    }

    // The catalog searches made, each as its keyword list.
    // Each catalog search as "TYPE:identifiers" (a keyword search as its keywords).
    QStringList catalogCalls() const {
        QStringList calls;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/catalog/"))) {
            // A search with type EAN and identifiers X is listed as "EAN:X"; one with neither a
            // type nor keywords shows as "?".
            if (const std::optional<QString> type = r.queryValue(QStringLiteral("identifiersType"))) {
                calls << *type + QLatin1Char(':') + r.queryValue(QStringLiteral("identifiers")).value_or(QString());
            } else {
                calls << r.queryValue(QStringLiteral("keywords")).value_or(QStringLiteral("?"));
            }
        }
        return calls;
    }
    int offerCalls() const {
        return fx.sandbox.requestCount(QStringLiteral("/batches/products/pricing")) +
               fx.sandbox.requestCount(QStringLiteral("/products/pricing"));
    }

    // The scan-list rows of the main context (its unsaved changes included).
    QList<ScanListObject*> storedRows() {
        return context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno")));
    }

    // Declared first and so destroyed last: the clock and the conditions are raw pointers to
    // objects obtained through it.
    SandboxFixture fx;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    ScriptedFileDialogs files;
    RecordingSoundPlayer sounds;
    TestPricing pricing;
    std::vector<Condition*> conditions;
    // Declared last and so destroyed first, before `pricing` and the store it was set up with.
    std::unique_ptr<ImportIDController> window;
};

}  // namespace importids
