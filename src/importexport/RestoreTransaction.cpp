#include "importexport/RestoreTransaction.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool renameOver(const QString& from, const QString& to, QString* why) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (why) *why = QStringLiteral("%1: %2").arg(to, systemError());
    return false;
}

// Copies `from` beside `to` and renames the copy into place, so `to` is
// either the old file or the whole new one.
bool copyInto(const QString& from, const QString& to, QString* why) {
    const QString part = to + QStringLiteral(".restoring");
    QFile::remove(part);
    QFile source(from);
    if (!source.copy(part)) {
        if (why) *why = QStringLiteral("%1: %2").arg(to, source.errorString());
        QFile::remove(part);
        return false;
    }
    if (!renameOver(part, to, why)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

}  // namespace

RestoreTransaction::RestoreTransaction(QString keepAsideFolder) : m_folder(std::move(keepAsideFolder)) {}

RestoreTransaction::~RestoreTransaction() {
    if (!m_done) rollback();
}

bool RestoreTransaction::keep(const QString& path, QString* why) {
    const QString aside = QStringLiteral("%1/%2-%3").arg(m_folder, QString::number(++m_serial), QFileInfo(path).fileName());
    // A second name for the file (or a copy where links do not reach): the
    // original stays where it is until it is replaced in one step.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0 &&
        !QFile::copy(path, aside)) {
        if (why) *why = QStringLiteral("%1: %2").arg(path, systemError());
        return false;
    }
    m_kept.append({path, aside});
    return true;
}

bool RestoreTransaction::putBack(const QString& member, const QString& destination, QString* why) {
    const QFileInfo existing(destination);
    if (existing.exists() || existing.isSymLink()) {
        if (!keep(destination, why)) return false;
        // Replaced in one step; across file systems the copy is renamed into place instead.
        if (renameOver(member, destination, nullptr)) return true;
        return copyInto(member, destination, why);
    }
    if (!copyInto(member, destination, why)) return false;
    m_created.append(destination);
    return true;
}

bool RestoreTransaction::removeAside(const QString& path, QString* why) {
    const QFileInfo existing(path);
    if (!existing.exists() && !existing.isSymLink()) return true;
    if (!keep(path, why)) return false;
    if (!QFile::remove(path)) {
        if (why) *why = QStringLiteral("%1: %2").arg(path, systemError());
        m_kept.removeLast();
        return false;
    }
    return true;
}

void RestoreTransaction::rollback() {
    if (m_done) return;
    m_done = true;
    for (const QString& created : std::as_const(m_created)) QFile::remove(created);
    // Newest first, so a file kept twice ends as it first was.
    for (auto it = m_kept.crbegin(); it != m_kept.crend(); ++it) {
        QString why;
        if (!renameOver(it->aside, it->original, &why) && !copyInto(it->aside, it->original, &why)) {
            Log::write(QStringLiteral("Restore: could not put %1 back: %2").arg(it->original, why));
        }
    }
    m_kept.clear();
    m_created.clear();
}

void RestoreTransaction::commit() {
    if (m_done) return;
    m_done = true;
    for (const Kept& kept : std::as_const(m_kept)) QFile::remove(kept.aside);
    m_kept.clear();
    m_created.clear();
}
