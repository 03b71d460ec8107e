// Creates of inbound plans whose outcome the program never learnt, followed
// across a quit and across a kill: the program runs as a child process over
// one profile, once before and once after, against the sandbox of this
// process, which keeps its state across (as `make run` does) and follows the
// child's clock.
#include "WindowTestSupport.h"

#include "app/SettingsRegistry.h"
#include "spapi/SPAPIUpgrade.h"
#include "sta/STAUtilities.h"
#include "sta/STAHooks.h"
#include "sta/UnknownCreates.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace statest;

namespace {

const char* kStepVariable = "ORV_PLAN_CHILD_STEP";
const QString kResultFile = QStringLiteral("plan-child-result.txt");

// ---------------------------------------------------------------- the child's side

// The program as the child runs it: its own profile (ORV_TEST_HOME), the
// parent's sandbox and account, its clock starting where the parent's stands.
class PlanChild : public WindowTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariable(kStepVariable).isEmpty()) GTEST_SKIP() << "a child of the restart tests";
        WindowTest::SetUp();
        clock->setNow(QDateTime::fromString(qEnvironmentVariable("ORV_PLAN_CHILD_NOW"), Qt::ISODateWithMs));
        Settings& s = Settings::shared();
        for (const char* key :
             {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
            s.setValue(QLatin1String(key), qEnvironmentVariable("ORV_PLAN_CHILD_SPAPI"));
        }
        const QString seller = qEnvironmentVariable("ORV_PLAN_CHILD_SELLER");
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), seller);
        auto account = std::make_shared<CredentialData>();
        account->sellerid = seller;
        account->marketplaceid = kUS;
        account->refresh_token = qEnvironmentVariable("ORV_PLAN_CHILD_REFRESH");
        account->access_token = qEnvironmentVariable("ORV_PLAN_CHILD_ACCESS");
        account->totenExpireDateUTC = clock->now().addSecs(3000);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
    }

    static void writeResult(const QString& text) {
        QFile file(QDir::home().filePath(kResultFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The program's start, as main() makes it for the workflow, then the
    // background watch given three of its intervals.
    void startProgram() {
        STAHooks::install();
        for (int i = 0; i < 3; ++i) {
            clock->advance(LostPlanWatch::kInterval);
            ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }));
        }
        // What the looks handed to the windows is shown.
        waitFor([] { return false; }, 200);
    }
    // The program quits: the windows close, the jobs stop.
    void quitProgram() {
        window.reset();
        STAHooks::uninstall();
        fx.app->applicationWillTerminate();
        fx.app->shutdownBackgroundWork(5000);
    }
    QString shown() const { return alertTexts().join(QStringLiteral(" | ")); }
};

TEST_F(PlanChild, Run) {
    const QString step = qEnvironmentVariable(kStepVariable);
    if (step == QLatin1String("lost-then-ready")) {
        // The create's answer is lost (its plan is listed only minutes later);
        // 45 s later the seller confirms again and the workflow completes.
        addBatch(QStringLiteral("RESTART"), {Line{kBook, 1}}, QStringLiteral("Restart plan"));
        open(QStringLiteral("RESTART"));
        clickOK();
        ASSERT_EQ(currentTab(), "tab0");
        clock->advance(std::chrono::seconds(45));
        clickOK();
        ASSERT_TRUE(STAUtilities::isBatchReady(QStringLiteral("RESTART"))) << shown().toStdString();
        ASSERT_TRUE(markedOnDisk(QStringLiteral("RESTART")));
        quitProgram();
        writeResult(batchOf(QStringLiteral("RESTART"))->inboundplanid());
    } else if (step == QLatin1String("start-again")) {
        startProgram();
        writeResult(QStringLiteral("%1\n%2").arg(batchOf(QStringLiteral("RESTART"))->inboundplanid(), shown()));
        quitProgram();
    } else if (step == QLatin1String("watch-until-killed")) {
        // The program's start; the parent kills it while its watch cancels a plan.
        STAHooks::install();
        std::printf("WATCHING\n");
        std::fflush(stdout);
        waitFor([] { return false; }, 200000);
        ADD_FAILURE() << "not killed: " << shown().toStdString();
    } else if (step == QLatin1String("killed")) {
        addBatch(QStringLiteral("KILLED"), {Line{kBook, 1}}, QStringLiteral("Killed create"));
        open(QStringLiteral("KILLED"));
        std::printf("CONFIRMING\n");
        std::fflush(stdout);
        // The parent kills the program while the create is under way.
        clickOK();
        ADD_FAILURE() << "the create returned: " << shown().toStdString();
    } else if (step == QLatin1String("after-kill")) {
        startProgram();
        const QString held = batchOf(QStringLiteral("KILLED"))->inboundplanid();
        // The seller goes on with the workflow.
        open(QStringLiteral("KILLED"));
        clickOK();
        ASSERT_TRUE(STAUtilities::isBatchReady(QStringLiteral("KILLED"))) << shown().toStdString();
        const QString own = batchOf(QStringLiteral("KILLED"))->inboundplanid();
        writeResult(QStringLiteral("%1\n%2\n%3").arg(held, own, shown()));
        quitProgram();
    } else {
        FAIL() << "unknown step " << step.toStdString();
    }
}

