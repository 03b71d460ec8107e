/*
 * Keeps entity rows in one SQLite file and reports failures as StoreError values. Opening runs in
 * a fixed order: guard the connection, read the file's marks and schema, and only then switch on
 * the write-ahead log and upgrade the tables in one transaction. Afterwards reads and saves share
 * one connection and a cache of prepared statements, so a statement is reset after use. Saves
 * compare each row's version, so a stale change fails the whole batch. Once damage is seen, a flag
 * shared by saves, checkpoints and snapshots makes them refuse. Snapshots and file checks use
 * connections of their own for the other file.
 */
#include "app/store/PersistentStore.h"

#include "app/store/StoreContext.h"
#include "app/store/StoreSchema.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/DurableSteps.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <filesystem>
#include <mutex>
#include <sqlite3.h>
#include <system_error>

namespace {

constexpr int kApplicationId = StoreSchema::kApplicationId;
constexpr int kSchemaVersion = StoreSchema::kVersion;
// When this many statements are cached, prepare() finalizes the whole cache before it adds the
// next one.
constexpr int kMaxCachedStatements = 256;

std::mutex g_shownMutex;
// Texts of the open failures already shown in this process, guarded by g_shownMutex and shared by
// all stores.
QSet<QString> g_shownFailures;

// The byte count is passed along, so a NUL character inside the text does not cut it short.
QString textOf(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// orv_contains_cd(text, foldedNeedle): the needle comes folded already.
void containsCdFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A null gives 0 and not SQL NULL. NOT 0 is true, while NOT NULL is NULL and would drop the
    // row from a negated condition.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    QString needle;
    // SQLite can keep this data for an argument that stays constant through a statement, so the
    // needle is decoded once and not for each row. The local copy is what gets used below, because
    // SQLite may free the stored one as soon as it is set.
    if (auto* cached = static_cast<QString*>(sqlite3_get_auxdata(ctx, 1))) {
        needle = *cached;
    } else {
        needle = textOf(argv[1]);
        sqlite3_set_auxdata(ctx, 1, new QString(needle), [](void* p) { delete static_cast<QString*>(p); });
    }
    // QString::contains() is true for an empty string, so without this test an empty needle would
    // match every row that has text.
    if (needle.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, Predicate::foldCaseAndDiacritics(textOf(argv[0])).contains(needle) ? 1 : 0);
}

// orv_matches(text, pattern): the whole text matches the regular expression.
void matchesFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    QRegularExpression re;
    if (auto* cached = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 1))) {
        re = *cached;
    } else {
        // The anchored pattern makes the expression cover the whole text: "ab" matches "ab" but
        // not "cab". Compiling is the costly part, hence the cached copy.
        re = QRegularExpression(QRegularExpression::anchoredPattern(textOf(argv[1])));
        sqlite3_set_auxdata(ctx, 1, new QRegularExpression(re), [](void* p) { delete static_cast<QRegularExpression*>(p); });
    }
    // An invalid pattern matches nothing and raises no SQL error.
    sqlite3_result_int(ctx, re.isValid() && re.match(textOf(argv[0])).hasMatch() ? 1 : 0);
}

// Every connection to a store file runs guarded: SQL from the file's own
// schema cannot reach functions or virtual tables that are not harmless, and
// the schema cannot be edited behind SQLite's back.
bool guardConnection(sqlite3* db, QString* why) {
    // Both start at the opposite of the wanted value. SQLite writes back the setting in force, so
    // an option that was accepted but not applied is caught as well as one that was refused.
    int defensive = 0, trusted = 1;
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1 ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) != SQLITE_OK || trusted != 0) {
        if (why) *why = QStringLiteral("The store's connection could not be guarded: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

// The version mark of the file (PRAGMA user_version); -1 when unreadable.
int storeVersion(sqlite3* db, QString* why) {
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        version = sqlite3_column_int(st, 0);
    } else if (why) {
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Finalizing a null statement does nothing, so this also serves the case where the prepare
    // failed.
    sqlite3_finalize(st);
    return version;
}

// Extended result codes keep the primary code in the low byte. SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, which is SQLITE_CORRUPT.
bool isCorruptCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Binds by the type the variant holds, not by the attribute's kind, so values pass through
// storedForm() first where the two differ. An invalid variant becomes NULL, and types without a
// case of their own go in as text. Parameter numbers start at 1.
void bindVariant(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is gone
        // before the statement is stepped.
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// A valid in-memory value as the store keeps it.
QVariant storedForm(AttrKind kind, const QVariant& v) {
    if (!v.isValid()) return v;
    // The counterpart of readColumn(): what is converted here must be converted back there. A date
    // one second after the epoch is stored as 1000, true as 1. A decimal stays as it is and is
    // read back as text, so its digits do not pass through a double.
    switch (kind) {
    case AttrKind::Date:
        return QVariant(qlonglong(v.toDateTime().toMSecsSinceEpoch()));
    case AttrKind::Bool:
        return QVariant(qlonglong(v.toBool() ? 1 : 0));
    case AttrKind::Float:
        return QVariant(double(v.toFloat()));
    default:
        return v;
    }
}

// Turns a stored column back into its memory form by the attribute's kind. NULL becomes an invalid
// variant, which bindVariant() writes as NULL again.
QVariant readColumn(sqlite3_stmt* st, int col, AttrKind kind) {
    // The type is taken before any value is read, since SQLite leaves it undefined after a column
    // has been converted.
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL) return QVariant();
    switch (kind) {
    case AttrKind::Text:
    case AttrKind::Decimal:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                          sqlite3_column_bytes(st, col)));
    case AttrKind::Date:
        // The stored milliseconds carry no time zone, so the date comes back in UTC whatever zone
        // it had when it was saved.
        return QVariant(QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(st, col), Qt::UTC));
    case AttrKind::Bool:
        return QVariant(sqlite3_column_int64(st, col) != 0);
    case AttrKind::Int:
    case AttrKind::UInt32:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case AttrKind::Float:
        return QVariant(float(sqlite3_column_double(st, col)));
    case AttrKind::Double:
        return QVariant(sqlite3_column_double(st, col));
    case AttrKind::Number:
        // A number keeps the form it was stored in. As a double, the integer 9007199254740993
        // would come back as 9007199254740992.
        if (type == SQLITE_INTEGER) return QVariant(qlonglong(sqlite3_column_int64(st, col)));
        return QVariant(sqlite3_column_double(st, col));
    }
    return QVariant();
}

