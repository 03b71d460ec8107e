#pragma once
// Every write to one table of the real store refused by SQLite (triggers that
// raise, added from a second connection) for the life of the object, so a
// save that touches the table fails inside SQLite as on a full or damaged
// disk; the table can still be read. Taken away on destruction.
#include "app/AppDelegate.h"
#include "app/store/PersistentStore.h"
#include "platform/Paths.h"

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

class StoreWritesRefused {
public:
    explicit StoreWritesRefused(const QString& table) : m_table(table) {
        QString sql;
        for (const char* what : {"INSERT", "UPDATE", "DELETE"}) {
            sql += QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %2 ON \"%3\" BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                       .arg(trigger(what), QLatin1String(what), m_table);
        }
        run(sql);
    }
    ~StoreWritesRefused() {
        QString sql;
        for (const char* what : {"INSERT", "UPDATE", "DELETE"}) sql += QStringLiteral("DROP TRIGGER \"%1\";").arg(trigger(what));
        run(sql);
    }
    StoreWritesRefused(const StoreWritesRefused&) = delete;
    StoreWritesRefused& operator=(const StoreWritesRefused&) = delete;

private:
    QString trigger(const char* what) const { return m_table + QStringLiteral("Refused") + QLatin1String(what); }
    // The running program's store, opened (made) first when it was not yet.
    static QString storePath() {
        AppDelegate* app = AppDelegate::shared();
        if (!app) return Paths::dataFolder() + QLatin1Char('/') + PersistentStore::kStoreFileName;
        PersistentStore* store = app->persistentStoreCoordinator();
        EXPECT_TRUE(store->open());
        return store->storePath();
    }
    static void run(const QString& statements) {
        sqlite3* db = nullptr;
        const QByteArray path = storePath().toUtf8();
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        EXPECT_EQ(sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    QString m_table;
};
