// The store's speed: saving one changed scan-list row as the list grows,
// and opening the store to fetch the whole list in row order.
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// A store folder holding `rows` scan-list rows, made once per size.
QString storeWithRows(int rows) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[rows];
    if (dir) return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    PersistentStore store(dir->path());
    StoreContext* ctx = store.mainContext();
    for (int i = 1; i <= rows; ++i) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(quint32(i));
        row->setTitle(QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i));
        row->setMSKU(QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')));
        row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
        row->setProductType(QStringLiteral("1"));
        row->setPriceTotal(QStringLiteral("%1.99").arg(i % 90 + 5));
        row->setPricePerUnit(QStringLiteral("%1.25").arg(i % 20 + 1));
        row->setCondition(QStringLiteral("3"));
        row->setConditionMessage(QStringLiteral("UsedGood"));
        row->setQuantity(QStringLiteral("1"));
        row->setFulFillBy(QStringLiteral("AMAZON_NA"));
        row->setWeight(0.5f + float(i % 7));
        row->setIsreplist(false);
        row->setIsdiscard(false);
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
    store.checkpoint();
    return dir->path();
}

// The main context holds the whole list (as the scan-list grid does); one
// row changes and the main context is saved.
void BM_SaveOneChangedRow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString folder = storeWithRows(rows);
    PersistentStore store(folder);
    StoreContext* ctx = store.mainContext();
    const auto all = ctx->fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno")));
    if (all.size() != rows) state.SkipWithError("the store does not hold the rows");
    ScanListObject* row = all[rows / 2];
    int n = 0;
    for (auto _ : state) {
        row->setQuantity(QString::number(++n));
        if (!ctx->save()) state.SkipWithError("save failed");
    }
    state.counters["stored_rows"] = rows;
}
BENCHMARK(BM_SaveOneChangedRow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A fresh store object: open the file, fetch every row sorted by rowno.
void BM_OpenAndFetchAllByRowno(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString folder = storeWithRows(rows);
    const FetchRequest request = ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno"));
    for (auto _ : state) {
        auto store = std::make_unique<PersistentStore>(folder);
        const QList<StoreObject*> fetched = store->mainContext()->fetch(request);
        if (fetched.size() != rows) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(fetched.data());
        state.PauseTiming();
        store.reset();  // closing is not part of the measure
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenAndFetchAllByRowno)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The fetch alone, on an open store whose context already holds the rows.
void BM_FetchAllByRownoAgain(benchmark::State& state) {
    const int rows = int(state.range(0));
    PersistentStore store(storeWithRows(rows));
    StoreContext* ctx = store.mainContext();
    const FetchRequest request = ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno"));
    ctx->fetch(request);
    for (auto _ : state) {
        const QList<StoreObject*> fetched = ctx->fetch(request);
        if (fetched.size() != rows) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(fetched.data());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FetchAllByRownoAgain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