// Reads the current row of a statement built with selectPrefix(): column 0 is the key, column 1
// the version, and attribute i is column i + 2. The statement must be standing on a row.
StoreRow readRow(sqlite3_stmt* st, const EntityDescription& entity,
                 const std::function<bool(qint64, qint64)>& needValues = nullptr) {
    StoreRow row;
    row.pk = sqlite3_column_int64(st, 0);
    row.version = sqlite3_column_int64(st, 1);
    // The caller can decline the values after seeing the key and version. The row then has an
    // empty values list, which must not be taken for a row of nulls.
    if (needValues && !needValues(row.pk, row.version)) return row;
    const int n = entity.attributeCount();
    row.values.resize(n);
    for (int i = 0; i < n; ++i) row.values[i] = readColumn(st, i + 2, entity.attribute(i).kind);
    return row;
}

// Names each column instead of using *, because columns added by an upgrade stand at the end of
// the table and may not be in attribute order. readRow() depends on the order made here.
QString selectPrefix(const EntityDescription& entity) {
    QString sql = QStringLiteral("SELECT Z_PK, Z_OPT");
    for (const auto& a : entity.attributes()) sql += QLatin1String(", ") + StoreSql::quoted(a.name);
    sql += QLatin1String(" FROM ") + StoreSql::quoted(entity.name());
    return sql;
}

// Resets a cached statement when it goes out of use, so no read stays open.
struct StatementUse {
    // Borrowed: the cache in m_statements owns the statement and finalizes it.
    sqlite3_stmt* st;
    explicit StatementUse(sqlite3_stmt* s) : st(s) {}
    ~StatementUse() {
        if (st) {
            sqlite3_reset(st);
            // A reset keeps the bound values, so they are cleared separately. Otherwise the cache
            // would hold on to old texts, and a parameter left unbound next time would silently
            // reuse its last value.
            sqlite3_clear_bindings(st);
        }
    }
};

}  // namespace

