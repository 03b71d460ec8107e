#include "importexport/RestoreTransaction.h"

#include "importexport/BackupSettingsFile.h"
#include "platform/DurableSteps.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kJournal = QStringLiteral("journal");
const QString kKeeping = QStringLiteral("keeping");
const QString kReplacing = QStringLiteral("replacing");
const QString kDone = QStringLiteral("done");
const QString kPartSuffix = QStringLiteral(".restoring");

// A file of the restore in place (or gone): one of the program's durable steps.
void stepTaken(const QString& what, const QString& path = QString()) {
    QByteArray label = QByteArrayLiteral("restore-") + what.toUtf8();
    if (!path.isEmpty()) label += ':' + QFileInfo(path).fileName().toUtf8();
    DurableSteps::reached(DurableSteps::Kind::FileWrite, label);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool exists(const QString& path) {
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

bool renameOver(const QString& from, const QString& to, QString* why) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (why) *why = QStringLiteral("%1: %2").arg(to, systemError());
    return false;
}

// Copies `from` beside `to` and renames the copy into place, so `to` is
// either the old file or the whole new one.
bool copyInto(const QString& from, const QString& to, QString* why) {
    const QString part = to + kPartSuffix;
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

// Puts the kept files back (newest first, so a file kept twice ends as it
// first was) and removes what was new. A kept file no longer in its place
// was put back already.
void putKeptBack(const QList<std::pair<QString, QString>>& kept, const QStringList& created) {
    for (const QString& path : created) {
        QFile::remove(path);
        QFile::remove(path + kPartSuffix);
    }
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const auto& [original, aside] = *it;
        QFile::remove(original + kPartSuffix);
        if (!exists(aside)) continue;
        QString why;
        if (!renameOver(aside, original, &why) && !copyInto(aside, original, &why)) {
            Log::write(QStringLiteral("Restore: could not put %1 back: %2").arg(original, why));
            continue;
        }
        stepTaken(QStringLiteral("undone"), original);
    }
}

// Removes the restore's folder. The journal goes first when what it guards
// is settled already (everything put back), last when the kept files must
// outlive it (a done restore whose kept files are going).
void removeFolder(const QString& folder, bool journalLast) {
    const QString journal = folder + QLatin1Char('/') + kJournal;
    if (!journalLast && QFile::remove(journal)) stepTaken(QStringLiteral("settled"));
    for (const QString& sub : {QStringLiteral("/unpacked"), QStringLiteral("/kept")}) QDir(folder + sub).removeRecursively();
    if (!QDir(folder).removeRecursively()) Log::write(QStringLiteral("Restore: %1 could not be removed").arg(folder));
}

// The journal of the restore folder; empty when there is none or it does not read.
QJsonObject readJournal(const QString& folder) {
    QFile file(folder + QLatin1Char('/') + kJournal);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString journalState(const QString& folder) { return readJournal(folder).value(QLatin1String("state")).toString(); }

}  // namespace

RestoreTransaction::RestoreTransaction(QString folder, QString archive)
    : m_folder(std::move(folder)), m_archive(std::move(archive)) {
    // An earlier restore's folder goes when nothing of it was replaced or
    // everything of it is in place; one that may be half done is left for
    // the next start to settle.
    const QString journal = journalState(m_folder);
    if (journal == kReplacing) {
        m_invalid = QStringLiteral("an earlier restore is not settled yet (%1)").arg(m_folder);
        m_done = true;
        return;
    }
    QDir(m_folder).removeRecursively();
    QString why;
    if (!QDir().mkpath(unpackedFolder()) || !QDir().mkpath(keptFolder()) || !writeJournal(kKeeping, &why)) {
        m_invalid = why.isEmpty() ? QStringLiteral("%1 could not be made").arg(m_folder) : why;
        return;
    }
}

RestoreTransaction::~RestoreTransaction() {
    if (!m_done) rollback();
}

bool RestoreTransaction::isValid(QString* why) const {
    if (m_invalid.isEmpty()) return true;
    if (why) *why = m_invalid;
    return false;
}

QString RestoreTransaction::unpackedFolder() const { return m_folder + QStringLiteral("/unpacked"); }
QString RestoreTransaction::keptFolder() const { return m_folder + QStringLiteral("/kept"); }
QString RestoreTransaction::settingsKept() const { return keptFolder() + QStringLiteral("/settings-before.conf"); }

bool RestoreTransaction::keep(const QString& destination, QString* why) {
    Q_ASSERT(!m_begun);
    if (!exists(destination)) {
        m_created.append(destination);
        return true;
    }
    const QString aside =
        QStringLiteral("%1/%2-%3").arg(keptFolder(), QString::number(++m_serial), QFileInfo(destination).fileName());
    // A second name for the file (or a copy where links do not reach): the
    // original stays where it is until it is replaced in one step.
    if (::link(QFile::encodeName(destination).constData(), QFile::encodeName(aside).constData()) != 0 &&
        !QFile::copy(destination, aside)) {
        if (why) *why = QStringLiteral("%1: %2").arg(destination, systemError());
        return false;
    }
    m_kept.append({destination, aside});
    stepTaken(QStringLiteral("kept"), destination);
    return true;
}

bool RestoreTransaction::keepSettings(QString* why) {
    Q_ASSERT(!m_begun);
    if (!BackupSettingsFile::write(settingsKept(), false, why)) return false;
    m_settingsKept = true;
    stepTaken(QStringLiteral("kept-settings"));
    return true;
}

bool RestoreTransaction::writeJournal(const QString& state, QString* why) {
    QJsonArray kept, created;
    for (const Kept& k : std::as_const(m_kept)) {
        kept.append(QJsonObject{{QStringLiteral("original"), k.original}, {QStringLiteral("aside"), k.aside}});
    }
    for (const QString& c : std::as_const(m_created)) created.append(c);
    const QJsonObject journal{{QStringLiteral("state"), state},
                              {QStringLiteral("archive"), m_archive},
                              {QStringLiteral("kept"), kept},
                              {QStringLiteral("created"), created},
                              {QStringLiteral("settings"), m_settingsKept ? settingsKept() : QString()}};
    QSaveFile file(m_folder + QLatin1Char('/') + kJournal);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(journal).toJson()) < 0 || !file.commit()) {
        if (why) *why = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    stepTaken(QStringLiteral("journal-") + state);
    return true;
}

