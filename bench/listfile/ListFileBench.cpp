// The main screen's Import command over the list-file reader: a list file of
// 20,000 product lines read into records (target: under 100 ms), and 10,000
// lines imported into a stored list of 10,000 rows with the one save of the
// command (target: under 2 s), with and without "addexistingsku" (which
// matches every line against the rows the screen shows).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "platform/Paths.h"
#include "scanlist/ListFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kStoredRows = 10000;

// One product line of the program's own layout.
QString productLine(int i) {
    return QStringList{QString::number(i),
                       QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')),
                       QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i),
                       QStringLiteral("%1.25").arg(i % 20 + 1),
                       QString::number(1000 + i * 37),
                       QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')),
                       QStringLiteral("2"),
                       QStringLiteral("%1.99").arg(i % 90 + 5),
                       QString::number(i % 3 + 1),
                       QStringLiteral("A_GEN_TAX"),
                       QStringLiteral("3"),
                       QStringLiteral("5.00"),
                       QStringLiteral("49.99"),
                       // Notes and suppliers alternate from line to line; the
                       // purchase date changes every 500 lines.
                       QStringLiteral("Light wear to cover and edges; pages clean (grade %1)").arg(i % 4),
                       QStringLiteral("Supplier %1").arg(i % 3),
                       QStringLiteral("03/%1/2026").arg(i / 500 + 1, 2, 10, QLatin1Char('0')),
                       QStringLiteral("ID-%1").arg(i),
                       QString(),
                       QStringLiteral("0.50"),
                       QStringLiteral("3.51"),
                       QStringLiteral("5.23"),
                       QStringLiteral("Bulk"),
                       QString(),
                       QStringLiteral("24.95"),
                       QStringLiteral("US"),
                       QStringLiteral("1.25"),
                       QString()}
        .join(QLatin1Char('\t'));
}

// A list file of `lines` product lines, made once per size.
QString listFile(int lines) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[lines];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QString text = ListFileWriter::listFileHeader();
        text.reserve(lines * 220);
        for (int i = 1; i <= lines; ++i) text += QLatin1Char('\n') + productLine(i);
        QFile file(dir->filePath(QStringLiteral("list.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) qFatal("could not write the list file");
    }
    return dir->filePath(QStringLiteral("list.txt"));
}

// A store file holding kStoredRows scan-list rows, made once and copied
// into the data folder before each import.
QString storeTemplate() {
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir) return dir->filePath(PersistentStore::kStoreFileName);
    dir = std::make_unique<QTemporaryDir>();
    {
        PersistentStore store(dir->path());
        StoreContext* ctx = store.mainContext();
        for (int i = 1; i <= kStoredRows; ++i) {
            auto* row = ctx->insertNewObject<ScanListObject>();
            row->setRowno(quint32(i));
            row->setTitle(QStringLiteral("A Stored Book, volume %1").arg(i));
            row->setMSKU(QStringLiteral("OLD-%1").arg(i, 8, 10, QLatin1Char('0')));
            row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
            row->setProductType(QStringLiteral("1"));
            row->setCondition(QStringLiteral("3"));
            row->setConditionMessage(QStringLiteral("UsedGood"));
            row->setQuantity(QStringLiteral("1"));
            row->setPriceTotal(QStringLiteral("12.99"));
        }
        StoreError error;
        if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
        store.checkpoint();
    }
    return dir->filePath(PersistentStore::kStoreFileName);
}

// Puts the template store in place of the data folder's store.
void restoreStore() {
    const QDir data(Paths::dataFolder());
    QDir().mkpath(data.path());
    const QString target = data.filePath(PersistentStore::kStoreFileName);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(target + suffix);
    if (!QFile::copy(storeTemplate(), target)) qFatal("could not put the store in place");
}

void BM_ReadListFile(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString path = listFile(lines);
    qsizetype records = 0;
    for (auto _ : state) {
        const auto read = ImportExportFunctions().importFile(path);
        records = read ? read->size() : 0;
        benchmark::DoNotOptimize(records);
    }
    if (records != lines) state.SkipWithError("not every line was read");
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ReadListFile)->Arg(20000)->Unit(benchmark::kMillisecond);

// range(0): the "addexistingsku" setting (1 matches each line against the
// shown rows; none match here, so every line is a new row either way).
void BM_ImportIntoStoredList(benchmark::State& state) {
    const bool addToExisting = state.range(0) != 0;
    const QString path = listFile(kStoredRows);
    Settings::shared().setValue(QStringLiteral("addexistingsku"), addToExisting ? QStringLiteral("1") : QStringLiteral("0"));
    qint64 stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restoreStore();
        auto delegate = std::make_unique<AppDelegate>();
        StoreContext* context = delegate->managedObjectContext();
        // The rows the screen shows, as it holds them.
        const QList<ScanListObject*> arranged =
            context->fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno")));
        if (arranged.size() != kStoredRows) state.SkipWithError("the store does not hold the list");
        state.ResumeTiming();

        if (!ImportExportFunctions().importFile_currentList(path, &arranged)) state.SkipWithError("import failed");

        state.PauseTiming();
        stored = context->count(FetchRequest(QStringLiteral("ScanListObject")));
        delegate.reset();
        state.ResumeTiming();
    }
    if (stored != 2 * kStoredRows) state.SkipWithError("the imported rows are not all stored");
    state.counters["stored_rows_after"] = double(stored);
}
BENCHMARK(BM_ImportIntoStoredList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
