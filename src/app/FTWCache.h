#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// A small file cache of data blobs: one file per key in the cache folder
// (Paths::cacheHome()/FTWCaches). An entry is answered for 7 days after it
// was written, judged by its file's modification date against the Clock;
// older entries are removed when read. Failures never reach the caller: a
// failed write leaves the key uncached, a failed read answers nothing.
//
// Keys become file names: every character outside [A-Za-z0-9._-] is replaced
// by "_", and a key of dots only by as many "_". The empty key is never cached.
class FTWCache {
public:
    static QString cacheDirectory();
    static std::optional<QByteArray> objectForKey(const QString& key);
    static void setObject_forKey(const QByteArray& data, const QString& key);
    // Removes the whole cache folder; errors are ignored.
    static void resetCache();

    static QString fileNameForKey(const QString& key);
    static constexpr qint64 kMaxAgeSeconds = 604800;
};