bool RestoreTransaction::begin(QString* why) {
    if (!writeJournal(kReplacing, why)) return false;
    m_begun = true;
    return true;
}

bool RestoreTransaction::putBack(const QString& member, const QString& destination, QString* why) {
    Q_ASSERT(m_begun);
    const bool replaced = exists(destination);
    // Replaced in one step; across file systems the copy is renamed into place instead.
    if (!(replaced && renameOver(member, destination, nullptr)) && !copyInto(member, destination, why)) return false;
    stepTaken(QStringLiteral("replaced"), destination);
    return true;
}

bool RestoreTransaction::removeKept(const QString& destination, QString* why) {
    Q_ASSERT(m_begun);
    if (!exists(destination)) return true;
    if (!QFile::remove(destination)) {
        if (why) *why = QStringLiteral("%1: %2").arg(destination, systemError());
        return false;
    }
    stepTaken(QStringLiteral("removed"), destination);
    return true;
}

void RestoreTransaction::rollback() {
    if (m_done) return;
    m_done = true;
    if (m_begun) {
        QList<std::pair<QString, QString>> kept;
        for (const Kept& k : std::as_const(m_kept)) kept.append({k.original, k.aside});
        putKeptBack(kept, m_created);
        if (m_settingsKept && !BackupSettingsFile::replaceSettings(settingsKept(), BackupSettingsFile::Mode::Exact)) {
            Log::write(QStringLiteral("Restore: the settings could not be put back"));
        }
    }
    m_kept.clear();
    m_created.clear();
    removeFolder(m_folder, false);
}

bool RestoreTransaction::commit(QString* why) {
    if (m_done) return true;
    if (!writeJournal(kDone, why)) {
        rollback();
        return false;
    }
    m_done = true;
    m_kept.clear();
    m_created.clear();
    // The journal stays for the next start, which tells the seller.
    QDir(unpackedFolder()).removeRecursively();
    QDir(keptFolder()).removeRecursively();
    stepTaken(QStringLiteral("kept-gone"));
    return true;
}

RestoreTransaction::Outcome RestoreTransaction::settle(const QString& folder, QString* archive) {
    if (archive) archive->clear();
    if (!QFileInfo(folder).isDir()) return Outcome::None;
    const QJsonObject journal = readJournal(folder);
    if (archive) *archive = journal.value(QLatin1String("archive")).toString();
    const QString state = journal.value(QLatin1String("state")).toString();
    Outcome outcome = Outcome::Undone;
    if (state == kDone) {
        outcome = Outcome::Finished;
    } else if (state == kReplacing) {
        QList<std::pair<QString, QString>> kept;
        for (const QJsonValue& k : journal.value(QLatin1String("kept")).toArray()) {
            kept.append({k[QLatin1String("original")].toString(), k[QLatin1String("aside")].toString()});
        }
        QStringList created;
        for (const QJsonValue& c : journal.value(QLatin1String("created")).toArray()) created.append(c.toString());
        putKeptBack(kept, created);
        // The settings kept are gone only once everything was put back.
        const QString settings = journal.value(QLatin1String("settings")).toString();
        if (!settings.isEmpty() && QFileInfo::exists(settings) &&
            !BackupSettingsFile::replaceSettings(settings, BackupSettingsFile::Mode::Exact)) {
            // Left for the next start to try again.
            Log::write(QStringLiteral("Restore: the settings kept in %1 could not be put back").arg(folder));
            return Outcome::Undone;
        }
    }
    // Without a journal saying "replacing" nothing was replaced yet.
    removeFolder(folder, outcome == Outcome::Finished);
    Log::write(QStringLiteral("Restore: an unfinished restore of %1 was %2")
                   .arg(archive ? *archive : QString(), outcome == Outcome::Finished ? QStringLiteral("finished")
                                                                                     : QStringLiteral("undone")));
    return outcome;
}
