/*
 * Keeps the UTC time at which each feed id and SKU pair was first checked. Both firstCheck and
 * forget reload the map from the JSON file, then write it back only if they changed it. They hold
 * the mutex across that whole sequence, which loadLocked and saveLocked rely on because neither
 * locks for itself.
 */
#include "scanlist/OrphanFirstChecks.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

OrphanFirstChecks::OrphanFirstChecks(QString folder) {
    if (folder.isEmpty()) folder = Paths::dataFolder();
    m_path = QDir(folder).filePath(QString::fromLatin1(kFileName));
}

// The newline keeps the parts distinct: without it, "a1" with "2" and "a" with "12" would both
// give "a12".
QString OrphanFirstChecks::keyOf(const QString& feedid, const QString& sku) { return feedid + QLatin1Char('\n') + sku; }

QDateTime OrphanFirstChecks::firstCheck(const QString& feedid, const QString& sku, const QDateTime& now) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    const QString key = keyOf(feedid, sku);
    auto found = m_checks.constFind(key);
    // A kept time wins over `now`, so repeated calls never restart the count.
    if (found != m_checks.constEnd()) return found.value();
    m_checks.insert(key, now.toUTC());
    saveLocked();
    return now.toUTC();
}

void OrphanFirstChecks::forget(const QString& feedid, const QString& sku) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (m_checks.remove(keyOf(feedid, sku)) > 0) saveLocked();
}

void OrphanFirstChecks::loadLocked() {
    // The file is the truth: another run (or a later one) sees the same times.
    m_checks.clear();
    QFile file(m_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QDateTime when = QDateTime::fromString(it.value().toString(), Qt::ISODateWithMs);
        // A value that is no ISO time is skipped, and the next save drops it from the file.
        if (when.isValid()) m_checks.insert(it.key(), when.toUTC());
    }
}

void OrphanFirstChecks::saveLocked() {
    QJsonObject object;
    for (auto it = m_checks.constBegin(); it != m_checks.constEnd(); ++it) {
        object.insert(it.key(), it.value().toString(Qt::ISODateWithMs));
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile replaces the target only at commit, so a failed write leaves the previous file
    // intact.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit()) {
        Log::write(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
    }
}