// Touches no file; the store opens on the first mainContext() or open(). An empty folder stands
// for the application's data folder, looked up each time folder() is called.
PersistentStore::PersistentStore(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {}

int PersistentStore::schemaVersion() { return kSchemaVersion; }


PersistentStore::~PersistentStore() {
    // The context was made on this store, so it goes while the connection is still there.
    m_main.reset();
    closeDatabase();
}

QString PersistentStore::folder() const { return m_folder.isEmpty() ? Paths::dataFolder() : m_folder; }

QString PersistentStore::storePath() const { return folder() + QLatin1Char('/') + kStoreFileName; }

// Creates the context on first use and returns it even if the store cannot be opened. While the
// store stays closed, each call tries again; reportOpenFailure() keeps the same failure from being
// shown twice.
StoreContext* PersistentStore::mainContext() {
    if (!m_main) m_main.reset(new StoreContext(this));
    if (!isOpen()) open();
    return m_main.get();
}

// Does nothing on a store that is already open. A failure is kept in m_openError as well as
// returned, so that a later checkpoint() or snapshotTo() on the closed store can give the real
// reason.
bool PersistentStore::open(StoreError* error) {
    if (isOpen()) {
        if (error) error->clear();
        return true;
    }
    StoreError e;
    const bool ok = openStore(&e);
    if (ok) {
        m_openError.clear();
        if (error) error->clear();
        return true;
    }
    m_openError = e;
    if (error) *error = e;
    reportOpenFailure(e);
    return false;
}

// Makes sure the folder exists, then opens the database in it. A failure at either step ends in
// one kOpenFailed error: the reason is meant for the reader, the underlying text holds the
// system's or SQLite's own words.
bool PersistentStore::openStore(StoreError* error) {
    namespace fs = std::filesystem;
    Q_ASSERT_X(Dispatch::isMainThread(), "PersistentStore", "the store opens on the GUI thread");
    const QString dir = folder();
    QString reason = QStringLiteral("There was an error creating or loading the application's saved data.");
    QString underlying;
    bool failed = false;

    const fs::path dirPath(dir.toStdString());
    std::error_code ec;
    const fs::file_status status = fs::status(dirPath, ec);
    // The type is tested before ec, because a missing path may also set ec and would then be
    // reported as an error instead of being created.
    if (status.type() == fs::file_type::not_found) {
        std::error_code createError;
        // Creates missing parent folders too.
        fs::create_directories(dirPath, createError);
        if (createError) {
            underlying = QStringLiteral("Could not create the folder %1: %2")
                             .arg(dir, QString::fromLocal8Bit(createError.message().c_str()));
            failed = true;
        }
    } else if (ec) {
        underlying = QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(ec.message().c_str()));
        failed = true;
    } else if (status.type() != fs::file_type::directory) {
        reason = QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(dir);
        failed = true;
    }

    if (!failed && !openDatabase(storePath(), &underlying)) {
        // openDatabase() can fail with the connection already made. Closing it here drops that
        // connection and its cached statements, so the next attempt starts afresh.
        closeDatabase();
        failed = true;
    }
    if (failed) {
        error->domain = StoreError::kOpenDomain;
        error->code = StoreError::kOpenFailed;
        error->description = kOpenFailedText;
        error->failureReason = reason;
        error->underlying = underlying;
        return false;
    }
    // Set last. Until then prepare() does not call noteCorrupt(), so damage met while opening is
    // reported as a failed open and not as damage to a store in use.
    m_open = true;
    return true;
}

// Opens the connection and takes it through all checks before the first write. On false, m_db may
// still be set and the caller has to close it; *underlying holds the reason.
bool PersistentStore::openDatabase(const QString& path, QString* underlying) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool exists = fs::exists(fs::path(path.toStdString()), ec);
    // The connection has no mutex of its own (NOMUTEX), so two threads must not use it at the same
    // time. The create flag is given only when no file was found, so a file that vanishes after
    // the test makes the open fail instead of being replaced by an empty store.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!exists) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    auto fail = [&](const QString& text) {
        *underlying = text;
        return false;
    };
    if (rc != SQLITE_OK) {
        return fail(QStringLiteral("%1 (%2)").arg(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc)), path));
    }
    // From here on result codes carry extra detail in their higher bytes, so they are masked with
    // 0xff before being compared with primary codes.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    if (!guardConnection(m_db, underlying)) return false;
    // SQLite falls back to a read-only connection when the file cannot be written, and still
    // reports a successful open. Without this test the trouble would only show at the first write.
    if (sqlite3_db_readonly(m_db, "main") == 1) return fail(QStringLiteral("The store file is read-only (%1)").arg(path));

    // Read before writing anything: a file that is not a database, or not
    // this program's store, is left untouched.
    qint64 schemaObjects = 0;
    int applicationId = 0;
    {
        QString why;
        // Opening does not read the file. This is the first statement that does, so a file that is
        // no database fails here.
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"), &why);
        if (!st) return fail(QStringLiteral("%1 (%2)").arg(why, path));
        StatementUse use(st);
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) return fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), path));
        schemaObjects = sqlite3_column_int64(st, 0);
    }
    {
        QString why;
        sqlite3_stmt* st = prepare(QStringLiteral("PRAGMA application_id"), &why);
        if (!st) return fail(why);
        StatementUse use(st);
        if (sqlite3_step(st) != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        applicationId = sqlite3_column_int(st, 0);
    }
    // A mark of 0 is accepted only with no schema objects, which is what a new or empty file has.
    // Mark 0 with 3 tables is somebody else's database and is refused, as is any other foreign
    // mark.
    if (applicationId != kApplicationId && !(applicationId == 0 && schemaObjects == 0)) {
        return fail(QStringLiteral("The file %1 is not a store of this application.").arg(path));
    }
    // A store of a newer version is not read (nor its mark lowered), and a
    // store carrying SQL of its own (a trigger, a view, another table or
    // index) or a table defined otherwise than the program makes it is not
    // opened: it is left exactly as it is.
    {
        QString why;
        if (!StoreSchema::check(m_db, &why)) return fail(why);
    }

    // Registered after the schema check, for queries prepared on this connection. They are not
    // flagged as innocuous, so with the schema untrusted, SQL stored in the file cannot call them.
    // DETERMINISTIC promises the same result for the same arguments.
    sqlite3_create_function_v2(m_db, "orv_contains_cd", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               containsCdFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "orv_matches", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, matchesFunction,
                               nullptr, nullptr, nullptr);

    {
        QString why;
        sqlite3_stmt* st = prepare(QStringLiteral("PRAGMA journal_mode=WAL"), &why);
        if (!st) return fail(why);
        StatementUse use(st);
        if (sqlite3_step(st) != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        const QString mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // When SQLite cannot change the mode it answers with the mode still in force and no error,
        // so the answer itself has to be compared.
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            return fail(QStringLiteral("The store could not use its write-ahead log (journal mode %1).").arg(mode));
        }
    }
    // Every save that returned is on disk before it returns.
    if (!exec(QStringLiteral("PRAGMA synchronous=FULL"), underlying)) return false;
    return upgradeSchema(underlying);
}