// ---------------------------------------------------------------- the parent's side

class PlanRestart : public WindowTest {
protected:
    void SetUp() override {
        if (!qEnvironmentVariable(kStepVariable).isEmpty()) GTEST_SKIP() << "the parent's side";
        WindowTest::SetUp();
        ASSERT_TRUE(profile.isValid());
        refreshToken = sb.issueRefreshToken();
        accessToken = sb.issueAccessToken(3600);
    }

    // Runs one step of the program in a child over the profile; `whileRunning`
    // is asked with the output so far until it answers yes (it may end the
    // child). Answers the child's result file.
    QString runChild(const char* step, const std::function<bool(QProcess&, const QByteArray&)>& whileRunning = {}) {
        QFile::remove(profile.filePath(kResultFile));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), profile.path());
        env.insert(QString::fromLatin1(kStepVariable), QString::fromLatin1(step));
        env.insert(QStringLiteral("ORV_PLAN_CHILD_NOW"), clock->now().toString(Qt::ISODateWithMs));
        env.insert(QStringLiteral("ORV_PLAN_CHILD_SPAPI"), sb.spApiEndpoint());
        env.insert(QStringLiteral("ORV_PLAN_CHILD_SELLER"), sb.sellerId());
        env.insert(QStringLiteral("ORV_PLAN_CHILD_REFRESH"), refreshToken);
        env.insert(QStringLiteral("ORV_PLAN_CHILD_ACCESS"), accessToken);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PlanChild.Run")});
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        bool asked = !whileRunning;
        QElapsedTimer timer;
        timer.start();
        while (child.state() == QProcess::Running && timer.elapsed() < 240000) {
            child.waitForReadyRead(5);
            output += child.readAll();
            followChildClock();
            if (!asked) asked = whileRunning(child, output);
        }
        child.waitForFinished(10000);
        output += child.readAll();
        lastOutput = output;
        QFile result(profile.filePath(kResultFile));
        return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
    }
    void expectPassed(const char* what) {
        EXPECT_TRUE(lastOutput.contains("[  PASSED  ] 1 test")) << what << ":\n" << lastOutput.toStdString();
    }
    // The sandbox's clock (this process's) keeps up with the child's, read
    // from the time its requests are signed with.
    void followChildClock() {
        const QList<SandboxRequest> requests = sb.requests();
        for (qsizetype i = requests.size() - 1; i >= 0; --i) {
            const QByteArray date = requests.at(i).header("x-amz-date");
            if (date.isEmpty()) continue;
            QDateTime signedAt =
                QDateTime::fromString(QString::fromLatin1(date), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            signedAt.setTimeZone(QTimeZone::utc());
            if (signedAt.isValid() && signedAt > clock->now()) clock->setNow(signedAt);
            return;
        }
    }
    QString planStatus(const QString& planId) {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const char* status : {"ACTIVE", "VOIDED"}) {
            const ListInboundPlansResponse page = client.listInboundPlans_paginationToken(QLatin1String(status), "");
            for (const InboundPlan2026& p : page.inboundPlans) {
                if (p.inboundPlanId == planId) return QLatin1String(status);
            }
        }
        return QStringLiteral("(not listed)");
    }
    // The child's settings file holds a create of unknown outcome of the workflow.
    bool childMarked(const QString& workflowId) {
        QSettings file(profile.filePath(QStringLiteral(".config/Nimbrel/Orvanta.conf")), QSettings::IniFormat);
        return file.contains(Settings::storageKey(QStringLiteral("UnknownPlanCreate.") + workflowId));
    }

    QTemporaryDir profile{QDir::tempPath() + QStringLiteral("/orvanta-plan-child-XXXXXX")};
    QString refreshToken;
    QString accessToken;
    QByteArray lastOutput;
};

}  // namespace

