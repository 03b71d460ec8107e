/*
 * Packs files into a zip archive through libzip and unpacks one again under checks. Writing queues
 * every source first and does the real work when the archive is closed. Reading takes two steps on
 * one Reader: open() walks the entry table and refuses the whole archive at the first entry that
 * breaks a rule, then extract() inflates one listed Entry by its index, counting bytes as they
 * come. Failures go through a local fail lambda, which fills the caller's reason text when there
 * is a place for it.
 */
#include "importexport/BackupArchive.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <zip.h>

#include <vector>

namespace {

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini(), because the text belongs to the error object and goes with
    // it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Plain files only: a Unix mode that names anything else (a link, a folder,
// a device) or the MS-DOS folder bit makes an entry no member.
bool isPlainFileEntry(zip_uint8_t opsys, zip_uint32_t attributes) {
    constexpr zip_uint32_t kMsDosFolder = 0x10;
    if (attributes & kMsDosFolder) return false;
    if (opsys == ZIP_OPSYS_UNIX) {
        // The Unix mode lies in the upper 16 bits: 0100644 gives S_IFREG and passes, a link's
        // 0120777 gives S_IFLNK and fails. Type 0 passes too, for entries that carry permissions
        // but no file type.
        const zip_uint32_t type = (attributes >> 16) & S_IFMT;
        return type == 0 || type == S_IFREG;
    }
    return true;
}

}  // namespace

bool BackupArchive::isSafeEntryName(const QString& name) {
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !driveLetter.match(name).hasMatch();
}

bool BackupArchive::write(const QString& path, const QList<Member>& members, QString* why) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        if (why) *why = zipErrorText(code);
        return false;
    }
    auto fail = [&](const QString& text) {
        if (why) *why = text;
        // Frees the archive without writing it. This is needed after a failed zip_close() as well,
        // since that leaves the archive open.
        zip_discard(archive);
        return false;
    };
    for (const Member& member : members) {
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(member.sourcePath).constData(), 0, -1);
        if (!source) return fail(QStringLiteral("%1: %2").arg(member.sourcePath, QString::fromUtf8(zip_strerror(archive))));
        const zip_int64_t index = zip_file_add(archive, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns a source only once zip_file_add() succeeds; until then it must be
            // freed here.
            zip_source_free(source);
            return fail(QStringLiteral("%1: %2").arg(member.name, QString::fromUtf8(zip_strerror(archive))));
        }
        // Stores the mode where isPlainFileEntry() looks for it, so that open() takes the entry
        // back as a plain file.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
    }
    // The files are read, compressed and written here.
    if (zip_close(archive) != 0) return fail(QString::fromUtf8(zip_strerror(archive)));
    return true;
}

struct BackupArchive::Reader::Impl {
    zip_t* archive = nullptr;
    QList<Entry> entries;
};

BackupArchive::Reader::Reader() : d(std::make_unique<Impl>()) {}

BackupArchive::Reader::~Reader() {
    if (d->archive) zip_discard(d->archive);
}

bool BackupArchive::Reader::open(const QString& path, QString* why) {
    auto fail = [&](const QString& text) {
        if (why) *why = text;
        // Entries gathered before the failing one are dropped, so a refused archive lists nothing
        // to extract.
        d->entries.clear();
        return false;
    };
    int code = 0;
    d->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!d->archive) return fail(QStringLiteral("not a readable zip archive (%1)").arg(zipErrorText(code)));

    const zip_int64_t count = zip_get_num_entries(d->archive, 0);
    if (count < 0) return fail(QStringLiteral("the archive's entries cannot be read"));
    if (count > kMaxEntries) return fail(QStringLiteral("%1 entries, more than %2").arg(count).arg(kMaxEntries));

    QSet<QString> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(d->archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            return fail(QStringLiteral("entry %1 cannot be read").arg(i));
        }
        const QString name = QString::fromUtf8(stat.name);
        if (!isSafeEntryName(name)) return fail(QStringLiteral("the entry name \"%1\" is not a plain file name").arg(name));
        // Names are the file names members are unpacked under, so two equal ones would compete for
        // one destination.
        if (names.contains(name)) return fail(QStringLiteral("two entries are named \"%1\"").arg(name));
        names.insert(name);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            return fail(QStringLiteral("the entry \"%1\" is encrypted").arg(name));
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(d->archive, zip_uint64_t(i), 0, &opsys, &attributes) != 0) {
            return fail(QStringLiteral("the entry \"%1\" cannot be read").arg(name));
        }
        if (!isPlainFileEntry(opsys, attributes)) {
            return fail(QStringLiteral("the entry \"%1\" is not a plain file").arg(name));
        }
        Entry entry;
        entry.index = i;
        entry.name = name;
        // -1 marks a size the archive does not give; extract() refuses such an entry, while open()
        // lets it pass.
        entry.declaredSize = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : -1;
        entry.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : -1;
        d->entries.append(entry);
    }
    return true;
}

QList<BackupArchive::Entry> BackupArchive::Reader::entries() const { return d->entries; }

bool BackupArchive::Reader::extract(const Entry& entry, const QString& destination, qint64 maxBytes, QString* why) {
    QFile out(destination);
    auto fail = [&](const QString& text) {
        if (why) *why = QStringLiteral("%1: %2").arg(entry.name, text);
        if (out.isOpen()) out.close();
        QFile::remove(destination);
        return false;
    };
    if (!d->archive) return fail(QStringLiteral("the archive is not open"));
    if (entry.declaredSize < 0 || entry.compressedSize < 0) return fail(QStringLiteral("its sizes are not declared"));
    // What the member may inflate to, counted as it inflates.
    qint64 limit = maxBytes;
    // The lower of the two bounds wins: with maxBytes at 268435456, an entry of 100 compressed
    // bytes may inflate to 100000. Dividing first keeps the product from overflowing; a compressed
    // size above the quotient would allow more than maxBytes anyway, so maxBytes stands.
    if (entry.compressedSize <= limit / kMaxRatio) limit = std::min(limit, entry.compressedSize * kMaxRatio);
    if (entry.declaredSize > limit) return fail(QStringLiteral("it declares %1 bytes, more than %2").arg(entry.declaredSize).arg(limit));
    // NewOnly makes the open fail when the destination already exists, so nothing is overwritten
    // or written through a link.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return fail(out.errorString());

    zip_file_t* file = zip_fopen_index(d->archive, zip_uint64_t(entry.index), 0);
    if (!file) return fail(QString::fromUtf8(zip_strerror(d->archive)));
    std::vector<char> buffer(64 * 1024);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            const QString text = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return fail(text);
        }
        if (n == 0) break;
        total += n;
        // Checked before the write, so no more than `limit` bytes reach the disk even when the
        // declared size is false.
        if (total > limit) {
            zip_fclose(file);
            return fail(QStringLiteral("it inflates to more than %1 bytes").arg(limit));
        }
        if (out.write(buffer.data(), n) != n) {
            const QString text = out.errorString();
            zip_fclose(file);
            return fail(text);
        }
    }
    const int closed = zip_fclose(file);
    // The handle is gone by now, so the reason comes from the returned code and not from
    // zip_file_strerror().
    if (closed != 0) return fail(zipErrorText(closed));
    if (total != entry.declaredSize) {
        return fail(QStringLiteral("it inflates to %1 bytes but declares %2").arg(total).arg(entry.declaredSize));
    }
    // QFile buffers its writes, so a full disk may show only here.
    if (!out.flush()) return fail(out.errorString());
    out.close();
    return true;
}