// Brings the file to the current schema: missing tables, columns and indexes are added, and
// existing ones are left alone. Everything, the marks included, is in one transaction, so a
// failure leaves the file's schema as it was. On an up-to-date store it finds nothing to add.
bool PersistentStore::upgradeSchema(QString* underlying) {
    // IMMEDIATE takes the write lock at once, so no other connection can alter the tables between
    // reading their columns and adding to them.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"), underlying)) return false;
    auto rollback = [&] {
        // The result of the rollback is dropped so that *underlying keeps the error that caused
        // it.
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    };
    if (!exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId), underlying)) return rollback();

    for (const EntityDescription* entity : EntityDescription::all()) {
        const QString table = StoreSql::quoted(entity->name());
        QSet<QString> columns;
        {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8();
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
                *underlying = QString::fromUtf8(sqlite3_errmsg(m_db));
                return rollback();
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Column 1 of table_info is the name. SQLite compares column names without regard
                // to case, so lower case is used here and in the lookups below.
                columns.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toLower());
            }
            sqlite3_finalize(st);
        }
        // table_info gives no rows for a table that does not exist, so an empty set means the
        // table has to be created.
        if (columns.isEmpty()) {
            if (!exec(StoreSchema::createTableSql(*entity), underlying)) return rollback();
        } else {
            if (!columns.contains(QStringLiteral("z_pk"))) {
                *underlying = QStringLiteral("The table %1 of the store has no key column.").arg(entity->name());
                return rollback();
            }
            if (!columns.contains(QStringLiteral("z_opt")) &&
                !exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, StoreSchema::versionColumnDefinition()), underlying)) {
                return rollback();
            }
            for (const auto& a : entity->attributes()) {
                // Columns already there are skipped; only attributes added since the table was
                // made lead to an ALTER TABLE.
                if (columns.contains(a.name.toLower())) continue;
                if (!exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, StoreSchema::attributeColumnDefinition(a)),
                          underlying)) {
                    return rollback();
                }
            }
        }
        for (const auto& a : entity->attributes()) {
            if (!a.indexed) continue;
            // The schema check let through no other index of this name.
            const QString create = StoreSchema::createIndexSql(*entity, a);
            // Puts IF NOT EXISTS into the statement by cutting off its first 12 characters, the
            // length of "CREATE INDEX", and writing a longer start. This requires createIndexSql()
            // to begin with exactly those words.
            if (!exec(QStringLiteral("CREATE INDEX IF NOT EXISTS") + create.mid(int(qstrlen("CREATE INDEX"))), underlying)) {
                return rollback();
            }
        }
    }
    // The mark only ever rises (a newer store was refused before).
    {
        QString why;
        const int version = storeVersion(m_db, &why);
        if (version < 0) {
            *underlying = why;
            return rollback();
        }
        if (version < kSchemaVersion && !exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion), underlying)) {
            return rollback();
        }
    }
    // A COMMIT that fails can leave the transaction open, so it is rolled back explicitly.
    if (!exec(QStringLiteral("COMMIT"), underlying)) return rollback();
    return true;
}

// Finalizes the cached statements before closing, because sqlite3_close_v2() would otherwise keep
// the connection alive behind the scenes until they are gone. It can run on a store that is closed
// or half open.
void PersistentStore::closeDatabase() {
    for (sqlite3_stmt* st : std::as_const(m_statements)) sqlite3_finalize(st);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_open = false;
}

void PersistentStore::reportOpenFailure(const StoreError& error) {
    QString informative = error.failureReason;
    if (!error.underlying.isEmpty()) informative += QLatin1Char('\n') + error.underlying;
    {
        // The lock covers just the set and is released before the alert runs, as the alert's event
        // loop could lead back here and block on the same mutex.
        std::lock_guard lock(g_shownMutex);
        if (g_shownFailures.contains(informative)) return;
        g_shownFailures.insert(informative);
    }
    AlertRequest request;
    request.message = error.description;
    request.informative = informative;
    request.windowTitle = QStringLiteral("Error");
    request.warning = true;
    Alerts::run(request);
}

