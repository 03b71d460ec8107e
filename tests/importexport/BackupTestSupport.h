#pragma once
// What the backup tests share: the program pointed at the sandbox (its store
// in the test's own data folder), scripted alerts, rows, files and settings
// made by hand, every file of the program's folders read back, and archives
// read member by member.
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/BackupRestore.h"
#include "importexport/GoogleSignIn.h"
#include "platform/Paths.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "CraftedZip.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

namespace backuptest {

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every file under the program's folders (data, settings, documents): path -> bytes.
inline std::map<QString, QByteArray> programFiles() {
    std::map<QString, QByteArray> files;
    const Paths::Roots roots = Paths::roots();
    for (const QString& root : {roots.dataHome, roots.configHome, roots.documents}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = readFile(path);
        }
    }
    return files;
}

// Every file of `before` is there still with the same bytes, and no other.
inline void expectFilesAsBefore(const std::map<QString, QByteArray>& before) {
    Settings::shared().sync();
    const auto after = programFiles();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before) {
        const auto it = after.find(file);
        ASSERT_NE(it, after.end()) << "gone: " << file.toStdString();
        EXPECT_TRUE(it->second == bytes) << "changed: " << file.toStdString();
    }
}

// The names of an archive's entries, in order; empty when it cannot be read.
inline QStringList archiveNames(const QString& path) {
    QStringList names;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
    }
    zip_discard(archive);
    return names;
}

// One member of an archive, inflated; empty when there is none of that name.
inline QByteArray archiveMember(const QString& path, const QString& name) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) return {};
    QByteArray bytes;
    if (zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
        zip_fclose(file);
    }
    zip_discard(archive);
    return bytes;
}

// Removes one member from an archive (rewritten in place).
inline bool dropArchiveMember(const QString& path, const QString& name) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &code);
    if (!archive) return false;
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    const bool dropped = index >= 0 && zip_delete(archive, zip_uint64_t(index)) == 0;
    return zip_close(archive) == 0 && dropped;
}

// The archive `from` with its member `name` changed by `change` (given the
// member as a file of its own), every other member as it was.
inline QByteArray withMemberChanged(const QString& from, const QString& name,
                                    const std::function<void(const QString& path)>& change) {
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeFile(path, archiveMember(from, name));
    change(path);
    QList<crafted::Entry> entries;
    for (const QString& member : archiveNames(from)) {
        entries.append(crafted::deflated(member.toUtf8(), member == name ? readFile(path) : archiveMember(from, member)));
    }
    return crafted::archiveOf(entries);
}

// The archive `from` with its store changed by `sql` (run on the store
// member as it stands in the archive), every other member as it was.
inline QByteArray withStoreChanged(const QString& from, const QString& sql) {
    return withMemberChanged(from, QStringLiteral("OSXCoreDataObjC.storedata"), [&](const QString& path) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    });
}

// Turns the GUI thread's event loop until `done` answers true; false after `ms`.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace backuptest

class BackupTest : public ::testing::Test {
protected:
    BackupTest() {
        AppState::shared().resetForTests();
        BackupRestore::failPutBackForTests(0);
    }
    ~BackupTest() override {
        GoogleSignIn::cancel();
        BackupRestore::failPutBackForTests(0);
        AppState::shared().resetForTests();
    }

    StoreContext* context() { return fx.mainContext(); }

    // The seller's data as it stands before a backup.
    void seedData() {
        addRow(1, QStringLiteral("SKU-1"), QStringLiteral("First"));
        addRow(2, QStringLiteral("SKU-2"), QStringLiteral("Second"));
        save();
        backuptest::writeFile(dataFile(QStringLiteral("sent-2025-05-17 10:00:00 GMT_3.txt")), "sent list as it was");
        backuptest::writeFile(productFile(QStringLiteral("supplier.txt")), "1\tAcme\tAC\n");
        backuptest::writeFile(productFile(QStringLiteral("Note1.txt")), "note one as it was");
        setting("skuPrefix", QStringLiteral("ORV"));
        setting("marketplaceIndex", QStringLiteral("AMAZON.CO.UK"));
        setting(SettingKeys::KeepaAccessKey, QStringLiteral("keepa-key-before"));
        setting("skuNumber", QStringLiteral("7"));
        setting("datepurchased", QStringLiteral("05/17/2025"));
        Settings::shared().sync();
    }

    // Everything changed after the backup.
    void changeData() {
        StoreContext* ctx = context();
        const auto rows = ctx->fetchObjects<ScanListObject>(ScanListObject::fetchRequest());
        for (ScanListObject* row : rows) {
            if (row->rowno() == 1) row->setTitle(QStringLiteral("First, changed"));
            if (row->rowno() == 2) ctx->deleteObject(row);
        }
        addRow(3, QStringLiteral("SKU-3"), QStringLiteral("Third, new"));
        save();
        backuptest::writeFile(dataFile(QStringLiteral("sent-2025-05-17 10:00:00 GMT_3.txt")), "sent list changed");
        backuptest::writeFile(dataFile(QStringLiteral("sent-2025-07-01 08:00:00 GMT_5.txt")), "a later sent list");
        backuptest::writeFile(productFile(QStringLiteral("supplier.txt")), "1\tOther\tOT\n");
        backuptest::writeFile(productFile(QStringLiteral("Note1.txt")), "note one changed");
        backuptest::writeFile(productFile(QStringLiteral("Note4.txt")), "a later note");
        setting("skuPrefix", QStringLiteral("NEW"));
        setting("marketplaceIndex", QStringLiteral("AMAZON.DE"));
        setting("addedLater", QStringLiteral("1"));
        setting(SettingKeys::KeepaAccessKey, QStringLiteral("keepa-key-after"));
        setting("skuNumber", QStringLiteral("12"));
        setting("datepurchased", QStringLiteral("07/01/2025"));
    }

    ScanListObject* addRow(quint32 rowno, const QString& sku, const QString& title) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setMSKU(sku);
        row->setTitle(title);
        return row;
    }
    void save() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    static QString dataFile(const QString& name) { return Paths::dataFolder() + QLatin1Char('/') + name; }
    static QString productFile(const QString& name) { return Paths::productFolder() + QLatin1Char('/') + name; }
    QString archive(const QString& name) const { return scratch.filePath(name); }

    static void setting(const char* key, const QVariant& value) { Settings::shared().setValue(QLatin1String(key), value); }
    static QString setting(const char* key) { return Settings::shared().stringValue(QLatin1String(key)); }

    // The rows of the store as a fresh store object reads them from the
    // file: "rowno sku title" in row order.
    static QStringList storedRows() {
        PersistentStore store(Paths::dataFolder());
        QStringList rows;
        for (ScanListObject* row :
             store.mainContext()->fetchObjects<ScanListObject>(ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno")))) {
            rows.append(QStringLiteral("%1 %2 %3").arg(row->rowno()).arg(row->mSKU(), row->title()));
        }
        return rows;
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    QTemporaryDir scratch;
};
