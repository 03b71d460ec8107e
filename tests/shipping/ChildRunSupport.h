#pragma once
// This test program run again as a child over one profile: the child runs
// the test `filter` with ORV_TEST_HOME set to `root` (its HOME, its store and
// settings) and ORV_KILL_CHILD_STEP set to `step` (the test it runs skips
// itself under any other step). Killed with SIGKILL once its output shows
// `killAt`; with no `killAt` it runs to its end (or kills itself).
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace shiptest {

struct ChildRun {
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = 0;
    QByteArray output;
    bool crashed() const { return exitStatus == QProcess::CrashExit; }
};

inline ChildRun runChild(const QTemporaryDir& root, const char* step, const char* filter,
                         const QByteArray& killAt = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_TEST_HOME"), root.path());
    env.insert(QStringLiteral("ORV_KILL_CHILD_STEP"), QString::fromLatin1(step));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    EXPECT_TRUE(child.waitForStarted(10000));
    ChildRun run;
    if (!killAt.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        while (!run.output.contains(killAt) && timer.elapsed() < 180000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            run.output += child.readAll();
        }
        EXPECT_TRUE(run.output.contains(killAt)) << run.output.toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        EXPECT_TRUE(child.waitForFinished(30000));
    } else {
        EXPECT_TRUE(child.waitForFinished(180000));
    }
    run.output += child.readAll();
    run.exitStatus = child.exitStatus();
    run.exitCode = child.exitCode();
    return run;
}

}  // namespace shiptest