// Returns the statement cached under this exact SQL text, or compiles and caches it; null on
// failure. The cache keeps ownership, so callers reset the statement through StatementUse and do
// not finalize it.
sqlite3_stmt* PersistentStore::prepare(const QString& sql, QString* underlying) {
    if (sqlite3_stmt* st = m_statements.value(sql)) return st;
    if (m_statements.size() >= kMaxCachedStatements) {
        // This ends every statement handed out so far. A pointer from an earlier prepare() must
        // not be used once a later call has emptied the cache.
        for (sqlite3_stmt* st : std::as_const(m_statements)) sqlite3_finalize(st);
        m_statements.clear();
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before sqlite3_finalize(), which may replace the connection's last message.
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (underlying) *underlying = text;
        sqlite3_finalize(st);
        if (isCorruptCode(rc) && m_open) noteCorrupt(text);
        return nullptr;
    }
    m_statements.insert(sql, st);
    return st;
}

bool PersistentStore::exec(const QString& sql, QString* underlying) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may give no message, for example when memory runs out; the general text of the
        // code is used then. The message is allocated by SQLite, hence sqlite3_free().
        if (underlying) *underlying = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Turns a result code into a StoreError. A lock held by another connection becomes a timeout
// whatever the fallback code is, and a damage code also sets the store's damaged state through
// noteCorrupt(). Call it before another SQLite call replaces the message it reads.
StoreError PersistentStore::sqliteError(int rc, qint64 fallbackCode, const QString& what) {
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, which is SQLITE_BUSY, so it is reported as
    // a timeout too.
    const int primary = rc & 0xff;
    QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (!what.isEmpty()) text = QStringLiteral("%1 (%2)").arg(text, what);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return errorForCode(StoreError::kStoreTimeout, text);
    if (isCorruptCode(rc)) {
        noteCorrupt(text);
        return corruptError(fallbackCode);
    }
    return errorForCode(fallbackCode, text);
}

void PersistentStore::noteCorrupt(const QString& sqliteText) {
    // The exchange lets just the first report through: the log entry and the alert come once, and
    // m_corruptText keeps the first message for later errors.
    if (m_corrupt.exchange(true)) return;
    m_corruptText = sqliteText;
    Log::write(QStringLiteral("The store %1 is damaged (%2): nothing more is saved into it").arg(storePath(), sqliteText));
    // No checkpoint moves the write-ahead log into the damaged file, not even at the close.
    if (m_db) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Told once the current action has returned, so no alert's event loop
    // runs in the middle of a store operation.
    AlertRequest request;
    request.message = kDamagedText;
    request.informative = kDamagedAdvice + QStringLiteral("\n") + sqliteText;
    request.windowTitle = QStringLiteral("Error");
    request.warning = true;
    Dispatch::asyncMain([request] { Alerts::run(request); });
}

StoreError PersistentStore::corruptError(qint64 code) const {
    return StoreError::cocoa(code, kDamagedText, kDamagedAdvice, m_corruptText);
}

StoreError PersistentStore::errorForCode(qint64 code, const QString& underlying) {
    QString description;
    switch (code) {
    case StoreError::kMergeConflict: description = QStringLiteral("Could not merge changes."); break;
    case StoreError::kSaveConflicts:
        description = QStringLiteral("The changes could not be saved because the stored data changed since it was read.");
        break;
    case StoreError::kStoreTimeout: description = QStringLiteral("The store timed out waiting for the database."); break;
    case StoreError::kSaveFailed: description = QStringLiteral("An error occurred while saving."); break;
    case StoreError::kStoreFailed: description = QStringLiteral("The store could not complete the request."); break;
    default: description = QStringLiteral("The operation couldn't be completed."); break;
    }
    return StoreError::cocoa(code, description, QString(), underlying);
}

void PersistentStore::setBusyTimeout(int milliseconds) {
    // Kept for the next open as well as applied to a connection that is already there.
    m_busyTimeoutMs = milliseconds;
    if (m_db) sqlite3_busy_timeout(m_db, milliseconds);
}

// Makes the next count calls of write() that get past its damage check fail with this code before
// they touch the database.
void PersistentStore::failNextSaves(int count, qint64 code) {
    m_failSaves = count;
    m_failCode = code;
}

// Hands the matching rows to the callback one by one, in the plan's order. The statement is still
// open while the callback runs. needValues sees key and version first and decides whether the
// values are read.
bool PersistentStore::selectRows(const FetchPlan& plan, bool applyLimit,
                                 const std::function<bool(qint64, qint64)>& needValues,
                                 const std::function<void(StoreRow&&)>& row, StoreError* error) {
    QVector<QVariant> binds;
    QString sql = selectPrefix(*plan.entity) + plan.whereSql(&binds) + plan.orderBySql();
    if (applyLimit && plan.limit > 0) {
        // The limit is appended before its number is formed, so the size is already its parameter
        // number: after two predicate values it becomes LIMIT ?3.
        binds.append(QVariant(plan.limit));
        sql += QStringLiteral(" LIMIT ?%1").arg(binds.size());
    }
    QString why;
    sqlite3_stmt* st = prepare(sql, &why);
    if (!st) {
        if (error) *error = errorForCode(StoreError::kStoreFailed, why);
        return false;
    }
    StatementUse use(st);
    for (int i = 0; i < binds.size(); ++i) bindVariant(st, i + 1, binds[i]);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(readRow(st, *plan.entity, needValues));
    // Any end other than SQLITE_DONE is a failure part way through. Rows already given to the
    // callback are not taken back, so on false the caller has to discard them.
    if (rc != SQLITE_DONE) {
        if (error) *error = sqliteError(rc, StoreError::kStoreFailed, plan.entity->name());
        return false;
    }
    return true;
}

