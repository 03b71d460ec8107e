/*
 * Checks that an exception leaving an event handler or a background task ends in an alert naming
 * its type and reason. Each test creates its ScriptedAlerts before anything throws, lets the work
 * run, then reads what was shown.
 */
#include "app/ExceptionDelegate.h"
#include "platform/Dispatch.h"
#include "support/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// Throws only on QEvent::User, so other events keep their normal QObject handling.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("row 7 has no SKU");
        return QObject::event(e);
    }
};
}  // namespace

TEST(ExceptionHook, ExceptionEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
    ScriptedAlerts alerts;
    Thrower thrower;
    // The event must be on the heap: the queue takes ownership and deletes it.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Exception: std::runtime_error\nReason: row 7 has no SKU");
    EXPECT_EQ(alerts.last().windowTitle, "Error");

    // The event loop still delivers events afterwards.
    bool ran = false;
    Dispatch::asyncMain([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(ExceptionHook, ExceptionEscapingAWorkerIsShownOnTheGuiThread) {
    ScriptedAlerts alerts;
    Dispatch::asyncBackground([] { throw std::logic_error("bad batch id"); });
    // The task runs asynchronously, so the test waits for its alert before reading it.
    Dispatch::waitUntil([&] { return alerts.count() == 1; });
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.shown()[0].onGuiThread);
    EXPECT_EQ(alerts.last().message, "Exception: std::logic_error\nReason: bad batch id");
}
