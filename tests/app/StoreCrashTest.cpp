// A process that dies in the middle of saving loses nothing that a save
// reported as done, and leaves a file that passes the integrity check.
#include "StoreTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace storetest;

namespace {

// Starts the writer, lets it report `saves` finished saves, then kills it
// with SIGKILL. Answers the highest number it reported.
quint32 runAndKill(const QString& folder, int saves) {
    QProcess writer;
    writer.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/store_crash_writer"));
    writer.setArguments({folder});
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start();
    EXPECT_TRUE(writer.waitForStarted(10000));
    QByteArray out;
    int lines = 0;
    QElapsedTimer timer;
    timer.start();
    while (lines < saves && timer.elapsed() < 60000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(100);
        out += writer.readAllStandardOutput();
        lines = int(out.count('\n'));
    }
    writer.kill();  // SIGKILL
    writer.waitForFinished(10000);
    out += writer.readAllStandardOutput();
    EXPECT_GE(lines, saves) << writer.readAllStandardError().toStdString();
    quint32 highest = 0;
    for (const QByteArray& line : out.split('\n')) {
        bool ok = false;
        const quint32 n = line.trimmed().toUInt(&ok);
        if (ok) highest = std::max(highest, n);
    }
    return highest;
}

}  // namespace

TEST(StoreCrash, KilledWhileSavingTheFileKeepsEverySaveThatReturned) {
    const QString folder = Paths::dataFolder();
    quint32 reported = 0;
    for (int saves : {40, 113, 257}) {
        SCOPED_TRACE(saves);
        reported = runAndKill(folder, saves);
        ASSERT_GT(reported, 0u);

        RawDb raw(folder + QStringLiteral("/OSXCoreDataObjC.storedata"));
        EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Every reported save is there, in order, with nothing missing.
        const qint64 present = raw.scalar(QStringLiteral("SELECT count(*) FROM ScanListObject WHERE rowno BETWEEN 1 AND %1").arg(reported)).toLongLong();
        EXPECT_EQ(present, qint64(reported));
        const quint32 counter = raw.scalar(QStringLiteral("SELECT quantity FROM ScanListObject WHERE rowno = 0")).toString().toUInt();
        EXPECT_GE(counter, reported);
        EXPECT_LE(counter, reported + 1);  // a save may have finished just before the kill
    }
    // The store opens normally after the crashes.
    PersistentStore store(folder);
    ASSERT_TRUE(store.mainContext()->isOpen());
    EXPECT_GE(store.mainContext()->count(ScanListObject::fetchRequest()), qint64(reported) + 1);
}
