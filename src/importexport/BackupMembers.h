#pragma once
#include <QString>
#include <QStringList>

// The members of a backup archive: what each is called in the archive, and
// which names are members at all. Every member lies at the archive's root
// under its own file name.
class BackupMembers {
public:
    // The store snapshot; the store file's own name.
    static inline const QString kStore = QStringLiteral("OSXCoreDataObjC.storedata");
    // The supplier list of the product folder.
    static inline const QString kSupplier = QStringLiteral("supplier.txt");
    // The settings file, under its own name.
    static inline const QString kSettings = QStringLiteral("Orvanta.conf");

    // "Note1.txt" to "Note6.txt" of the product folder, in that order.
    static QStringList noteFiles();
    // A sent-list history file of the data folder: a name that begins with
    // "sent-", ends with ".txt" and holds "_" (letter case counts).
    static bool isSentListFile(const QString& name);
    // One of the names above (an old archive's property list is not).
    static bool isMember(const QString& name);

    // The largest a member may be once inflated: 4 GiB for the store, 256 MiB
    // for every other member.
    static qint64 sizeLimit(const QString& name);
};
