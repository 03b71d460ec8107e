#pragma once
// Helpers for the toolbox tests: a folder tree of its own for each test, a
// clock that stands still, and a local time zone that the test chooses.
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/LocalZone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

// Points every root of Paths at a fresh temporary folder for its lifetime.
class FreshRoots {
public:
    FreshRoots() : m_old(Paths::roots()) {
        const QString root = m_dir.path();
        Paths::Roots roots{root + "/share", root + "/config", root + "/cache", root + "/Documents"};
        QDir().mkpath(roots.dataHome);
        QDir().mkpath(roots.cacheHome);
        QDir().mkpath(roots.documents);
        Paths::setRoots(roots);
    }
    ~FreshRoots() { Paths::setRoots(m_old); }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    Paths::Roots m_old;
};

// Installs a TestClock standing at `utc` for its lifetime.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& utc) : clock(utc) { Clock::install(&clock); }
    ~FixedClock() { Clock::install(nullptr); }
    TestClock clock;
};


inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
