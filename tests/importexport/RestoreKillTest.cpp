// Restore Now killed at each of its durable steps: the program runs as a
// child process over one profile, the seller answers YES to the restore, and
// the child stops itself with SIGKILL right after its k-th durable step
// (ORV_DURABLE_KILL_AT: the restore folder made, each file kept, the settings
// kept, the journal mark, each file replaced, the settings replaced, the
// journal done, the kept files gone). The program is then started again over
// the same profile: its data and settings are wholly the current ones (the
// restore undone) or wholly the backup's (the restore finished), the seller
// is told which, and nothing of the restore is left behind.
#include "BackupPaneFixture.h"

#include "importexport/BackupMembers.h"
#include "platform/DurableSteps.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <iterator>
#include <cstdio>

using namespace backuptest;

namespace restorekill {

// The durable steps of the restore below, "kind label" as the program
// counts them: the folder with its journal, four files kept (the store, the
// supplier list, a note, a sent list), the settings written and kept, the
// journal mark, the store, the settings, three files replaced, the journal
// done, the kept files gone.
constexpr const char* kSteps[] = {
    "file restore-journal-keeping",
    "file restore-kept:OSXCoreDataObjC.storedata",
    "file restore-kept:supplier.txt",
    "file restore-kept:Note1.txt",
    "file restore-kept:sent-2025-05-17 10:00:00 GMT_3.txt",
    "settings sync",  // the settings written before they are kept
    "file restore-kept-settings",
    "file restore-journal-replacing",
    "file restore-replaced:OSXCoreDataObjC.storedata",
    "settings sync",  // the backup's settings
    "file restore-replaced:supplier.txt",
    "file restore-replaced:Note1.txt",
    "file restore-replaced:sent-2025-05-17 10:00:00 GMT_3.txt",
    "file restore-journal-done",
    "file restore-kept-gone",
};
constexpr int kStepCount = int(std::size(kSteps));
const QString kJournalMark = QStringLiteral("file restore-journal-replacing");
const QString kJournalDone = QStringLiteral("file restore-journal-done");

const char* const kChildEnv = "ORV_RESTORE_KILL_CHILD";
const QString kStepsFile = QStringLiteral("durable-steps.txt");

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
    restoreField()->setText(archivePath());
    DurableSteps::arm();
    press("cmdRestore");  // the question answered YES
    DurableSteps::disarm();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(shown(QStringLiteral("Data were restore successfully!\nOrvanta needs to close to take effect.\n\n"
                                     "Please click OK to close Orvanta now"),
                      QStringLiteral("Restore"), false));
    std::printf("RESTORED %d\n", DurableSteps::count());
}

// The next start, as the program's own start runs it: the restore is settled
// before anything reads the store or the settings.
TEST(RestoreKillRestart, StartsAgain) {
    if (childStep() != QLatin1String("restart")) GTEST_SKIP() << "a child of RestoreKilled";
    ScriptedAlerts alerts;
    DurableSteps::arm();
    BackupRestore::settleUnfinishedRestore();
    DurableSteps::disarm();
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
        env.insert(QStringLiteral("ORV_DURABLE_STEPS_FILE"), m_root.filePath(kStepsFile));
        env.remove(QStringLiteral("ORV_DURABLE_KILL_AT"));
        if (killAt > 0) env.insert(QStringLiteral("ORV_DURABLE_KILL_AT"), QString::number(killAt));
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
    // The restore's durable steps as its child counted them, "kind label".
    QStringList stepsTaken() {
        QFile file(m_root.filePath(kStepsFile));
        QStringList steps;
        if (!file.open(QIODevice::ReadOnly)) return steps;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            steps << line.section(QLatin1Char(' '), 1);
        }
        return steps;
    }

    void prepare() {
        const Run prepared = runChild("prepare", "RestoreKillChild.PreparesABackupAndLaterData");
        ASSERT_EQ(prepared.code, 0) << prepared.output.toStdString();
        ASSERT_TRUE(prepared.output.contains("[       OK ] RestoreKillChild.PreparesABackupAndLaterData"))
            << prepared.output.toStdString();
    }

    QTemporaryDir m_root;
};

