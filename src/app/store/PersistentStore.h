#pragma once
#include "app/store/FetchPlan.h"
#include "app/store/StoreError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class StoreContext;

// The store file "OSXCoreDataObjC.storedata" in its folder, one SQLite
// connection in WAL mode owned by the GUI thread, and the main context.
//
// The store opens on first use of mainContext() (or open()). When it cannot
// open, the failure "Failed to initialize the application's saved data" is
// shown once per distinct failure text, mainContext() still answers a
// context (isOpen() false) that answers every operation with that error, and
// the next request tries again. A file at the store's path that SQLite
// cannot read as this program's store is left exactly as it is.
class PersistentStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kStoreFileName = QStringLiteral("OSXCoreDataObjC.storedata");
    static inline const QString kOpenFailedText = QStringLiteral("Failed to initialize the application's saved data");

    // `folder` empty: Paths::dataFolder(), read when the store opens.
    explicit PersistentStore(const QString& folder = QString(), QObject* parent = nullptr);
    ~PersistentStore() override;

    QString folder() const;
    QString storePath() const;

    // Opens the store when it is not open yet; answers whether it is open.
    bool open(StoreError* error = nullptr);
    // Thread-safe.
    bool isOpen() const { return m_open.load(); }
    // The error of the last failed open (null once open).
    StoreError openError() const { return m_openError; }

    // The main context, bound to the GUI thread. Never null: tries to open the
    // store first when it is not open.
    StoreContext* mainContext();

    // Moves everything from the write-ahead log into the store file and
    // empties the log, so the file alone can be copied as a backup.
    bool checkpoint(StoreError* error = nullptr);

    // Closes the connection (the write-ahead log is moved into the file and
    // removed), so the file can be replaced. The main context stays; the next
    // request opens the store again (open() does it at once).
    void close();

    // A consistent copy of the store at `path` (a new file), made with
    // SQLite's backup API on the store's own connection: every committed
    // save, the write-ahead log included, as one file in rollback-journal
    // mode. Each (table, column) of `emptied` is set to the empty text in the
    // copy, which is then rebuilt so that no trace of the old values is left
    // in its free space. GUI thread.
    struct Column {
        QString table;
        QString column;
    };
    bool snapshotTo(const QString& path, const QList<Column>& emptied, StoreError* error = nullptr);

    // Whether the file at `path` is a store of this program that SQLite can
    // read: its mark, a schema that passes StoreSchema::check (its version,
    // nothing but the program's tables and indexes, each table defined as the
    // program makes it), the program's tables (one made since the store
    // was may be missing: opening it adds that) and a clean "PRAGMA
    // integrity_check". The file may be changed by the check (a pending
    // write-ahead log is moved into it); pass a copy. False with the reason
    // in *why; *schemaRefused (when given) tells a refusal by the schema
    // check, whose reason is for the seller.
    static bool isUsableStoreFile(const QString& path, QString* why, bool* schemaRefused = nullptr);

    // The version mark this program writes (PRAGMA user_version).
    static int schemaVersion();

    // Once SQLite has reported the store damaged, no save, checkpoint or
    // snapshot writes into it again (they fail with the damage error) and the
    // seller is told, once, to restore a backup. Thread-safe.
    bool isDamaged() const { return m_corrupt.load(); }
    static inline const QString kDamagedText = QStringLiteral("The application's saved data is damaged");
    static inline const QString kDamagedAdvice = QStringLiteral(
        "Nothing more is saved into it, so that the damage does not spread. Restore a backup (Preferences, Backup "
        "tab) to go on.");

    // How long a write waits for a database locked by someone else before it
    // fails with the store time-out (134090). Default 5000 ms.
    void setBusyTimeout(int milliseconds);

    // Tests: the next `count` saves of the main context fail with `code`
    // (domain NSCocoaErrorDomain) before anything is written.
    void failNextSaves(int count, qint64 code);

    static StoreError errorForCode(qint64 code, const QString& underlying = QString());

private:
    friend class StoreContext;

    struct WriteOp {
        enum Kind { Insert, Update, Delete } kind = Insert;
        const EntityDescription* entity = nullptr;
        qint64 pk = 0;
        qint64 version = 0;
        QVector<int> columns;  // Update: the attributes that changed
        QVector<QVariant> values;
    };

    bool openStore(StoreError* error);
    bool openDatabase(const QString& path, QString* underlying);
    bool upgradeSchema(QString* underlying);
    void closeDatabase();
    void reportOpenFailure(const StoreError& error);

    // Rows of a plan in the store's order; the limit applies when asked.
    // `needValues` (when given) is asked per row key and version: a row it
    // answers false for comes without its values.
    bool selectRows(const FetchPlan& plan, bool applyLimit, const std::function<bool(qint64, qint64)>& needValues,
                    const std::function<void(StoreRow&&)>& row, StoreError* error);
    qint64 countRows(const FetchPlan& plan, StoreError* error);
    bool loadRow(const EntityDescription& entity, qint64 pk, StoreRow* row, bool* found, StoreError* error);
    // One transaction. Answers the keys of the inserted rows in order.
    bool write(const std::vector<WriteOp>& ops, QVector<qint64>* insertedKeys, StoreError* error);

    sqlite3_stmt* prepare(const QString& sql, QString* underlying);
    bool exec(const QString& sql, QString* underlying);
    // A failed step as a store error; a damaged store is noted (see isDamaged()).
    StoreError sqliteError(int rc, qint64 fallbackCode, const QString& what);
    void noteCorrupt(const QString& sqliteText);
    StoreError corruptError(qint64 code) const;

    QString m_folder;
    sqlite3* m_db = nullptr;
    std::atomic<bool> m_open{false};
    StoreError m_openError;
    std::unique_ptr<StoreContext> m_main;
    QHash<QString, sqlite3_stmt*> m_statements;
    int m_busyTimeoutMs = 5000;
    std::atomic<bool> m_corrupt{false};
    QString m_corruptText;
    int m_failSaves = 0;
    qint64 m_failCode = 0;
};
