#include "app/FTWCache.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString FTWCache::cacheDirectory() { return Paths::cacheHome() + QStringLiteral("/FTWCaches"); }

QString FTWCache::fileNameForKey(const QString& key) {
    QString name;
    name.reserve(key.size());
    bool onlyDots = true;
    for (QChar c : key) {
        const ushort u = c.unicode();
        const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-';
        name += safe ? c : QLatin1Char('_');
        if (u != '.') onlyDots = false;
    }
    if (onlyDots) name.fill(QLatin1Char('_'));
    return name;
}

std::optional<QByteArray> FTWCache::objectForKey(const QString& key) {
    const QString name = fileNameForKey(key);
    if (name.isEmpty()) return std::nullopt;
    const QString path = cacheDirectory() + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    const QDateTime modified = info.lastModified().toUTC();
    if (modified.secsTo(Clock::instance().now()) > kMaxAgeSeconds) {
        QFile::remove(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

void FTWCache::setObject_forKey(const QByteArray& data, const QString& key) {
    const QString name = fileNameForKey(key);
    if (name.isEmpty()) return;
    const QString folder = cacheDirectory();
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return;
    }
    if (!file.commit()) return;
    // The entry's age is measured on the Clock, so it starts from the Clock's now.
    QFile written(path);
    if (written.open(QIODevice::ReadOnly)) {
        written.setFileTime(Clock::instance().now(), QFileDevice::FileModificationTime);
    }
}

void FTWCache::resetCache() { QDir(cacheDirectory()).removeRecursively(); }
