/*
 * Drives a road through interruptions by running this same test program again as a child process
 * and judging what is left behind. casesOf() turns each road's row into cases, and
 * TheRoadEndsRight plays one case: it starts the children one after another over one temporary
 * profile and one sandbox, then hands the outcome and the sandbox to the road's check. Orders go
 * down to a child in ORV_ environment variables; its results come back through the steps file, the
 * outcome file, its output and its exit status. The child must have its account connected before
 * it arms the step count, and must write the outcome last.
 */
#include "SweepSupport.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Clock.h"
#include "platform/DurableSteps.h"
#include "platform/Http.h"
#include "spapi/CredentialData.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <deque>
#include <iostream>

namespace sweep {

namespace {

const QString kOutcomeFile = QStringLiteral("sweep-outcome.txt");
const QString kStepsFile = QStringLiteral("durable-steps.txt");

// Kill and KillTwice share a word, so their names differ only by the "_then_" part that caseName()
// adds; gtest needs every name in a suite to be unique.
const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Count: return "count";
        case Mode::Kill: return "kill";
        case Mode::KillTwice: return "kill";
        case Mode::Lost: return "lost";
    }
    return "?";
}

struct ChildRun {
    bool killed = false;  // ended by SIGKILL
    bool passed = false;  // its one test passed
    QByteArray output;
};

}  // namespace

// A row with 10 steps, 1 acting request, restartSweptAfter {2} and restartSteps 7 gives 1 count +
// 10 kills + 7 second kills + 1 lost answer = 19 cases.
std::vector<Case> casesOf(const std::vector<Road>& roads) {
    // A deque keeps its elements in place on push_back; a vector would move them as it grows and
    // leave the pointers of earlier cases dangling.
    static std::deque<Road> kept;  // the cases point into the rows, which live for the program
    std::vector<Case> cases;
    for (const Road& road : roads) {
        kept.push_back(road);
        const Road* row = &kept.back();
        cases.push_back({row, Mode::Count, 0});
        for (int k = 1; k <= road.steps; ++k) cases.push_back({row, Mode::Kill, k});
        for (int k : road.restartSweptAfter) {
            for (int j = 1; j <= road.restartSteps; ++j) cases.push_back({row, Mode::KillTwice, k, j});
        }
        for (int n = 1; n <= road.actingRequests; ++n) cases.push_back({row, Mode::Lost, n});
    }
    return cases;
}

// Step 2 killed gives "CancelWorkflow_kill_2"; the start after it killed at its step 3 gives
// "CancelWorkflow_kill_2_then_3".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string name = std::string(c.road->name) + "_" + modeName(c.mode);
    if (c.mode != Mode::Count) name += "_" + std::to_string(c.at);
    if (c.mode == Mode::KillTwice) name += "_then_" + std::to_string(c.again);
    return name;
}

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(::testing::TestParamInfo<Case>(c, 0)); }

QString childPart() { return qEnvironmentVariable("ORV_SWEEP_PART"); }
QString childRoad() { return qEnvironmentVariable("ORV_SWEEP_ROAD"); }
// "road+finish" satisfies both this test and runsFinish(), which is how one child does both parts.
bool runsRoad() { return childPart().startsWith(QLatin1String("road")); }
bool runsFinish() { return childPart().endsWith(QLatin1String("finish")); }
QString parentSandbox() { return qEnvironmentVariable("ORV_SWEEP_SANDBOX"); }
QString parentRefreshToken() { return qEnvironmentVariable("ORV_SWEEP_REFRESH"); }
QString parentAccessToken() { return qEnvironmentVariable("ORV_SWEEP_ACCESS"); }

void useParentSandbox(const QDateTime& now) {
    Settings& settings = Settings::shared();
    for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
        settings.setValue(QLatin1String(key), parentSandbox() + QLatin1Char('/'));
    }
    auto account = std::make_shared<CredentialData>();
    account->sellerid = QString::fromLatin1(Sandbox::kDefaultSellerId);
    account->marketplaceid = kUS;
    account->refresh_token = parentRefreshToken();
    account->access_token = parentAccessToken();
    // Each child counts the 3000 seconds from its own start, below the 3600 the parent asks for
    // when it issues the token that all children of a case share.
    account->totenExpireDateUTC = now.addSecs(3000);
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
}

