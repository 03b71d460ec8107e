#pragma once
// Reading written files and their expected (golden) bytes.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/BuildInfo.h"

inline QString scanlistGoldenFile(const QString& name) {
    return QStringLiteral(ORV_SOURCE_DIR "/tests/scanlist/golden/") + name;
}

// The file's bytes; a null array when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}
