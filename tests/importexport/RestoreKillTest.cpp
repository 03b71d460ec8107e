// Restore Now killed at each of its durable steps: the program runs as a
// child process over one profile, the seller answers YES to the restore, and
// the child stops itself with SIGKILL right after its k-th durable step (the
// restore folder made, each file kept, the settings kept, the journal mark,
// each file replaced, the settings replaced, the journal done, the kept files
// gone). The program is then started again over the same profile: its data
// and settings are wholly the current ones (the restore undone) or wholly the
// backup's (the restore finished), the seller is told which, and nothing of
// the restore is left behind.
#include "BackupPaneFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>

using namespace backuptest;

namespace restorekill {

// The durable steps of the restore below: the folder, four files kept (the
// store, the supplier list, a note, a sent list), the settings kept, the
// journal mark, the store, the settings, three files replaced, the journal
// done, the kept files gone.
constexpr int kSteps = 14;
constexpr int kJournalMark = 7;
constexpr int kJournalDone = 13;

const char* const kChildEnv = "ORV_RESTORE_KILL_CHILD";
const char* const kKillAtEnv = "ORV_RESTORE_KILL_AT";

QString childStep() { return qEnvironmentVariable(kChildEnv); }
QString archivePath() { return Paths::documents() + QStringLiteral("/kept.orvanta"); }
QString resultPath() { return QDir::home().filePath(QStringLiteral("restart-result.txt")); }

QString fileText(const QString& path) {
    // One line: its line breaks shown as "|".
    return QFileInfo::exists(path) ? QString::fromUtf8(readFile(path)).replace(QLatin1Char('\n'), QLatin1Char('|'))
                                   : QStringLiteral("(none)");
}

// The seller's data and settings as the next start reads them, one line each.
QStringList dataNow() {
    QStringList lines;
    {
        PersistentStore store(Paths::dataFolder());
        StoreContext* ctx = store.mainContext();
        lines << (ctx->isOpen() ? QStringLiteral("store open") : QStringLiteral("store refused"));
        for (ScanListObject* row :
             ctx->fetchObjects<ScanListObject>(ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno")))) {
            lines << QStringLiteral("row %1 %2 %3").arg(row->rowno()).arg(row->mSKU(), row->title());
        }
    }
    Settings& settings = Settings::shared();
    settings.sync();
    for (const char* key : {"skuPrefix", "skuNumber", "datepurchased"}) {
        lines << QStringLiteral("%1=%2").arg(QLatin1String(key), settings.stringValue(QLatin1String(key)));
    }
    lines << QStringLiteral("supplier ") + fileText(Paths::productFolder() + QStringLiteral("/supplier.txt"));
    lines << QStringLiteral("note ") + fileText(Paths::productFolder() + QStringLiteral("/Note1.txt"));
    lines << QStringLiteral("sent ") + fileText(Paths::dataFolder() + QStringLiteral("/sent-2025-05-17 10:00:00 GMT_3.txt"));
    return lines;
}

// The backup's data (what the archive holds) and the current data.
const QStringList kBackup{"store open", "row 1 SKU-1 First", "row 2 SKU-2 Second", "skuPrefix=ORV", "skuNumber=7",
                          "datepurchased=05/17/2025", "supplier 1\tAcme\tAC|", "note note one as it was",
                          "sent sent list as it was"};
const QStringList kCurrent{"store open", "row 1 SKU-1 First, changed", "row 3 SKU-3 Third, new", "skuPrefix=NEW",
                           "skuNumber=12", "datepurchased=07/01/2025", "supplier 1\tOther\tOT|",
                           "note note one changed", "sent sent list changed"};

}  // namespace restorekill

using namespace restorekill;

// ---- The child's parts (each skipped unless the parent runs it).

class RestoreKillChild : public BackupPaneFixture {};

TEST_F(RestoreKillChild, PreparesABackupAndLaterData) {
    if (childStep() != QLatin1String("prepare")) GTEST_SKIP() << "a child of RestoreKilled";
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archivePath()), false));
    changeData();
    ASSERT_TRUE(Settings::shared().sync());
    ASSERT_EQ(dataNow().join(QLatin1Char('\n')).toStdString(), kCurrent.join(QLatin1Char('\n')).toStdString());
}