TEST_P(RestoreKilled, TheNextStartFindsTheWholeOldOrTheWholeNewDataAndSaysWhich) {
    const int killAt = GetParam();
    SCOPED_TRACE(killAt);
    ASSERT_TRUE(m_root.isValid());
    ASSERT_NO_FATAL_FAILURE(prepare());

    const Run restore = runChild("restore", "RestoreKillChild.RestoresUntilKilled", killAt);
    const QString archive = m_root.filePath(QStringLiteral("Documents/kept.orvanta"));
    QStringList expectedSteps;
    for (int i = 0; i < std::min(killAt, kStepCount); ++i) expectedSteps << QString::fromLatin1(kSteps[i]);
    const QStringList taken = stepsTaken();
    if (killAt <= kStepCount) {
        ASSERT_EQ(restore.status, QProcess::CrashExit) << restore.output.toStdString();
    } else {
        // Unkilled: the restore has exactly the steps the table counts.
        ASSERT_EQ(restore.status, QProcess::NormalExit);
        EXPECT_EQ(restore.code, 0) << restore.output.toStdString();
        EXPECT_TRUE(restore.output.contains(QByteArray("RESTORED ") + QByteArray::number(kStepCount)))
            << restore.output.toStdString();
    }
    EXPECT_EQ(taken.join(QLatin1Char('\n')).toStdString(), expectedSteps.join(QLatin1Char('\n')).toStdString());

    const QStringList found = restart();
    const bool finished = taken.contains(kJournalDone);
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
    if (!taken.isEmpty() && (taken.last() == kJournalMark || taken.last() == kJournalDone)) {
        expected.removeLast();
        EXPECT_EQ(restart().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, RestoreKilled, ::testing::Range(1, kStepCount + 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > kStepCount ? std::string("NotKilled")
                                                        : "KilledAtStep" + std::to_string(info.param);
                         });

// Killed again while the next start undoes the restore: killed first right
// after the store was replaced, then the next start is killed at each of its
// own durable steps (each kept file put back, the settings put back, the
// journal gone). The start after it finds the whole current data and says
// the restore was undone.
constexpr int kSettleSteps = 6;

class RestoreKilledTwice : public RestoreKilled {};

TEST_P(RestoreKilledTwice, TheStartAfterAKilledUndoFinishesTheUndo) {
    const int again = GetParam();
    SCOPED_TRACE(again);
    ASSERT_TRUE(m_root.isValid());
    ASSERT_NO_FATAL_FAILURE(prepare());
    int storeReplaced = 0;
    while (storeReplaced < kStepCount &&
           QString::fromLatin1(kSteps[storeReplaced]) != QStringLiteral("file restore-replaced:") + BackupMembers::kStore) {
        ++storeReplaced;
    }
    ASSERT_LT(storeReplaced, kStepCount);
    ++storeReplaced;  // the step, counted from 1
    const Run restore = runChild("restore", "RestoreKillChild.RestoresUntilKilled", storeReplaced);
    ASSERT_EQ(restore.status, QProcess::CrashExit) << restore.output.toStdString();

    const Run undoing = runChild("restart", "RestoreKillRestart.StartsAgain", again);
    const QStringList taken = stepsTaken();
    if (again <= kSettleSteps) {
        ASSERT_EQ(undoing.status, QProcess::CrashExit) << undoing.output.toStdString();
        ASSERT_EQ(taken.size(), again);
    } else {
        // Unkilled: the undo has exactly the steps the table counts.
        ASSERT_EQ(undoing.status, QProcess::NormalExit) << undoing.output.toStdString();
        EXPECT_EQ(taken.size(), kSettleSteps) << taken.join(QLatin1Char('\n')).toStdString();
    }

    QStringList expected = kCurrent;
    const QString archive = m_root.filePath(QStringLiteral("Documents/kept.orvanta"));
    // Once the journal is gone the next start no longer knows the archive's name.
    const QString which = taken.contains(QStringLiteral("file restore-settled"))
                              ? QStringLiteral("The last restore")
                              : QStringLiteral("The restore of the backup %1").arg(archive);
    if (again <= kSettleSteps) {
        expected << QStringLiteral("said Restore|warning|%1 did not finish: Orvanta was stopped during it. It was "
                                   "undone, and your data and settings are as they were before it. Restore the backup "
                                   "again to bring its data back.")
                        .arg(which);
    }
    EXPECT_EQ(restart().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(EachStepOfTheUndo, RestoreKilledTwice, ::testing::Range(1, kSettleSteps + 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > kSettleSteps ? std::string("UndoNotKilled")
                                                              : "UndoKilledAtStep" + std::to_string(info.param);
                         });