TEST_F(PlanRestart, ALatePlanListedAfterARestartIsCancelledBesideTheReadyBatchsPlan) {
    // The first create's answer is lost and its plan listed three minutes
    // later; the second create makes the batch ready; the program quits.
    const QStringList before = sb.inboundPlanIds();
    sb.loseNextInboundPlanReply(180);
    const QString own = runChild("lost-then-ready");
    expectPassed("the first run");
    ASSERT_FALSE(own.isEmpty());
    QStringList made = sb.inboundPlanIds();
    for (const QString& id : before) made.removeAll(id);
    ASSERT_EQ(made.size(), 2);
    const QString late = made.at(made.indexOf(own) == 0 ? 1 : 0);
    EXPECT_TRUE(childMarked(QStringLiteral("RESTART")));

    // Started again four minutes later (the plan is listed by then): the late
    // plan is found and cancelled; the batch keeps its own.
    clock->advance(std::chrono::minutes(4));
    const QString after = runChild("start-again");
    expectPassed("the start again");
    const QStringList lines = after.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << after.toStdString();
    EXPECT_EQ(lines.at(0), own);
    EXPECT_EQ(planStatus(late), "VOIDED");
    EXPECT_EQ(planStatus(own), "ACTIVE");
    EXPECT_TRUE(lines.at(1).contains(LostPlanWatch::cancelledText(late, QStringLiteral("Restart plan"))))
        << lines.at(1).toStdString() << "\n" << lastOutput.right(3000).toStdString();
    EXPECT_FALSE(childMarked(QStringLiteral("RESTART")));
}

TEST_F(PlanRestart, AProgramKilledDuringTheCreateAndStartedTwentyMinutesLaterEndsWithOnePlan) {
    const QStringList before = sb.inboundPlanIds();
    // The create's answer takes three seconds: the program is killed meanwhile.
    sb.delayNext(1, 3000, kPlansPath);
    bool markedWhenKilled = false;
    runChild("killed", [&](QProcess& child, const QByteArray& output) {
        if (!output.contains("CONFIRMING") || sb.pendingFaults() > 0) return false;  // the create not arrived yet
        markedWhenKilled = childMarked(QStringLiteral("KILLED"));
        child.kill();  // SIGKILL
        return true;
    });
    EXPECT_TRUE(markedWhenKilled);
    // The marketplace made the plan all the same.
    QElapsedTimer wait;
    wait.start();
    while (sb.inboundPlanIds().size() == before.size() && wait.elapsed() < 20000) QThread::msleep(20);
    QStringList made = sb.inboundPlanIds();
    for (const QString& id : before) made.removeAll(id);
    ASSERT_EQ(made.size(), 1);
    const QString killed = made.first();
    EXPECT_TRUE(childMarked(QStringLiteral("KILLED")));

    // Twenty minutes later the program starts again: the create's ten
    // minutes have run out, and its plan is looked for once all the same.
    clock->advance(std::chrono::minutes(20));
    const QString after = runChild("after-kill");
    expectPassed("the start again");
    const QStringList lines = after.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << after.toStdString();
    // Found at start-up, the plan is kept on the batch, which held none, and the seller told.
    EXPECT_EQ(lines.at(0), killed);
    EXPECT_TRUE(lines.at(2).contains(LostPlanWatch::storedText(killed, QStringLiteral("Killed create"))))
        << lines.at(2).toStdString();
    // Going on with the workflow leaves one open plan of it, held by the batch.
    const QString own = lines.at(1);
    EXPECT_EQ(activePlansNamed(QStringLiteral("Killed create")), QStringList{own});
    EXPECT_FALSE(childMarked(QStringLiteral("KILLED")));
}

TEST_F(PlanRestart, AProgramKilledWhileItsWatchCancelsALatePlanCancelsItAtTheNextStart) {
    const QStringList before = sb.inboundPlanIds();
    sb.loseNextInboundPlanReply(180);
    const QString own = runChild("lost-then-ready");
    expectPassed("the first run");
    QStringList made = sb.inboundPlanIds();
    for (const QString& id : before) made.removeAll(id);
    ASSERT_EQ(made.size(), 2);
    const QString late = made.at(made.indexOf(own) == 0 ? 1 : 0);

    // Started again once the late plan is listed; its cancellation is held
    // by the marketplace, and the program is killed while it waits for it.
    clock->advance(std::chrono::minutes(4));
    const QString cancellation = kPlansPath + QLatin1Char('/') + late + QStringLiteral("/cancellation");
    sb.delayNext(1, 600000, cancellation);
    bool markedWhenKilled = false;
    runChild("watch-until-killed", [&](QProcess& child, const QByteArray& output) {
        if (!output.contains("WATCHING") || sb.arrivals(cancellation).isEmpty()) return false;
        markedWhenKilled = childMarked(QStringLiteral("RESTART"));
        child.kill();  // SIGKILL
        return true;
    });
    // The create's mark stands until its plan is cancelled.
    EXPECT_TRUE(markedWhenKilled);
    EXPECT_EQ(planStatus(late), "ACTIVE");

    // The next start finds the plan again and cancels it; the batch keeps its own.
    clock->advance(std::chrono::seconds(30));
    const QString after = runChild("start-again");
    expectPassed("the start after the kill");
    EXPECT_EQ(planStatus(late), "VOIDED");
    EXPECT_EQ(planStatus(own), "ACTIVE");
    EXPECT_TRUE(after.contains(LostPlanWatch::cancelledText(late, QStringLiteral("Restart plan")))) << after.toStdString();
    EXPECT_FALSE(childMarked(QStringLiteral("RESTART")));
}
