#pragma once
#include <QList>
#include <QString>

#include <memory>

// The backup archive as a zip file (libzip). Written from a list of files,
// each at the archive's root under its member name; read back with the checks
// a restore makes before anything is unpacked, and unpacked member by member
// with the inflated bytes counted, never trusting the sizes the archive
// declares.
class BackupArchive {
public:
    struct Member {
        QString name;        // the name in the archive
        QString sourcePath;  // the file it is read from
    };

    // Writes the archive at `path`. libzip writes a temporary file beside it
    // and renames it into place once complete, so a failed write leaves what
    // was at `path` as it was. False with the reason in *why.
    static bool write(const QString& path, const QList<Member>& members, QString* why);

    // Whether a name may stand in an archive: not empty, no "/", "\\" or
    // "..", no drive letter.
    static bool isSafeEntryName(const QString& name);

    static constexpr int kMaxEntries = 10000;
    static constexpr qint64 kMaxRatio = 1000;  // inflated bytes per compressed byte

    struct Entry {
        qint64 index = 0;
        QString name;
        qint64 declaredSize = 0;    // as the archive declares it
        qint64 compressedSize = 0;
    };

    // An archive opened for a restore.
    class Reader {
    public:
        Reader();
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // Opens the archive and checks every entry: more than kMaxEntries
        // entries, a name isSafeEntryName() refuses, a symbolic link, folder
        // or other entry that is not a plain file, two entries of one name or
        // an encrypted entry make it fail. False with the reason in *why.
        bool open(const QString& path, QString* why);
        QList<Entry> entries() const;

        // Inflates `entry` into a new file at `destination`. Fails, removing
        // what it wrote, when the member declares or inflates to more than
        // `maxBytes` or more than kMaxRatio times its compressed size, when
        // its inflated size differs from the declared one, or on a read or
        // check-sum error.
        bool extract(const Entry& entry, const QString& destination, qint64 maxBytes, QString* why);

    private:
        struct Impl;
        std::unique_ptr<Impl> d;
    };
};