// Counts the matching rows, or returns -1 on failure, which differs from 0 for no match.
qint64 PersistentStore::countRows(const FetchPlan& plan, StoreError* error) {
    QVector<QVariant> binds;
    const QString sql = QStringLiteral("SELECT count(*) FROM ") + StoreSql::quoted(plan.entity->name()) + plan.whereSql(&binds);
    QString why;
    sqlite3_stmt* st = prepare(sql, &why);
    if (!st) {
        if (error) *error = errorForCode(StoreError::kStoreFailed, why);
        return -1;
    }
    StatementUse use(st);
    for (int i = 0; i < binds.size(); ++i) bindVariant(st, i + 1, binds[i]);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (error) *error = sqliteError(rc, StoreError::kStoreFailed, plan.entity->name());
        return -1;
    }
    const qint64 n = sqlite3_column_int64(st, 0);
    // The limit is applied to the result, because a LIMIT in the SQL would act on the single row
    // that count(*) gives. With 120 matches and a limit of 50 the answer is 50; a limit of 0 means
    // none.
    return plan.limit > 0 ? std::min(n, plan.limit) : n;
}

// The return value says whether the query worked, *found whether the row exists. A row deleted
// meanwhile gives true with *found false, and *row is left untouched.
bool PersistentStore::loadRow(const EntityDescription& entity, qint64 pk, StoreRow* row, bool* found, StoreError* error) {
    *found = false;
    QString why;
    sqlite3_stmt* st = prepare(selectPrefix(entity) + QStringLiteral(" WHERE Z_PK = ?1"), &why);
    if (!st) {
        if (error) *error = errorForCode(StoreError::kStoreFailed, why);
        return false;
    }
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, pk);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *row = readRow(st, entity);
        *found = true;
        return true;
    }
    if (rc == SQLITE_DONE) return true;
    if (error) *error = sqliteError(rc, StoreError::kStoreFailed, entity.name());
    return false;
}

// Carries out all operations in one transaction, in the order given: either all are saved or none.
// Updates and deletes name the version the caller read, and the first one that finds another
// version ends the batch. insertedKeys receives one key for each insert, in the order of the
// inserts.
bool PersistentStore::write(const std::vector<WriteOp>& ops, QVector<qint64>* insertedKeys, StoreError* error) {
    if (m_corrupt) {
        // A damaged store takes no more saves: each one could spread the damage.
        if (error) *error = corruptError(StoreError::kSaveFailed);
        insertedKeys->clear();
        return false;
    }
    if (m_failSaves > 0) {
        --m_failSaves;
        if (error) *error = errorForCode(m_failCode);
        return false;
    }
    auto fail = [&](const StoreError& e) {
        // Some errors, such as a full disk, make SQLite roll back by itself. Autocommit is then on
        // again, and a ROLLBACK would have no transaction to end. The error passed in was built
        // before this, so its message is not overwritten.
        if (!sqlite3_get_autocommit(m_db)) {
            QString ignored;
            exec(QStringLiteral("ROLLBACK"), &ignored);
        }
        if (error) *error = e;
        insertedKeys->clear();
        return false;
    };
    // Takes the write lock before the first operation, so a busy database shows here, after the
    // busy timeout, and not half way through the batch.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(sqliteError(rc, StoreError::kSaveFailed, QString()));

    for (const WriteOp& op : ops) {
        const EntityDescription& entity = *op.entity;
        const QString table = StoreSql::quoted(entity.name());
        QString sql;
        switch (op.kind) {
        case WriteOp::Delete:
            sql = QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?1 AND Z_OPT = ?2").arg(table);
            break;
        case WriteOp::Update: {
            sql = QStringLiteral("UPDATE %1 SET ").arg(table);
            for (int i = 0; i < op.columns.size(); ++i) {
                sql += QStringLiteral("%1 = ?%2, ").arg(StoreSql::quoted(entity.attribute(op.columns[i]).name)).arg(i + 1);
            }
            // The version step ends the SET list, so the comma after the last column is right even
            // when no column changes. With columns a and b the text is: a = ?1, b = ?2, Z_OPT =
            // Z_OPT + 1 WHERE Z_PK = ?3 AND Z_OPT = ?4. The condition tests the version from
            // before the increase.
            sql += QStringLiteral("Z_OPT = Z_OPT + 1 WHERE Z_PK = ?%1 AND Z_OPT = ?%2").arg(op.columns.size() + 1).arg(op.columns.size() + 2);
            break;
        }
        case WriteOp::Insert: {
            QString names, params;
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (i) {
                    names += QLatin1String(", ");
                    params += QLatin1String(", ");
                }
                names += StoreSql::quoted(entity.attribute(i).name);
                params += QStringLiteral("?%1").arg(i + 1);
            }
            // Z_PK and Z_OPT are left out: the key is read back after the insert, and the version
            // starts at the column's default.
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names, params);
            break;
        }
        }
        QString why;
        sqlite3_stmt* st = prepare(sql, &why);
        if (!st) return fail(errorForCode(StoreError::kSaveFailed, why));
        StatementUse use(st);
        switch (op.kind) {
        case WriteOp::Delete:
            sqlite3_bind_int64(st, 1, op.pk);
            sqlite3_bind_int64(st, 2, op.version);
            break;
        case WriteOp::Update:
            for (int i = 0; i < op.columns.size(); ++i) {
                // Parameters follow the position in op.columns, values the attribute index. With
                // columns {4, 1}, values[4] goes to ?1, values[1] to ?2, then the key to ?3 and
                // the version to ?4.
                const int c = op.columns[i];
                bindVariant(st, i + 1, storedForm(entity.attribute(c).kind, op.values[c]));
            }
            sqlite3_bind_int64(st, int(op.columns.size()) + 1, op.pk);
            sqlite3_bind_int64(st, int(op.columns.size()) + 2, op.version);
            break;
        case WriteOp::Insert:
            for (int i = 0; i < entity.attributeCount(); ++i) {
                bindVariant(st, i + 1, storedForm(entity.attribute(i).kind, op.values[i]));
            }
            break;
        }
        rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return fail(sqliteError(rc, StoreError::kSaveFailed, entity.name()));
        if (op.kind == WriteOp::Insert) {
            insertedKeys->append(sqlite3_last_insert_rowid(m_db));
        } else if (sqlite3_changes(m_db) == 0) {
            return fail(errorForCode(StoreError::kSaveConflicts,
                                     QStringLiteral("%1 row %2 was changed or deleted in the store since it was read")
                                         .arg(entity.name())
                                         .arg(op.pk)));
        }
    }
    rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(sqliteError(rc, StoreError::kSaveFailed, QString()));
    // Reached after the commit has succeeded, so the step stands for data that is already stored.
    // It carries the entity name of the first operation, or nothing for an empty batch.
    DurableSteps::reached(DurableSteps::Kind::StoreSave, ops.empty() ? QByteArray() : ops.front().entity->name().toUtf8());
    return true;
}