void armRoad() {
    // The answer to lose is asked of the parent's sandbox now, so it counts
    // the road's requests only.
    if (const int lose = qEnvironmentVariableIntValue("ORV_SWEEP_LOSE_REPLY"); lose > 0) {
        // The fault lets lose - 1 acting requests through first: to lose the third answer, skip is
        // 2.
        const QJsonObject fault{{"kind", "dropConnection"}, {"actingOnly", true}, {"skip", lose - 1}};
        const HttpResponse reply = Http::post(QUrl(parentSandbox() + QStringLiteral("/_sandbox/faults")),
                                              QJsonDocument(fault).toJson(QJsonDocument::Compact),
                                              {{"Content-Type", "application/json"}});
        ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    }
    // Armed after the fault is posted, so that the harness's own request is not among the road's
    // steps.
    DurableSteps::arm();
}

void armRestart() { DurableSteps::arm(); }

// In a "road+finish" child the count ends here before the finish begins, so the steps file holds
// the road's steps alone.
void roadStandsStill() {
    DurableSteps::disarm();
    std::printf("ROAD STANDS STILL\n");
    std::fflush(stdout);
}

void useParentSandbox(SandboxFixture& fx, TestClock& clock) {
    // The clock is set first because the token's expiry is reckoned from clock.now() below.
    clock.setNow(QDateTime::currentDateTimeUtc());
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), QString::fromLatin1(Sandbox::kDefaultSellerId));
    useParentSandbox(clock.now());
}

