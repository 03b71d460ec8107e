/*
 * Checks where the program puts its files: the temporary folder, the supplier and note files, the
 * sent lists and the entries of FTWCache. Tests that touch the disk make a FreshRoots first, so
 * that paths resolve below a root of their own, and some then move the documents folder through
 * Paths::setRoots. Tests that depend on the time fix the clock before calling the program. The
 * cache judges an entry by its file's modification date against that clock, so the tests age an
 * entry by moving either the clock or the file date.
 */
#include "ToolboxTestSupport.h"
#include "app/FTWCache.h"
#include "app/Utilities.h"
#include "platform/Log.h"
#include "support/ScriptedAlerts.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

TEST(ProgramFiles, TemporaryFolderIsCreatedOnceUnderDocuments) {
    FreshRoots roots;
    Log::clearCapture();
    const QString expected = roots.root() + "/Documents/OrvantaTemp";
    EXPECT_EQ(Utilities::getOrvantaTemp(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(Log::capturedContains("Subfolder created successfully at: " + expected));
    // With the capture emptied, the second call shows that a folder already there is answered
    // without being created again.
    Log::clearCapture();
    EXPECT_EQ(Utilities::getOrvantaTemp(), expected);
    EXPECT_FALSE(Log::capturedContains("Subfolder created successfully"));
}

TEST(ProgramFiles, TemporaryFolderCreatesMissingParentsAndAnswersAFileAtItsPathAsItIs) {
    FreshRoots roots;
    // The roots are copied, changed and set back as a whole, so the documents folder moves and the
    // others stay in the fresh root.
    Paths::Roots r = Paths::roots();
    r.documents = roots.root() + "/not/yet/Documents";
    Paths::setRoots(r);
    EXPECT_EQ(Utilities::getOrvantaTemp(), r.documents + "/OrvantaTemp");
    EXPECT_TRUE(QFileInfo(r.documents + "/OrvantaTemp").isDir());

    r.documents = roots.root() + "/docs2";
    Paths::setRoots(r);
    // Whatever already exists at the path is answered as it is, without a test that it is a
    // folder; callers cannot take the answer as proof of one.
    writeFile(r.documents + "/OrvantaTemp", "a file, not a folder");
    EXPECT_EQ(Utilities::getOrvantaTemp(), r.documents + "/OrvantaTemp");
}

TEST(ProgramFiles, TemporaryFolderThatCannotBeCreatedIsShownAndAnsweredEmpty) {
    FreshRoots roots;
    ScriptedAlerts alerts;
    // A plain file in the middle of the path makes creating the folder fail for any user, even one
    // whom folder permissions would not stop.
    writeFile(roots.root() + "/blocker", "x");
    Paths::Roots r = Paths::roots();
    r.documents = roots.root() + "/blocker/Documents";  // below a plain file
    Paths::setRoots(r);
    // The empty text is the sign of failure for the caller; the reason from the system goes into
    // the alert.
    EXPECT_EQ(Utilities::getOrvantaTemp(), "");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_TRUE(alerts.last().message.contains("Not a directory")) << alerts.last().message.toStdString();
}

TEST(ProgramFiles, SupplierAndNoteFilesLiveInTheProductFolder) {
    FreshRoots roots;
    const QString product = roots.root() + "/share/Orvanta";
    EXPECT_FALSE(QFileInfo::exists(product));
    EXPECT_EQ(Utilities::getSupplierFile(), product + "/supplier.txt");
    // Asking for the file's path has created the folder as a side effect, which the check before
    // the call shows was missing.
    EXPECT_TRUE(QFileInfo(product).isDir());
    for (qint64 column : {1, 3, 6}) {
        EXPECT_EQ(Utilities::getNoteFile(column), product + QString("/Note%1.txt").arg(column));
    }
    EXPECT_EQ(Paths::productFolder(), product);
}

TEST(ProgramFiles, SentListFileNamesCarryTheLocalTimeAndItsGmtOffset) {
    struct Case {
        // These are POSIX zone texts, whose sign runs against the usual one: CET-1 is one hour
        // ahead of UTC and EST5 five hours behind. So 13:05:09 UTC becomes 14:05:09 GMT+1 on 2
        // March, summer time adds another hour in July, and 03:04:05 on 1 January falls on the
        // evening of 31 December in EST. Minutes appear in the offset only when there are some,
        // and a zero offset is plain GMT.
        const char* zone;
        QDateTime utc;
        const char* name;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2026, 3, 2), QTime(13, 5, 9), Qt::UTC),
         "2026-03-02 14:05:09 GMT+1.txt"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0), Qt::UTC),
         "2026-07-01 14:00:00 GMT+2.txt"},
        {"IST-5:30", QDateTime(QDate(2026, 3, 2), QTime(0, 0, 0), Qt::UTC), "2026-03-02 05:30:00 GMT+5:30.txt"},
        {"EST5EDT,M3.2.0,M11.1.0", QDateTime(QDate(2026, 1, 1), QTime(3, 4, 5), Qt::UTC),
         "2025-12-31 22:04:05 GMT-5.txt"},
        {"UTC0", QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9), Qt::UTC), "2026-03-02 14:05:09 GMT.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zone and clock are made anew in each round, since the name depends on both.
        LocalZone zone(c.zone);
        FixedClock clock(c.utc);
        EXPECT_EQ(Utilities::getSentFileWithoutPath(), c.name);
    }
}