bool PersistentStore::checkpoint(StoreError* error) {
    if (!isOpen()) {
        if (error) *error = m_openError;
        return false;
    }
    if (m_corrupt) {
        if (error) *error = corruptError(StoreError::kStoreFailed);
        return false;
    }
    int logFrames = 0, checkpointed = 0;
    // TRUNCATE copies the whole log into the main file and then cuts the log to zero length. It
    // needs other readers and writers out of the way; if they stay past the busy timeout, the
    // result is the timeout error.
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
    if (rc != SQLITE_OK) {
        if (error) *error = sqliteError(rc, StoreError::kStoreFailed, QStringLiteral("checkpoint"));
        return false;
    }
    if (error) error->clear();
    return true;
}

void PersistentStore::close() { closeDatabase(); }

namespace {

// Runs SQL on a connection of its own; the reason of a failure in *why.
bool execOn(sqlite3* db, const QString& sql, QString* why) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    if (why) *why = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    return false;
}

// The first column of the first row of a query, as text; absent when the
// query fails or gives no row.
std::optional<QString> firstValueOn(sqlite3* db, const QString& sql, const QString& bound, QString* why) {
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
        if (why) *why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return std::nullopt;
    }
    if (!bound.isNull()) {
        const QByteArray value = bound.toUtf8();
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    std::optional<QString> result;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    } else if (rc != SQLITE_DONE && why) {
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return result;
}

}  // namespace

