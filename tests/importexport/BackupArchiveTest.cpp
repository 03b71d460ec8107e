// What a backup archive holds: its members in order, the sent-list file rule,
// the 15-day cut of a support backup on the process clock, and the names a
// Drive backup is written under.
#include "BackupTestSupport.h"

#include "importexport/BackupMembers.h"
#include "platform/Browser.h"
#include "platform/Clock.h"

using namespace backuptest;

TEST(BackupMembers, SentListFilesAreNamedSentUnderscoreTxtWithLetterCaseCounting) {
    struct Case {
        const char* name;
        bool sentList;
    };
    const Case cases[] = {
        {"sent-2025-05-17 10:00:00 GMT_3.txt", true},
        {"sent-notes.txt", false},          // no underscore
        {"sent-2025_1.TXT", false},         // the extension's case counts
        {"Sent-2025_1.txt", false},
        {"sent-_.txt", true},
        {"old-sent-2025_1.txt", false},
        {"sent-2025_1.txt.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupMembers::isSentListFile(QLatin1String(c.name)), c.sentList);
        EXPECT_EQ(BackupMembers::isMember(QLatin1String(c.name)), c.sentList);
    }
    for (const char* member : {"OSXCoreDataObjC.storedata", "supplier.txt", "Note1.txt", "Note6.txt", "Orvanta.conf"}) {
        EXPECT_TRUE(BackupMembers::isMember(QLatin1String(member))) << member;
    }
    // An old archive's property list, a seventh note, the store's log: no members.
    for (const char* other : {"com.Nimbrel.Orvanta.plist", "Note7.txt", "OSXCoreDataObjC.storedata-wal", "crash.log"}) {
        EXPECT_FALSE(BackupMembers::isMember(QLatin1String(other))) << other;
    }
}

TEST_F(BackupTest, AnArchiveHoldsTheStoreTheSentListsTheSupplierAndNotesAndTheSettingsInThatOrder) {
    addRow(1, QStringLiteral("SKU-1"), QStringLiteral("First"));
    save();
    writeFile(dataFile(QStringLiteral("sent-2025-05-17 10:00:00 GMT_3.txt")), "list one");
    writeFile(dataFile(QStringLiteral("sent-2025-06-01 09:00:00 GMT_12.txt")), "list two");
    writeFile(dataFile(QStringLiteral("sent-notes.txt")), "not a sent list");
    writeFile(dataFile(QStringLiteral("report-1.txt")), "a processing report");
    writeFile(productFile(QStringLiteral("supplier.txt")), "1\tAcme\tAC\n");
    writeFile(productFile(QStringLiteral("Note2.txt")), "note two");
    writeFile(productFile(QStringLiteral("Note5.txt")), "note five");
    setting("skuPrefix", QStringLiteral("ORV"));

    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("full.orvanta")), false));
    EXPECT_EQ(archiveNames(archive("full.orvanta")),
              (QStringList{"OSXCoreDataObjC.storedata", "sent-2025-05-17 10:00:00 GMT_3.txt",
                           "sent-2025-06-01 09:00:00 GMT_12.txt", "supplier.txt", "Note2.txt", "Note5.txt",
                           "Orvanta.conf"}));
    EXPECT_EQ(archiveMember(archive("full.orvanta"), QStringLiteral("Note5.txt")), QByteArray("note five"));
    EXPECT_TRUE(archiveMember(archive("full.orvanta"), QStringLiteral("Orvanta.conf")).contains("skuPrefix=ORV"));
    // The store member is an SQLite database on its own, with no write-ahead log to go with it.
    const QByteArray store = archiveMember(archive("full.orvanta"), QStringLiteral("OSXCoreDataObjC.storedata"));
    EXPECT_TRUE(store.startsWith("SQLite format 3"));
    EXPECT_EQ(store.at(18), 1) << "rollback-journal mode, not WAL";
    // No scratch file is left in the work folder.
    EXPECT_TRUE(QDir(BackupRestore::workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupTest, WithoutSupplierOrNotesTheArchiveHoldsTheStoreTheSentListsAndTheSettings) {
    writeFile(dataFile(QStringLiteral("sent-a_1.txt")), "a");
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("plain.orvanta")), false));
    EXPECT_EQ(archiveNames(archive("plain.orvanta")),
              (QStringList{"OSXCoreDataObjC.storedata", "sent-a_1.txt", "Orvanta.conf"}));
}

