// The pauses of a marketplace call made on the GUI thread: the pipeline's
// back-off, the product-type client's 1 s pause and the wait for the
// operation's rate. Each keeps the window repainting while it lasts and
// drops the keys typed meanwhile; none of them sleeps on the GUI thread.
#include "catalog/CatalogAPI.h"
#include "catalog/ProductTypeAPI.h"

#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A test clock whose sleeps take a little real time (on the thread that
// sleeps), so that what the GUI thread does meanwhile can be seen.
class SlowSleepClock : public TestClock {
public:
    using TestClock::TestClock;
    bool sleepFor(Duration duration) override {
        sleepingOnGuiThread = sleepingOnGuiThread || Dispatch::isMainThread();
        ++sleeping;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        --sleeping;
        return TestClock::sleepFor(duration);
    }
    std::atomic<int> sleeping{0};
    std::atomic<bool> sleepingOnGuiThread{false};
};

// Counts its repaints made while the clock sleeps.
class PaintCounter : public QWidget {
public:
    explicit PaintCounter(const SlowSleepClock& clock) : m_clock(clock) { setMinimumSize(50, 50); }
    int paintsWhileSleeping = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_clock.sleeping > 0) ++paintsWhileSleeping;
    }

private:
    const SlowSleepClock& m_clock;
};

class GuiThreadWaits : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::install(&clock);
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = QStringLiteral("ATVPDKIKX0DER");
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(3600);
        account->totenExpireDateUTC = clock.now().addSecs(3600);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
    }
    void TearDown() override { Clock::install(nullptr); }

    // Runs `call` on the GUI thread with a window shown whose field has the
    // focus, while a timer keeps typing into the field and asking the window
    // to repaint.
    void callWhileTyping(const std::function<void()>& call) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        painted = new PaintCounter(clock);
        layout->addWidget(field);
        layout->addWidget(painted);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [this] {
            if (clock.sleeping == 0) return;
            QTest::keyClicks(field, QStringLiteral("5000038"));
            painted->update();
        });
        typing.start(20);
        call();
        typing.stop();
        QCoreApplication::processEvents();
        typedAfterwards = field->text();
        paintsWhileSleeping = painted->paintsWhileSleeping;
        QTest::keyClicks(field, QStringLiteral("12"));
        typedAfterTheCall = field->text();
    }

    SlowSleepClock clock{QDateTime::currentDateTimeUtc()};
    SandboxFixture fx;
    ScriptedAlerts alerts;
    QLineEdit* field = nullptr;
    PaintCounter* painted = nullptr;
    QString typedAfterwards;
    QString typedAfterTheCall;
    int paintsWhileSleeping = 0;
};

TEST_F(GuiThreadWaits, EveryPauseOfACallKeepsTheWindowDrawnAndDropsTheKeys) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> arrange;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"the back-off after a 429", [](Sandbox& sb) { sb.throttleNext(1, QStringLiteral("/catalog/")); },
         [] {
             const auto page = CatalogAPI::InitUsingDefaultAccount().searchCatalogItemsUsingKeyword_pageToken(
                 {QStringLiteral("blocks")}, {});
             EXPECT_TRUE(page && !page->hasError());
         }},
        {"the product-type client's pause", [](Sandbox& sb) { sb.throttleNext(1, QStringLiteral("/definitions/")); },
         [] { EXPECT_FALSE(ProductTypeAPI::InitUsingDefaultAccount().GetProductTypeDefinition().hasError()); }},
        {"the wait for the catalog's rate (2 a second, burst 2)", [](Sandbox&) {},
         [] {
             CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
             for (int i = 0; i < 3; ++i) {
                 const auto page = api.searchCatalogItemsUsingKeyword_pageToken({QStringLiteral("blocks")}, {});
                 EXPECT_TRUE(page && !page->hasError());
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.advance(std::chrono::seconds(10));  // every bucket full again
        const size_t sleepsBefore = clock.sleeps().size();
        c.arrange(fx.sandbox);
        callWhileTyping(c.call);
        EXPECT_GT(clock.sleeps().size(), sleepsBefore);  // it did pause
        EXPECT_FALSE(clock.sleepingOnGuiThread);
        EXPECT_GT(paintsWhileSleeping, 0);
        EXPECT_EQ(typedAfterwards, QString());  // dropped, not deferred
        EXPECT_EQ(typedAfterTheCall, QStringLiteral("12"));
    }
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
