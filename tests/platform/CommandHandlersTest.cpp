/*
 * Checks the registry that ties command names to handlers: trigger runs the handler stored under
 * exactly that name, passes the parent on and answers true, or answers false when there is none.
 * The registry is static and outlives a test, so it is cleared before the first look.
 */
#include "platform/CommandHandlers.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(CommandHandlers, TriggerRunsTheRegisteredHandlerWithItsParentAndAnswersFalseWithoutOne) {
    CommandHandlers::clearForTests();
    QWidget parent;
    EXPECT_FALSE(CommandHandlers::hasHandler(QStringLiteral("Preferences")));
    EXPECT_FALSE(CommandHandlers::trigger(QStringLiteral("Preferences"), &parent));

    QWidget* seen = nullptr;
    int runs = 0;
    CommandHandlers::setHandler(QStringLiteral("Preferences"), [&](QWidget* p) {
        seen = p;
        ++runs;
    });
    EXPECT_TRUE(CommandHandlers::hasHandler(QStringLiteral("Preferences")));
    EXPECT_TRUE(CommandHandlers::trigger(QStringLiteral("Preferences"), &parent));
    EXPECT_EQ(seen, &parent);
    EXPECT_EQ(runs, 1);
    // Names are exact.
    EXPECT_FALSE(CommandHandlers::trigger(QStringLiteral("preferences")));

    // A handler may replace itself while it runs; the running one finishes.
    CommandHandlers::setHandler(QStringLiteral("Once"), [&](QWidget*) {
        // An empty function removes the entry, so the second trigger answers false and runs stops
        // at 2, one from each handler.
        CommandHandlers::setHandler(QStringLiteral("Once"), {});
        ++runs;
    });
    EXPECT_TRUE(CommandHandlers::trigger(QStringLiteral("Once")));
    EXPECT_FALSE(CommandHandlers::trigger(QStringLiteral("Once")));
    EXPECT_EQ(runs, 2);

    CommandHandlers::setHandler(QStringLiteral("Preferences"), {});
    EXPECT_FALSE(CommandHandlers::hasHandler(QStringLiteral("Preferences")));
}
