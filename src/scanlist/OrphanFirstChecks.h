#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>

// When the listing-status watcher first looked at a SKU whose feed record is
// missing, kept in a small file of the data folder so that the 4-hour limit
// counts in wall time across runs (the file is read at every use). One entry per (feed id, SKU); an entry
// goes when its SKU is done. Any thread.
//
// The file is JSON: {"<feed id>\n<SKU>": "<ISO 8601 UTC time>", ...}. A file
// that cannot be read counts as empty (the checks start again from now); a
// write that fails is logged and the times stay in memory for this run.
class OrphanFirstChecks {
public:
    static constexpr const char* kFileName = "ListingWatcherFirstChecks.json";

    // The store in `folder` (the data folder of the profile by default).
    explicit OrphanFirstChecks(QString folder = QString());

    // The first check of the SKU, `now` when it has none yet (then kept).
    QDateTime firstCheck(const QString& feedid, const QString& sku, const QDateTime& now);
    // Forgets the SKU's first check (it is done).
    void forget(const QString& feedid, const QString& sku);

    QString path() const { return m_path; }

private:
    void loadLocked();
    void saveLocked();
    static QString keyOf(const QString& feedid, const QString& sku);

    std::mutex m_mutex;
    QString m_path;
    QHash<QString, QDateTime> m_checks;
};