// The parent reads this file from the profile directory, so the child's home must be that profile.
// One entry takes one line, hence line feeds in a value become spaces. A value may contain "=", a
// key may not, because the parent splits at the first one.
void writeOutcome(const Outcome& outcome) {
    QFile file(QDir::home().filePath(kOutcomeFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (auto it = outcome.begin(); it != outcome.end(); ++it) {
        file.write((it.key() + QLatin1Char('=') + QString(it.value()).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                    QLatin1Char('\n'))
                       .toUtf8());
    }
}

void keepClockWithRealTime() {
    auto* clock = dynamic_cast<TestClock*>(&Clock::instance());
    if (!clock) return;
    const QDateTime real = QDateTime::currentDateTimeUtc();
    // Moves forward only: a test clock already ahead of the real time is left where it is.
    if (clock->now() < real) clock->advance(std::chrono::milliseconds(clock->now().msecsTo(real)));
}

// A condition that already holds returns true at once, without running any event. The limit is
// measured by QElapsedTimer, so moving the test clock does not shorten the wait.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        keepClockWithRealTime();
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// ---------------------------------------------------------------- the parent's side

TEST_P(SweepCase, TheRoadEndsRight) {
    // A child is this same program, so without this guard one that reached a sweep case would
    // start children of its own.
    if (!childRoad().isEmpty()) GTEST_SKIP() << "the parent's side";
    const Case& c = GetParam();
    for (const KnownFault& known : c.road->known) {
        if (known.mode == c.mode && known.at == c.at && known.again == c.again) GTEST_SKIP() << "known fault, mended elsewhere: " << known.fault;
    }
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/orvanta-sweep-XXXXXX"));
    ASSERT_TRUE(profile.isValid());
    Sandbox sandbox;
    ASSERT_TRUE(sandbox.start());
    if (c.road->prepare) c.road->prepare(sandbox);
    const QString refresh = sandbox.issueRefreshToken();
    const QString access = sandbox.issueAccessToken(3600);

    // Runs one child to its end; a killAt or loseReply of 0 means none, as steps and requests are
    // numbered from 1.
    auto run = [&](const char* part, int killAt, int loseReply) {
        ChildRun result;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), profile.path());
        env.insert(QStringLiteral("ORV_SWEEP_ROAD"), QString::fromLatin1(c.road->name));
        env.insert(QStringLiteral("ORV_SWEEP_PART"), QString::fromLatin1(part));
        env.insert(QStringLiteral("ORV_SWEEP_SANDBOX"), sandbox.baseUrl());
        env.insert(QStringLiteral("ORV_SWEEP_REFRESH"), refresh);
        env.insert(QStringLiteral("ORV_SWEEP_ACCESS"), access);
        env.insert(QStringLiteral("ORV_DURABLE_STEPS_FILE"), profile.filePath(kStepsFile));
        // Removed first because the environment is copied from the parent's: an inherited value
        // would otherwise interrupt a child meant to run through.
        env.remove(QStringLiteral("ORV_DURABLE_KILL_AT"));
        env.remove(QStringLiteral("ORV_SWEEP_LOSE_REPLY"));
        if (killAt > 0) env.insert(QStringLiteral("ORV_DURABLE_KILL_AT"), QString::number(killAt));
        if (loseReply > 0) env.insert(QStringLiteral("ORV_SWEEP_LOSE_REPLY"), QString::number(loseReply));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(c.road->child)});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // ChildRun.
        EXPECT_TRUE(child.waitForStarted(10000));
        EXPECT_TRUE(child.waitForFinished(150000)) << part;
        result.output = child.readAll();
        result.killed = child.exitStatus() == QProcess::CrashExit;
        // The exit code alone is not enough: gtest also exits with 0 when the test was skipped or
        // the filter matched nothing, and then it does not report one passed test.
        result.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        result.output.contains("[  PASSED  ] 1 test");
        return result;
    };
    // The road's steps as its child counted them: "n kind label" lines.
    auto steps = [&] {
        QFile file(profile.filePath(kStepsFile));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    };
    // A line such as "3 send POST ..." counts, while "4 send GET ..." and steps of another kind do
    // not.
    auto acting = [](const QStringList& lines) {
        int n = 0;
        for (const QString& line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            n += parts.size() >= 3 && parts[1] == QLatin1String("send") && parts[2] != QLatin1String("GET") &&
                 parts[2] != QLatin1String("HEAD");
        }
        return n;
    };

    switch (c.mode) {
        case Mode::Count: {
            const ChildRun road = run("road+finish", 0, 0);
            ASSERT_TRUE(road.passed) << road.output.toStdString();
            const QStringList counted = steps();
            std::cout << c.road->name << ": " << counted.size() << " durable steps, " << acting(counted)
                      << " acting requests\n"
                      << counted.join(QLatin1Char('\n')).toStdString() << "\n";
            // An upper bound, not an equality: a shorter road passes here, and its surplus kill
            // cases skip themselves.
            EXPECT_LE(counted.size(), c.road->steps)
                << "the road has more steps than its row says: raise it so every step is tried";
            EXPECT_LE(acting(counted), c.road->actingRequests)
                << "the road has more acting requests than its row says: raise it so every answer is lost once";
            break;
        }
        case Mode::Kill: {
            const ChildRun road = run("road", c.at, 0);
            // A child that outlived its kill step must still have passed; only then does the case
            // skip as lying beyond the road's end.
            if (!road.killed) {
                ASSERT_TRUE(road.passed) << road.output.toStdString();
                GTEST_SKIP() << "the road has " << steps().size() << " steps, fewer than " << c.at;
            }
            const QStringList counted = steps();
            // The step is recorded before the kill takes effect, so a kill at step 3 leaves three
            // lines, the last naming the step that was cut short.
            ASSERT_EQ(counted.size(), c.at) << road.output.toStdString();
            std::cout << "killed at: " << counted.last().toStdString() << "\n";
            const ChildRun finish = run("finish", 0, 0);
            ASSERT_TRUE(finish.passed) << finish.output.toStdString();
            const QStringList restart = steps();
            std::cout << "the start again and its finish: " << restart.size() << " durable steps\n"
                      << restart.join(QLatin1Char('\n')).toStdString() << "\n";
            break;
        }
        case Mode::KillTwice: {
            const ChildRun road = run("road", c.at, 0);
            // Asserted, not skipped: a step listed in restartSweptAfter has to be one the road
            // reaches.
            ASSERT_TRUE(road.killed) << road.output.toStdString();
            // Here c.again counts from armRestart() in the second child, not from the road's first
            // step.
            const ChildRun restart = run("finish", c.again, 0);
            if (!restart.killed) {
                ASSERT_TRUE(restart.passed) << restart.output.toStdString();
                GTEST_SKIP() << "the start again has " << steps().size() << " steps, fewer than " << c.again;
            }
            std::cout << "killed again at: " << steps().last().toStdString() << "\n";
            const ChildRun finish = run("finish", 0, 0);
            ASSERT_TRUE(finish.passed) << finish.output.toStdString();
            break;
        }
        case Mode::Lost: {
            const ChildRun road = run("road+finish", 0, c.at);
            ASSERT_TRUE(road.passed) << road.output.toStdString();
            // A fault still pending after the child ended means no answer was lost, so the case
            // has tried nothing beyond the count case.
            if (sandbox.pendingFaults() > 0) {
                GTEST_SKIP() << "the road has " << acting(steps()) << " acting requests, fewer than " << c.at;
            }
            break;
        }
    }
    // Reached by every case that neither failed an assertion nor skipped, so all four modes are
    // held to the same check.
    Outcome outcome;
    QFile file(profile.filePath(kOutcomeFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the finishing child wrote nothing";
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        outcome.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    for (auto it = outcome.begin(); it != outcome.end(); ++it) {
        std::cout << "finished: " << it.key().toStdString() << "=" << it.value().toStdString() << "\n";
    }
    SCOPED_TRACE(QStringLiteral("what the finished road shows: said=%1").arg(outcome.value("said")).toStdString());
    // Called while the sandbox is still running, since the check reads its recorded requests along
    // with the outcome.
    c.road->check(outcome, sandbox);
    sandbox.stop();
}

}  // namespace sweep