// Writes a copy of the open store to path, replacing a file already there, and blanks the given
// columns in the copy alone. The source is only read. On any failure after the first checks the
// unfinished file is removed, so a file left at path by a successful call is complete.
bool PersistentStore::snapshotTo(const QString& path, const QList<Column>& emptied, StoreError* error) {
    if (!isOpen()) {
        if (error) *error = !m_openError.isNull() ? m_openError : errorForCode(StoreError::kStoreFailed, QStringLiteral("The store is not open"));
        return false;
    }
    if (m_corrupt) {
        // A copy of damaged pages would only pass the damage on (and could
        // take the place of a sound backup).
        if (error) *error = corruptError(StoreError::kStoreFailed);
        return false;
    }
    QString why;
    auto fail = [&](sqlite3* copy) {
        // The copy is closed before its files are removed, since some systems do not delete a file
        // that is open.
        if (copy) sqlite3_close_v2(copy);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        if (error) *error = errorForCode(StoreError::kStoreFailed, QStringLiteral("%1 (%2)").arg(why, path));
        return false;
    };
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        why = QStringLiteral("An older file is in the way");
        return fail(nullptr);
    }
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QStringLiteral("cannot create the file");
        return fail(copy);
    }
    if (!guardConnection(copy, &why)) return fail(copy);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
    if (!backup) {
        why = QString::fromUtf8(sqlite3_errmsg(copy));
        return fail(copy);
    }
    // -1 copies all pages in a single step, so no save can come between two parts of the copy.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Finish is called whatever the step returned, because it also frees the backup object. If
    // both failed, the step's code is the one reported.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished));
        return fail(copy);
    }
    // The copy stands alone: no write-ahead log beside it.
    if (!execOn(copy, QStringLiteral("PRAGMA journal_mode=DELETE"), &why)) return fail(copy);
    if (!emptied.isEmpty()) {
        // Freed bytes are overwritten, and the rebuild leaves no page of the old values.
        if (!execOn(copy, QStringLiteral("PRAGMA secure_delete=ON"), &why)) return fail(copy);
        if (!execOn(copy, QStringLiteral("BEGIN IMMEDIATE"), &why)) return fail(copy);
        for (const Column& c : emptied) {
            // Nulls stay null and empty texts are not rewritten, so a reader of the copy can still
            // tell a value that was absent from one that was blanked.
            const QString sql = QStringLiteral("UPDATE %1 SET %2 = '' WHERE %2 IS NOT NULL AND %2 <> ''")
                                    .arg(StoreSql::quoted(c.table), StoreSql::quoted(c.column));
            if (!execOn(copy, sql, &why)) {
                execOn(copy, QStringLiteral("ROLLBACK"), nullptr);
                return fail(copy);
            }
        }
        if (!execOn(copy, QStringLiteral("COMMIT"), &why)) return fail(copy);
        // VACUUM cannot run inside a transaction, so it follows the COMMIT.
        if (!execOn(copy, QStringLiteral("VACUUM"), &why)) return fail(copy);
    }
    // Unlike sqlite3_close_v2(), this call reports a connection that still has something open
    // instead of putting off the close. The connection then remains valid, so fail() can still
    // close it.
    if (sqlite3_close(copy) != SQLITE_OK) {
        why = QStringLiteral("the copy could not be closed");
        return fail(copy);
    }
    if (error) error->clear();
    return true;
}

// Tests a file without opening it as this store, from the quick checks to the full integrity
// check. *why gets the reason of a refusal and is cleared on success. *schemaRefused is true only
// when the schema check turned the file down, so the caller can tell that case from the others.
bool PersistentStore::isUsableStoreFile(const QString& path, QString* why, bool* schemaRefused) {
    if (schemaRefused) *schemaRefused = false;
    auto fail = [&](sqlite3* db, const QString& reason) {
        if (db) sqlite3_close_v2(db);
        if (why) *why = reason;
        return false;
    };
    if (!QFileInfo(path).isFile()) return fail(nullptr, QStringLiteral("There is no store file at %1").arg(path));
    sqlite3* db = nullptr;
    // Opened without the create flag, so a file that has vanished since the test above is not made
    // anew.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return fail(db, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open the file"));
    }
    QString reason;
    if (!guardConnection(db, &reason)) return fail(db, reason);
    if (!firstValueOn(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), QString(), &reason)) {
        return fail(db, reason.isEmpty() ? QStringLiteral("not a database") : reason);
    }
    const auto mark = firstValueOn(db, QStringLiteral("PRAGMA application_id"), QString(), &reason);
    // Stricter than opening: an empty, unmarked file would be accepted by openDatabase() as a new
    // store, but here the mark must already be present.
    if (!mark || mark->toInt() != kApplicationId) return fail(db, QStringLiteral("not a store of this application"));
    if (!StoreSchema::check(db, &reason)) {
        if (schemaRefused) *schemaRefused = true;
        return fail(db, reason);
    }
    // A store made before a table of the program existed lacks it, as it
    // may lack a column: the upgrade makes it when the store is opened. A
    // store with none of the program's tables is no store of this program.
    int tables = 0;
    for (const EntityDescription* entity : EntityDescription::all()) {
        // Cleared for each table, since a missing table leaves it empty and only a failed query
        // fills it.
        reason.clear();
        const auto table = firstValueOn(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1"), entity->name(),
            &reason);
        if (!reason.isEmpty()) return fail(db, reason);
        if (table) ++tables;
    }
    if (tables == 0) return fail(db, QStringLiteral("it holds none of the program's tables"));
    const auto check = firstValueOn(db, QStringLiteral("PRAGMA integrity_check"), QString(), &reason);
    // A sound database answers with the single row "ok". Otherwise the rows describe problems, of
    // which the first goes into the reason.
    if (!check || *check != QLatin1String("ok")) {
        return fail(db, QStringLiteral("the integrity check failed: %1").arg(check ? *check : reason));
    }
    if (sqlite3_close(db) != SQLITE_OK) return fail(db, QStringLiteral("the file could not be closed"));
    if (why) why->clear();
    return true;
}
