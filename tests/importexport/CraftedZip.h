#pragma once
// Zip archives written byte by byte, so a test can make what no archiver
// would: names with paths, links, duplicate or encrypted entries, sizes that
// lie. Local headers, central directory and end record, as the zip
// format describes them (zip64 sizes where an entry asks for them).
#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

#include <sys/stat.h>

namespace crafted {

struct Entry {
    QByteArray name;
    QByteArray data;              // as stored in the archive (already deflated for method 8)
    quint16 method = 0;           // 0 stored, 8 deflated
    quint16 flags = 0;            // bit 0: encrypted
    quint32 crc = 0;
    quint64 declaredSize = 0;     // the uncompressed size the headers declare
    quint32 mode = S_IFREG | 0644;  // Unix mode in the external attributes
    bool zip64 = false;           // sizes in zip64 extra fields
};

inline quint32 crcOf(const QByteArray& data) {
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

// Raw deflate (no zlib header), as zip method 8 stores it.
inline QByteArray deflateRaw(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// `count` zero bytes, deflated without holding them all in memory.
inline QByteArray deflatedZeros(qint64 count, quint32* crc) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    uLong sum = crc32(0L, Z_NULL, 0);
    qint64 left = count;
    do {
        const qint64 take = std::min<qint64>(left, zeros.size());
        sum = crc32(sum, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(take));
        left -= take;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.constData(), chunk.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    if (crc) *crc = quint32(sum);
    return out;
}

inline Entry stored(const QByteArray& name, const QByteArray& data) {
    return {name, data, 0, 0, crcOf(data), quint64(data.size())};
}

inline Entry deflated(const QByteArray& name, const QByteArray& data) {
    return {name, deflateRaw(data), 8, 0, crcOf(data), quint64(data.size())};
}

namespace detail {
inline void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}
inline void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}
inline void put64(QByteArray& out, quint64 v) {
    put32(out, quint32(v & 0xffffffffu));
    put32(out, quint32(v >> 32));
}
}  // namespace detail

inline QByteArray archiveOf(const QList<Entry>& entries) {
    using namespace detail;
    QByteArray out;
    QByteArray central;
    for (const Entry& e : entries) {
        const quint32 offset = quint32(out.size());
        QByteArray extra;
        if (e.zip64) {
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, e.declaredSize);
            put64(extra, quint64(e.data.size()));
        }
        const quint32 size32 = e.zip64 ? 0xffffffffu : quint32(e.declaredSize);
        const quint32 comp32 = e.zip64 ? 0xffffffffu : quint32(e.data.size());
        const quint16 version = e.zip64 ? 45 : 20;
        put32(out, 0x04034b50);
        put16(out, version);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);       // time
        put16(out, 0x5a21);  // date
        put32(out, e.crc);
        put32(out, comp32);
        put32(out, size32);
        put16(out, quint16(e.name.size()));
        put16(out, quint16(extra.size()));
        out += e.name + extra + e.data;

        put32(central, 0x02014b50);
        put16(central, quint16((3 << 8) | version));  // made on Unix
        put16(central, version);
        put16(central, e.flags);
        put16(central, e.method);
        put16(central, 0);
        put16(central, 0x5a21);
        put32(central, e.crc);
        put32(central, comp32);
        put32(central, size32);
        put16(central, quint16(e.name.size()));
        put16(central, quint16(extra.size()));
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, e.mode << 16);
        put32(central, offset);
        central += e.name + extra;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

}  // namespace crafted
