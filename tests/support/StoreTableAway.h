#pragma once
// A table of the real store taken away (renamed from a second connection)
// for the life of the object, so every read of its entity fails as it would
// on a damaged store; given back on destruction. Test builds only.
#include "platform/Paths.h"

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

class StoreTableAway {
public:
    explicit StoreTableAway(const QString& table) : m_table(table) { rename(storePath(), m_table, away(m_table)); }
    ~StoreTableAway() { rename(storePath(), away(m_table), m_table); }
    StoreTableAway(const StoreTableAway&) = delete;
    StoreTableAway& operator=(const StoreTableAway&) = delete;

    // This program's store.
    static QString storePath() { return Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata"); }
    // Gives back `table` that a program killed while it was away left away
    // in the store at `path`.
    static void giveBackIn(const QString& path, const QString& table) { rename(path, away(table), table); }

private:
    static QString away(const QString& table) { return table + QStringLiteral("Away"); }
    static void rename(const QString& store, const QString& from, const QString& to) {
        sqlite3* db = nullptr;
        const QByteArray path = store.toUtf8();
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        const QByteArray sql = QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(from, to).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    QString m_table;
};
