/*
 * Checks the registry of command names and how a control's enabled state follows it. setAvailable
 * records a name and announces a real change through the changed signal; controlStatus combines
 * that record with the caller's busy flag, applies the result to a widget or action and returns
 * it. The registry is shared by the whole process and may be used from workers, while controls are
 * touched on the GUI thread.
 */
#include "platform/Commands.h"
#include "platform/Dispatch.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Clears the shared registry on both sides of a test, so names from one cannot alter the signal
// counts or registered lists of another.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { Commands::clearForTests(); }
    void TearDown() override { Commands::clearForTests(); }
};

TEST_F(CommandsTest, ControlIsEnabledOnlyWhenAvailableAndNotBusy) {
    Commands::setAvailable(QStringLiteral("cmdList"), true);
    Commands::setAvailable(QStringLiteral("cmdPrint"), false);

    struct Case {
        const char* command;
        bool busy;
        bool enabled;
    };
    const Case cases[] = {
        {"cmdList", false, true},
        {"cmdList", true, false},
        {"cmdPrint", false, false},
        {"cmdPrint", true, false},
        {"cmdNobodyServes", false, false},
    };
    QPushButton shown;
    shown.show();
    QPushButton hidden;
    hidden.hide();
    QAction action(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString command = QString::fromLatin1(c.command);
        // Each control starts in the opposite state, so a call that left it alone would fail the
        // checks below.
        shown.setEnabled(!c.enabled);
        hidden.setEnabled(!c.enabled);
        action.setEnabled(!c.enabled);
        EXPECT_EQ(Commands::controlStatus(&shown, command, c.busy), c.enabled);
        EXPECT_EQ(Commands::controlStatus(&hidden, command, c.busy), c.enabled);
        EXPECT_EQ(Commands::controlStatus(&action, command, c.busy), c.enabled);
        EXPECT_EQ(shown.isEnabled(), c.enabled);
        EXPECT_EQ(hidden.isEnabled(), c.enabled);
        EXPECT_EQ(action.isEnabled(), c.enabled);
        // Visibility is the window's business.
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(hidden.isHidden());
    }
    // A null control is accepted, and the status is still worked out: "cmdList" is available, but
    // busy makes it false.
    EXPECT_FALSE(Commands::controlStatus(static_cast<QWidget*>(nullptr), QStringLiteral("cmdList"), true));
}

TEST_F(CommandsTest, RegistryReportsChangesOnce) {
    QSignalSpy spy(&Commands::instance(), &Commands::changed);
    EXPECT_FALSE(Commands::isRegistered(QStringLiteral("cmdUpload")));
    EXPECT_FALSE(Commands::isAvailable(QStringLiteral("cmdUpload")));

    Commands::setAvailable(QStringLiteral("cmdUpload"), false);  // new, even when unavailable
    Commands::setAvailable(QStringLiteral("cmdUpload"), false);  // no change
    Commands::setAvailable(QStringLiteral("cmdUpload"), true);
    Commands::setAvailable(QStringLiteral("cmdAdd"), true);

    // Four calls give three signals, as the repeated false is silent. Argument 0 is the name and
    // argument 1 the new availability.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("cmdUpload"));
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    EXPECT_TRUE(spy.at(1).at(1).toBool());
    EXPECT_TRUE(Commands::isRegistered(QStringLiteral("cmdUpload")));
    EXPECT_TRUE(Commands::isAvailable(QStringLiteral("cmdUpload")));
    // The list is ordered by name and not by registration: "cmdAdd" was added last but comes
    // first.
    EXPECT_EQ(Commands::registered(), (QStringList{"cmdAdd", "cmdUpload"}));
}

TEST_F(CommandsTest, WorkersChangeAndApplyStatusSafely) {
    QPushButton button;
    button.setEnabled(false);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Workers with odd and even t write opposite values to the same seven names, so
                // the writes really compete.
                Commands::setAvailable(QStringLiteral("cmd%1").arg(i % 7), (i + t) % 2 == 0);
                Commands::isAvailable(QStringLiteral("cmd%1").arg(i % 5));
            }
            Commands::setAvailable(QStringLiteral("cmdFinal"), true);
            // The control itself is only touched on the GUI thread.
            Commands::controlStatus(&button, QStringLiteral("cmdFinal"), false);
            ++finished;
        });
    }
    // The GUI thread must keep running events here, since the workers' controlStatus calls need it
    // to reach the button.
    Dispatch::waitUntil([&] { return finished.load() == 4; });
    for (auto& w : workers) w.join();
    EXPECT_TRUE(button.isEnabled());
    // Seven names from i % 7, cmd0 to cmd6, plus cmdFinal make 8; the isAvailable calls register
    // nothing.
    EXPECT_EQ(Commands::registered().size(), 8);
}
