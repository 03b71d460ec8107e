/*
 * Runs a test a second time in a child process on an offscreen screen of kSize, and measures
 * windows there. An environment mark tells the two runs apart: without it checksHere() starts the
 * child and answers false, with it the screen's size is confirmed first. The geometry checks
 * record failures without stopping the test, so one run can report several misplaced buttons.
 */
#include "support/LaptopScreen.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace laptopscreen {

namespace {
const char* const kRerunMark = "ORV_LAPTOP_SCREEN_RERUN";
}

// Runs the test `filter` (a --gtest_filter pattern) again in this program on
// the small screen; the current test fails unless it passes there.
static void rerun(const QString& filter) {
    // Declared before the child process, so the directory with the screen's configuration outlives
    // it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                   .arg(kSize.width())
                   .arg(kSize.height())
                   .toUtf8());
    // Closing flushes the text to disk before the child reads it.
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    // Without the mark the child would start a child of its own, and so on without end.
    environment.insert(QString::fromLatin1(kRerunMark), QStringLiteral("1"));
    environment.remove(QStringLiteral("ORV_TEST_HOME"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // Waits up to four minutes.
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test can also exit with 0, so the summary must name one passed
    // test.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

bool checksHere() {
    if (qEnvironmentVariableIsEmpty(kRerunMark)) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        rerun(QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name()));
        // Also false when the rerun failed; that failure is already recorded on this test.
        return false;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->geometry().size() != kSize) {
        ADD_FAILURE() << "the offscreen screen was not set";
        return false;
    }
    return true;
}

void expectFits(QWidget& window) {
    // Lets pending show and layout events settle before the geometry is read.
    QCoreApplication::processEvents();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.objectName().toStdString() << " " << window.frameGeometry().width() << " x "
        << window.frameGeometry().height();
    expectButtonsWithin(window);
}

void expectButtonsWithin(QWidget& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // Asks about visibility relative to the window, so buttons on hidden pages are skipped
        // even if the window itself is not shown.
        if (!button->isVisibleTo(&window)) continue;
        bool scrolled = false;
        // The climb stops below the window, so a window that is itself a scroll area does not
        // excuse its buttons.
        for (QWidget* up = button->parentWidget(); up && up != &window; up = up->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(up)) scrolled = true;
        }
        if (scrolled) continue;
        // In window coordinates: in a window 400 wide, a button at x 350 and 60 wide ends at 409,
        // past the last column 399, and fails.
        const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.rect().contains(at))
            << window.objectName().toStdString() << ": " << button->text().toStdString() << " at " << at.x() << ","
            << at.y();
    }
}

}  // namespace laptopscreen
