/*
 * Decides by exact, case-sensitive name which archive entries belong to a backup, and how large
 * each may grow when unpacked.
 */
#include "importexport/BackupMembers.h"

QStringList BackupMembers::noteFiles() {
    QStringList names;
    for (int column = 1; column <= 6; ++column) names.append(QStringLiteral("Note%1.txt").arg(column));
    return names;
}

bool BackupMembers::isSentListFile(const QString& name) {
    return name.startsWith(QLatin1String("sent-")) && name.endsWith(QLatin1String(".txt")) &&
           name.contains(QLatin1Char('_'));
}

bool BackupMembers::isMember(const QString& name) {
    return name == kStore || name == kSupplier || name == kSettings || noteFiles().contains(name) ||
           isSentListFile(name);
}

qint64 BackupMembers::sizeLimit(const QString& name) {
    constexpr qint64 kMiB = 1024 * 1024;
    // The qint64 factor matters: 4096 * 1048576 is 4294967296, too large for a 32-bit int.
    return name == kStore ? 4096 * kMiB : 256 * kMiB;
}
