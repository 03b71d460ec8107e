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
                       .arg(trigger(m_table, what), QLatin1String(what), m_table);
        }
        run(storePath(), sql);
    }
    ~StoreWritesRefused() { takeAwayFrom(storePath(), m_table); }
    StoreWritesRefused(const StoreWritesRefused&) = delete;
    StoreWritesRefused& operator=(const StoreWritesRefused&) = delete;

    // Takes away the refusal of writes to `table` that a program killed while
    // it stood left in the store at `path` (the disk has room again).
    static void takeAwayFrom(const QString& path, const QString& table) {
        QString sql;
        for (const char* what : {"INSERT", "UPDATE", "DELETE"}) sql += QStringLiteral("DROP TRIGGER \"%1\";").arg(trigger(table, what));
        run(path, sql);
    }

    // The running program's store, opened (made) first when it was not yet.
    static QString storePath() {
        AppDelegate* app = AppDelegate::shared();
        if (!app) return Paths::dataFolder() + QLatin1Char('/') + PersistentStore::kStoreFileName;
        PersistentStore* store = app->persistentStoreCoordinator();
        EXPECT_TRUE(store->open());
        return store->storePath();
    }

private:
    static QString trigger(const QString& table, const char* what) { return table + QStringLiteral("Refused") + QLatin1String(what); }
    static void run(const QString& store, const QString& statements) {
        sqlite3* db = nullptr;
        const QByteArray path = store.toUtf8();
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        EXPECT_EQ(sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    QString m_table;
};
