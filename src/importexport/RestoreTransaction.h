#pragma once
#include <QList>
#include <QString>

#include <functional>

// Puts the members of a restore in place so that a failure part-way leaves
// nothing changed: every file a member replaces (and every file that must go,
// such as the store's write-ahead files) is first kept aside in a folder of
// its own; rollback() puts them all back and removes what was new, commit()
// lets them go.
//
// Put-back rule: a file at the destination is replaced by the member in one
// step (a rename); where there is none, the member is copied there (written
// beside it, then renamed into place).
class RestoreTransaction {
public:
    // `keepAsideFolder` exists and is empty; on the same file system as the
    // destinations where possible (a hard link keeps the old file then).
    explicit RestoreTransaction(QString keepAsideFolder);
    ~RestoreTransaction();  // rolls back unless committed
    RestoreTransaction(const RestoreTransaction&) = delete;
    RestoreTransaction& operator=(const RestoreTransaction&) = delete;

    // Puts `member` at `destination` by the rule above; the member's file is
    // used up. False with the platform's reason in *why.
    bool putBack(const QString& member, const QString& destination, QString* why);
    // Moves the file at `path` aside, when there is one.
    bool removeAside(const QString& path, QString* why);

    void rollback();
    void commit();

private:
    bool keep(const QString& path, QString* why);

    struct Kept {
        QString original;  // where the file was
        QString aside;     // where it is kept
    };
    QString m_folder;
    QList<Kept> m_kept;
    QList<QString> m_created;  // destinations that had no file before
    int m_serial = 0;
    bool m_done = false;
};
