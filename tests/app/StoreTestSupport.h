#pragma once
// Helpers of the store tests: a look at the store file through a separate
// SQLite connection (what is really on disk), and a test clock installed for
// the scope of a test.
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace storetest {

inline QString defaultStorePath() { return Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata"); }

// A second connection to the store file, as another process would have it.
class RawDb {
public:
    explicit RawDb(const QString& path = defaultStorePath()) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    int exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Every row of a query as a list of values (NULL as an invalid QVariant).
    QList<QVariantList> rows(const QString& sql) {
        QList<QVariantList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: row << QVariant(); break;
                case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, i)); break;
                default:
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                      sqlite3_column_bytes(st, i)));
                }
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }
    QVariant scalar(const QString& sql) {
        const auto r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }

private:
    sqlite3* m_db = nullptr;
};

// Installs a TestClock for the life of the object.
class ScopedTestClock {
public:
    ScopedTestClock() { Clock::install(&clock); }
    ~ScopedTestClock() { Clock::install(nullptr); }
    TestClock clock;
};

inline QList<quint32> rownos(const QList<StoreObject*>& objects) {
    QList<quint32> out;
    for (StoreObject* o : objects) out << o->as<ScanListObject>()->rowno();
    return out;
}

}  // namespace storetest