TEST(ProgramFiles, SentListFilesAreBuiltAndDeletedInTheDataFolder) {
    FreshRoots roots;
    Log::clearCapture();
    const QString data = roots.root() + "/share/com.Nimbrel.Orvanta";
    // Building the path writes a log line but makes neither the file nor its folder.
    const QString path = Utilities::BuildSentFile("2026-03-02 14:05:09 GMT+1.txt");
    EXPECT_EQ(path, data + "/2026-03-02 14:05:09 GMT+1.txt");
    EXPECT_TRUE(Log::capturedContains("BuildSentFile: '" + path + "'"));
    EXPECT_FALSE(QFileInfo::exists(data));  // the store opening creates it

    writeFile(path, "list");
    Utilities::deleteSentFile("2026-03-02 14:05:09 GMT+1.txt");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(Log::capturedContains("File Deleted: '" + path + "'"));
    // The file is gone by now, so the deletion fails; that is told in the log and not to the
    // caller.
    Utilities::deleteSentFile("2026-03-02 14:05:09 GMT+1.txt");
    EXPECT_TRUE(Log::capturedContains("File is readonly: '" + path + "'"));
}

TEST(FTWCache, FirstWriteCreatesTheFolderAndTheBytesComeBack) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(FTWCache::cacheDirectory(), roots.root() + "/cache/FTWCaches");
    EXPECT_FALSE(QFileInfo::exists(FTWCache::cacheDirectory()));
    EXPECT_FALSE(FTWCache::objectForKey("d41d8cd98f00b204e9800998ecf8427e").has_value());
    // The length is given because the bytes hold a NUL, at which a constructor without it would
    // stop. Eight signature bytes, the NUL, six letters and the literal's own closing NUL make 16.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0binary", 16);
    FTWCache::setObject_forKey(bytes, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(QFileInfo(FTWCache::cacheDirectory()).isDir());
    EXPECT_EQ(FTWCache::objectForKey("d41d8cd98f00b204e9800998ecf8427e"), bytes);
    FTWCache::setObject_forKey("second", "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FTWCache::objectForKey("d41d8cd98f00b204e9800998ecf8427e"), QByteArray("second"));
}

TEST(FTWCache, EntriesExpireAfterSevenDaysOnTheClock) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    // Seven days are 7 * 24 * 3600 = 604800 seconds. An entry of exactly that age is still
    // answered, and one second more makes it too old.
    struct Case {
        std::chrono::seconds age;
        bool answered;
    } cases[] = {
        {std::chrono::hours(24 * 6), true},
        {std::chrono::seconds(604800), true},
        {std::chrono::seconds(604801), false},
        {std::chrono::hours(24 * 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age.count());
        // The clock is set back because the round before moved it on; the write that follows then
        // starts at age zero again.
        clock.clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        FTWCache::setObject_forKey("image", "key");
        clock.clock.advance(c.age);
        EXPECT_EQ(FTWCache::objectForKey("key").has_value(), c.answered);
        // Reading an expired entry also removes its file, so the file's existence follows the
        // answer.
        EXPECT_EQ(QFileInfo::exists(FTWCache::cacheDirectory() + "/key"), c.answered);
    }
}

TEST(FTWCache, EntryWithAFutureModificationDateIsAnswered) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    FTWCache::setObject_forKey("image", "key");
    QFile file(FTWCache::cacheDirectory() + "/key");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's age is now minus thirty days, which is not over the limit, so a date ahead of the
    // clock does not expire an entry.
    ASSERT_TRUE(file.setFileTime(clock.clock.now().addDays(30), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(FTWCache::objectForKey("key"), QByteArray("image"));
    // An entry written by someone else eight days before the clock's now.
    writeFile(FTWCache::cacheDirectory() + "/old", "stale");
    // Qt sets a file's times only through an open file, hence the opening for reading.
    QFile old(FTWCache::cacheDirectory() + "/old");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_TRUE(old.setFileTime(clock.clock.now().addDays(-8), QFileDevice::FileModificationTime));
    old.close();
    EXPECT_FALSE(FTWCache::objectForKey("old").has_value());
    EXPECT_FALSE(QFileInfo::exists(FTWCache::cacheDirectory() + "/old"));
}

TEST(FTWCache, KeysAreSanitisedIntoFileNamesInsideTheCacheFolder) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    // Letters, digits, dash, underscore and dot are kept, and each other character becomes one
    // underscore, so "://" gives three. The count goes by characters and not by UTF-8 bytes: "ü"
    // and "ß" give one each. The names "." and ".." are replaced whole because they would mean
    // folders.
    struct Case {
        const char* key;
        const char* file;
    } cases[] = {
        {"abc-DEF_1.2", "abc-DEF_1.2"},
        {"a/b c?.png", "a_b_c_.png"},
        {"../escape", ".._escape"},
        {"..", "__"},
        {".", "_"},
        {"https://x.example/p?q=1", "https___x.example_p_q_1"},
        {"Grüße", "Gr__e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FTWCache::fileNameForKey(QString::fromUtf8(c.key)), c.file);
        FTWCache::setObject_forKey(c.key, QString::fromUtf8(c.key));
        EXPECT_TRUE(QFileInfo::exists(FTWCache::cacheDirectory() + "/" + c.file));
        EXPECT_EQ(FTWCache::objectForKey(QString::fromUtf8(c.key)), QByteArray(c.key));
    }
    EXPECT_FALSE(QFileInfo::exists(roots.root() + "/cache/escape"));
    // An empty key gives no file name, so the write stores nothing and the read finds nothing.
    FTWCache::setObject_forKey("nothing", "");
    EXPECT_FALSE(FTWCache::objectForKey("").has_value());
}

TEST(FTWCache, FailuresNeverReachTheCallerAndResetRemovesEverything) {
    FreshRoots roots;
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    writeFile(FTWCache::cacheDirectory(), "a file where the folder should be");
    FTWCache::setObject_forKey("bytes", "key");
    EXPECT_FALSE(FTWCache::objectForKey("key").has_value());
    // The blocking file has to go before the next write can create the cache folder.
    QFile::remove(FTWCache::cacheDirectory());

    FTWCache::setObject_forKey("bytes", "key");
    // A folder under an entry's name cannot be read as bytes and counts as a missing entry. It
    // also gives resetCache something nested to remove.
    QDir().mkpath(FTWCache::cacheDirectory() + "/folder");
    EXPECT_FALSE(FTWCache::objectForKey("folder").has_value());
    FTWCache::resetCache();
    EXPECT_FALSE(QFileInfo::exists(FTWCache::cacheDirectory()));
    EXPECT_FALSE(FTWCache::objectForKey("key").has_value());
    FTWCache::resetCache();  // nothing there: no harm
}
