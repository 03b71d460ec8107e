/*
 * Drives the main window through an application delegate, first for what it shows at launch, then
 * for how it answers a close. Each test attaches the window to the delegate before showing it, and
 * creates the scripted alerts first, ahead of anything that could ask the user.
 */
#include "app/AppDelegate.h"
#include "app/store/StoreContext.h"
#include "platform/BuildInfo.h"
#include "scanlist/OVScanListController.h"
#include "support/ScriptedAlerts.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, OpensOffscreenTitledAndSizedToTheScreen) {
    ScriptedAlerts alerts;
    AppDelegate app;
    OVScanListController window;
    app.setWindow(&window);
    app.applicationDidFinishLaunching();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), AppDelegate::windowTitleForVersion(ORV_SHORT_VERSION));
    EXPECT_TRUE(window.windowTitle().startsWith("Orvanta v"));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(window.geometry().size(), screen);
    EXPECT_EQ(alerts.count(), 0u);

    // The menu commands are there by object name.
    for (const char* name : {"saveAction", "quitAction", "doCheckForUpdates", "openAboutWindow"}) {
        EXPECT_NE(window.findChild<QAction*>(name), nullptr) << name;
    }
}

TEST(MainWindow, ClosingTheWindowIsAQuitRequestThatACancelRefuses) {
    ScriptedAlerts alerts;
    AppDelegate app;
    OVScanListController window;
    app.setWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An open edit that cannot end cancels the quit: the window stays.
    app.managedObjectContext()->setCommitEditingHook([] { return false; });
    // The inserted object gives the context an unsaved change, so the close has something pending
    // when the hook refuses.
    app.managedObjectContext()->insertNewObject("ScanListObject");
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    app.managedObjectContext()->setCommitEditingHook(nullptr);
    // With the hook gone the same close is accepted, although the test itself never saved the
    // inserted object.
    EXPECT_TRUE(window.close());
}