TEST_F(BackupTest, ASupportBackupLeavesOutSentListsOlderThanFifteenDaysAndANormalOneKeepsThemAll) {
    TestClock& clock = fx.useTestClock();
    const QDateTime now = clock.now();
    struct Case {
        const char* name;
        qint64 ageSeconds;
        bool inSupportBackup;
    };
    const Case cases[] = {
        {"sent-exactly_1.txt", 1296000, true},
        {"sent-older_2.txt", 1296001, false},
        {"sent-recent_3.txt", 60, true},
        {"sent-ancient_4.txt", 400 * 86400, false},
    };
    QStringList support{QStringLiteral("OSXCoreDataObjC.storedata")};
    QStringList normal = support;
    for (const Case& c : cases) {
        const QString path = dataFile(QLatin1String(c.name));
        writeFile(path, c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        normal.append(QLatin1String(c.name));
        if (c.inSupportBackup) support.append(QLatin1String(c.name));
    }
    std::sort(normal.begin() + 1, normal.end());
    std::sort(support.begin() + 1, support.end());
    support.append(QStringLiteral("Orvanta.conf"));
    normal.append(QStringLiteral("Orvanta.conf"));

    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("support.orvanta")), true));
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("normal.orvanta")), false));
    EXPECT_EQ(archiveNames(archive("support.orvanta")), support);
    EXPECT_EQ(archiveNames(archive("normal.orvanta")), normal);
}

TEST_F(BackupTest, AnArchiveThatCannotBeWrittenLeavesWhatWasThereAndAnswersNo) {
    writeFile(archive("kept.orvanta"), "an older archive");
    // A folder in place of the archive's parent: nothing can be written there.
    EXPECT_FALSE(BackupRestore::doBackup_forSupport(
        QUrl::fromLocalFile(archive("no-such-folder/inside.orvanta")), false));
    EXPECT_FALSE(BackupRestore::doBackup_forSupport(QUrl(), false));
    EXPECT_EQ(readFile(archive("kept.orvanta")), QByteArray("an older archive"));
    EXPECT_EQ(alerts.count(), 0u);
}

// The Drive backup's archive name: the ".orvanta" rule (letter case counts)
// and the last path component only, so nothing is written outside the work
// folder. The upload that follows waits for a sign-in nobody answers here.
TEST_F(BackupTest, TheDriveArchiveNameGetsItsExtensionAndStaysInTheWorkFolder) {
    RecordingBrowser browser;
    struct Case {
        const char* typed;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"May backup", "May backup.orvanta"},
        {"old.orvanta.zip", "old.orvanta.zip"},
        {"X.ORVANTA", "X.ORVANTA.orvanta"},
        {"../x", "x.orvanta"},
        {"../../../../etc/passwd", "passwd.orvanta"},
        {"folder/", nullptr},
        {"..", nullptr},
        {"/.", nullptr},
    };
    const QString outside = QFileInfo(BackupRestore::workFolder() + QStringLiteral("/../x.orvanta")).absoluteFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = alerts.count();
        BackupRestore::doBackup2GoogleDrive(QLatin1String(c.typed));
        if (c.written) {
            EXPECT_TRUE(QFileInfo(BackupRestore::workFolder() + QLatin1Char('/') + QLatin1String(c.written)).isFile());
            EXPECT_EQ(alerts.count(), before);
        } else {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, QStringLiteral("Please enter backup file name"));
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Backup"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Each upload opened the sign-in in the browser.
    EXPECT_EQ(browser.opened().size(), 5);
}

TEST_F(BackupTest, ADriveArchiveOfTheSameNameIsReplaced) {
    RecordingBrowser browser;
    const QString path = BackupRestore::workFolder() + QStringLiteral("/Same.orvanta");
    writeFile(path, "an older archive");
    BackupRestore::doBackup2GoogleDrive(QStringLiteral("Same"));
    EXPECT_TRUE(archiveNames(path).contains(QStringLiteral("OSXCoreDataObjC.storedata")));
    EXPECT_EQ(alerts.count(), 0u);
}
