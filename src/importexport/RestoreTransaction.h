#pragma once
#include <QList>
#include <QString>


// Puts the members of a restore in place so that a failure part-way, or the
// program killed part-way, leaves nothing half done. The restore has a folder
// of its own (made fresh here) that holds, while it runs:
//   "unpacked/"  the archive's members;
//   "kept/"      a second name (a hard link, or a copy) of every file the
//                restore replaces or removes, and the settings as they were;
//   "journal"    the archive and the state: "keeping" from the start,
//                "replacing" once everything is kept and before anything is
//                replaced, "done" once every member is in place.
// In the process, rollback() puts everything kept back and removes the
// folder; commit() marks the journal done and lets the members and the kept
// files go, leaving the journal. At the next start, settle() removes the
// folder: a restore whose journal says "done" is finished; any other is
// undone (everything kept goes back; before "replacing" nothing was
// replaced yet).
//
// Each file step (the journal written, a file kept, replaced, removed or put
// back, the kept files let go) is one of the program's durable steps
// (platform/DurableSteps); the settings count as the settings' own writes.
//
// Put-back rule: a file at the destination is replaced by the member in one
// step (a rename); where there is none, the member is copied there (written
// beside it as "<destination>.restoring", then renamed into place).
class RestoreTransaction {
public:
    // `folder` is the restore's folder; an earlier one is removed first unless
    // its journal says "replacing" (then it may be half done).
    // isValid() tells whether the folder is ready.
    RestoreTransaction(QString folder, QString archive);
    ~RestoreTransaction();  // rolls back unless committed
    RestoreTransaction(const RestoreTransaction&) = delete;
    RestoreTransaction& operator=(const RestoreTransaction&) = delete;

    // False with the reason when the folder could not be made (or an earlier
    // restore's journal is still there).
    bool isValid(QString* why) const;
    QString unpackedFolder() const;

    // Before anything is replaced: every destination the restore will replace
    // or remove is kept (or noted as new where there is no file), and the
    // settings as they are. False with the platform's reason in *why.
    bool keep(const QString& destination, QString* why);
    bool keepSettings(QString* why);
    // The journal mark: from here on a kill is settled at the next start.
    bool begin(QString* why);

    // After begin(). Puts `member` at `destination` (kept before) by the rule
    // above; the member's file is used up.
    bool putBack(const QString& member, const QString& destination, QString* why);
    // Removes the file at `destination` (kept before), when there is one.
    bool removeKept(const QString& destination, QString* why);

    void rollback();
    // Marks the journal done, then lets the members and the kept files go.
    // False when the mark could not be written (everything is then put back).
    bool commit(QString* why);

    // What the next start found of a restore that did not end in its process.
    enum class Outcome { None, Finished, Undone };
    // Settles the restore folder `folder`; *archive names the archive the
    // unfinished restore was taking (empty when not known).
    static Outcome settle(const QString& folder, QString* archive);

private:
    struct Kept {
        QString original;  // where the file was
        QString aside;     // where it is kept
    };
    bool writeJournal(const QString& state, QString* why);
    QString keptFolder() const;
    QString settingsKept() const;

    QString m_folder;
    QString m_archive;
    QString m_invalid;
    QList<Kept> m_kept;
    QList<QString> m_created;  // destinations that had no file before
    bool m_settingsKept = false;
    bool m_begun = false;
    int m_serial = 0;
    bool m_done = false;
};