TEST_F(RestoreKillChild, RestoresUntilKilled) {
    if (childStep() != QLatin1String("restore")) GTEST_SKIP() << "a child of RestoreKilled";
    const int killAt = qEnvironmentVariableIntValue(kKillAtEnv);
    int steps = 0;
    BackupRestore::onRestoreStepForTests([&] {
        ++steps;
        std::printf("STEP %d\n", steps);
        std::fflush(stdout);
        if (steps == killAt) ::raise(SIGKILL);
    });
    restoreField()->setText(archivePath());
    press("cmdRestore");  // the question answered YES
    BackupRestore::onRestoreStepForTests({});
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(shown(QStringLiteral("Data were restore successfully!\nOrvanta needs to close to take effect.\n\n"
                                     "Please click OK to close Orvanta now"),
                      QStringLiteral("Restore"), false));
    std::printf("RESTORED %d\n", steps);
}

// The next start, as the program's own start runs it: the restore is settled
// before anything reads the store or the settings.
TEST(RestoreKillRestart, StartsAgain) {
    if (childStep() != QLatin1String("restart")) GTEST_SKIP() << "a child of RestoreKilled";
    ScriptedAlerts alerts;
    BackupRestore::settleUnfinishedRestore();
    QStringList lines = dataNow();
    for (const auto& s : alerts.shown()) {
        lines << QStringLiteral("said %1|%2|%3").arg(s.request.windowTitle, s.request.warning ? "warning" : "info",
                                                      s.request.message);
    }
    const QDir work(BackupRestore::workFolder());
    for (const QString& left : work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        lines << QStringLiteral("left ") + left;
    }
    QFile file(resultPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

// ---- The parent.

class RestoreKilled : public ::testing::TestWithParam<int> {
protected:
    struct Run {
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = -1;
        QByteArray output;
    };
    Run runChild(const char* step, const char* filter, int killAt = 0) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), m_root.path());
        env.insert(QLatin1String(kChildEnv), QLatin1String(step));
        env.insert(QLatin1String(kKillAtEnv), QString::number(killAt));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
        EXPECT_TRUE(child.waitForStarted(10000));
        EXPECT_TRUE(child.waitForFinished(120000)) << step;
        return {child.exitStatus(), child.exitCode(), child.readAll()};
    }
    QStringList restart() {
        const Run run = runChild("restart", "RestoreKillRestart.StartsAgain");
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.code, 0) << run.output.toStdString();
        QFile file(m_root.filePath(QStringLiteral("restart-result.txt")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.remove();
        return lines;
    }

    QTemporaryDir m_root;
};

TEST_P(RestoreKilled, TheNextStartFindsTheWholeOldOrTheWholeNewDataAndSaysWhich) {
    const int killAt = GetParam();
    SCOPED_TRACE(killAt);
    ASSERT_TRUE(m_root.isValid());
    const Run prepared = runChild("prepare", "RestoreKillChild.PreparesABackupAndLaterData");
    ASSERT_EQ(prepared.code, 0) << prepared.output.toStdString();
    ASSERT_TRUE(prepared.output.contains("[       OK ] RestoreKillChild.PreparesABackupAndLaterData"))
        << prepared.output.toStdString();

    const Run restore = runChild("restore", "RestoreKillChild.RestoresUntilKilled", killAt);
    const QString archive = m_root.filePath(QStringLiteral("Documents/kept.orvanta"));
    if (killAt <= kSteps) {
        ASSERT_EQ(restore.status, QProcess::CrashExit) << restore.output.toStdString();
        EXPECT_TRUE(restore.output.contains(QByteArray("STEP ") + QByteArray::number(killAt)));
        EXPECT_FALSE(restore.output.contains(QByteArray("STEP ") + QByteArray::number(killAt + 1)));
    } else {
        // Unkilled: the restore has exactly the steps the table counts.
        ASSERT_EQ(restore.status, QProcess::NormalExit);
        EXPECT_EQ(restore.code, 0) << restore.output.toStdString();
        EXPECT_TRUE(restore.output.contains(QByteArray("RESTORED ") + QByteArray::number(kSteps)))
            << restore.output.toStdString();
    }

    const QStringList found = restart();
    const bool finished = killAt >= kJournalDone;
    QStringList expected = finished ? kBackup : kCurrent;
    if (finished) {
        expected << QStringLiteral("said Restore|info|The backup %1 was restored: your data and settings are the backup's.")
                        .arg(archive);
    } else {
        expected << QStringLiteral("said Restore|warning|The restore of the backup %1 did not finish: Orvanta was "
                                   "stopped during it. It was undone, and your data and settings are as they were "
                                   "before it. Restore the backup again to bring its data back.")
                        .arg(archive);
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    // Settled once: the start after it says nothing and finds the same data.
    if (killAt == kJournalMark || killAt == kJournalDone) {
        expected.removeLast();
        EXPECT_EQ(restart().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, RestoreKilled, ::testing::Range(1, kSteps + 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > kSteps ? std::string("NotKilled")
                                                        : "KilledAtStep" + std::to_string(info.param);
                         });
