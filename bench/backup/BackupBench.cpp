// Backup and restore at size: a store of 100,000 scan-list rows with 1,000
// sent-list files backed up to an archive and put back (each should stay
// under 5 s), and archives made to do harm refused: one whose member declares
// 100 GB (under 1 s and 50 MB), and one whose member declares 1 kB but
// inflates towards 100 GB (refused once 256 MiB have come out). Memory is the
// process's peak resident size during the call, less what it held before
// (kilobytes).
#include "app/AppDelegate.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/BackupRestore.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kSentFiles = 1000;

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// The peak resident size starts again from the current one.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The program's delegate and store, kept to the end of the run.
AppDelegate& application() {
    static AppDelegate* app = new AppDelegate;
    return *app;
}

void fillData() {
    StoreContext* ctx = application().managedObjectContext();
    if (ctx->count(FetchRequest(QStringLiteral("ScanListObject"))) >= kRows) return;
    for (int i = 1; i <= kRows; ++i) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(quint32(i));
        row->setTitle(QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i));
        row->setMSKU(QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')));
        row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
        row->setYourid(QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')));
        row->setPriceTotal(QStringLiteral("%1.99").arg(i % 90 + 5));
        row->setPricePerUnit(QStringLiteral("%1.25").arg(i % 20 + 1));
        row->setConditionMessage(QStringLiteral("UsedGood"));
        row->setNote(QStringLiteral("Light wear to cover and edges; pages clean"));
        row->setQuantity(QStringLiteral("1"));
        row->setRank(QString::number(1000 + i * 37));
        row->setWeight(0.5f + float(i % 7));
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
    // The rows stay in the file, not in memory.
    ctx->reset();
    for (int i = 0; i < kSentFiles; ++i) {
        QFile file(Paths::dataFolder() + QStringLiteral("/sent-2026-01-%1 10:00:00 GMT_%2.txt").arg(i % 28 + 1).arg(i));
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write a sent-list file");
        for (int line = 0; line < 40; ++line) {
            file.write(QStringLiteral("%1\tORV-%2-UG\tThe Book of Things\t2.25\t1234\tB0%2\t1\t12.99\t1\n")
                           .arg(line)
                           .arg(i * 40 + line)
                           .toUtf8());
        }
    }
}

QString scratchFile(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}

void BM_BackUp100kRows1000SentLists(benchmark::State& state) {
    fillData();
    const QString archive = scratchFile("bench.orvanta");
    long peak = 0;
    for (auto _ : state) {
        const long before = statusKilobytes("VmRSS");
        resetPeak();
        if (!BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive), false)) state.SkipWithError("backup failed");
        peak = std::max(peak, statusKilobytes("VmHWM") - before);
    }
    state.counters["archive_kB"] = double(QFileInfo(archive).size() / 1024);
    state.counters["peak_growth_kB"] = double(peak);
}
BENCHMARK(BM_BackUp100kRows1000SentLists)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore100kRows1000SentLists(benchmark::State& state) {
    fillData();
    const QString archive = scratchFile("restore.orvanta");
    if (!BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive), false)) state.SkipWithError("backup failed");
    long peak = 0;
    for (auto _ : state) {
        const long before = statusKilobytes("VmRSS");
        resetPeak();
        if (!BackupRestore::doRestore(QUrl::fromLocalFile(archive))) state.SkipWithError("restore failed");
        peak = std::max(peak, statusKilobytes("VmHWM") - before);
        state.PauseTiming();
        application().persistentStoreCoordinator()->open();
        state.ResumeTiming();
    }
    state.counters["peak_growth_kB"] = double(peak);
}
BENCHMARK(BM_Restore100kRows1000SentLists)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- archives made to do harm ---------------------------------------------------

void put16(std::string& out, unsigned v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32(std::string& out, unsigned v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void put64(std::string& out, unsigned long long v) {
    put32(out, unsigned(v & 0xffffffffu));
    put32(out, unsigned(v >> 32));
}

// One deflated member `name`, declaring `declared` bytes (zip64 sizes), its data `compressed`.
std::string oneMemberArchive(const std::string& name, const std::string& compressed, unsigned long long declared,
                             unsigned crc) {
    std::string extra;
    put16(extra, 0x0001);
    put16(extra, 16);
    put64(extra, declared);
    put64(extra, compressed.size());
    std::string out;
    put32(out, 0x04034b50);
    put16(out, 45);
    put16(out, 0);
    put16(out, 8);
    put16(out, 0);
    put16(out, 0x5a21);
    put32(out, crc);
    put32(out, 0xffffffffu);
    put32(out, 0xffffffffu);
    put16(out, unsigned(name.size()));
    put16(out, unsigned(extra.size()));
    out += name + extra + compressed;
    std::string central;
    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 45);
    put16(central, 45);
    put16(central, 0);
    put16(central, 8);
    put16(central, 0);
    put16(central, 0x5a21);
    put32(central, crc);
    put32(central, 0xffffffffu);
    put32(central, 0xffffffffu);
    put16(central, unsigned(name.size()));
    put16(central, unsigned(extra.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0100644u << 16);
    put32(central, 0);
    central += name + extra;
    const unsigned offset = unsigned(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    put32(out, unsigned(central.size()));
    put32(out, offset);
    put16(out, 0);
    return out;
}

// Raw deflate of `zeros` zero bytes, and their check sum.
std::string deflatedZeros(long long zeros, unsigned* crc) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const std::string input(1 << 20, '\0');
    std::string out;
    char chunk[1 << 16];
    uLong sum = crc32(0L, Z_NULL, 0);
    long long left = zeros;
    do {
        const long long take = std::min<long long>(left, (long long)input.size());
        sum = crc32(sum, reinterpret_cast<const Bytef*>(input.data()), uInt(take));
        left -= take;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        z.avail_in = uInt(take);
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    *crc = unsigned(sum);
    return out;
}

void writeArchive(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the archive");
    file.write(bytes.data(), qint64(bytes.size()));
}

void refuse(benchmark::State& state, const QString& archive) {
    long peak = 0;
    for (auto _ : state) {
        const long before = statusKilobytes("VmRSS");
        resetPeak();
        if (BackupRestore::doRestore(QUrl::fromLocalFile(archive))) state.SkipWithError("the archive was taken");
        peak = std::max(peak, statusKilobytes("VmHWM") - before);
    }
    state.counters["peak_growth_kB"] = double(peak);
}

void BM_RefuseAMemberDeclaring100GB(benchmark::State& state) {
    application();
    const QString archive = scratchFile("declares-100GB.orvanta");
    unsigned crc = 0;
    writeArchive(archive, oneMemberArchive("OSXCoreDataObjC.storedata", deflatedZeros(1 << 20, &crc), 100ull << 30, crc));
    refuse(state, archive);
}
BENCHMARK(BM_RefuseAMemberDeclaring100GB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefuseAMemberDeclaring1kBThatInflatesFurther(benchmark::State& state) {
    application();
    const QString archive = scratchFile("inflates.orvanta");
    unsigned crc = 0;
    // 1 GiB of zeros in about a megabyte: refused once the 256 MiB of a member have come out.
    writeArchive(archive, oneMemberArchive("Note1.txt", deflatedZeros(1ll << 30, &crc), 1024, crc));
    refuse(state, archive);
}
BENCHMARK(BM_RefuseAMemberDeclaring1kBThatInflatesFurther)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
