// Start-up of the main screen to a drawn window over a store holding 10,000
// scan-list rows: the store opened, the settings seeded, the grid filled, the
// window laid out and painted once. Peak memory of the process is reported
// as a counter (kilobytes).
#include "app/AppDelegate.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Paths.h"
#include "scanlist/OVScanListController.h"

#include <QCoreApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

// The store lives in this function's scope and is closed before the first AppDelegate is made.
// Rows are added just when fewer than `rows` exist, so a later run over the same folder reuses
// them instead of doubling the grid.
void fillStore(int rows) {
    PersistentStore store(Paths::dataFolder());
    StoreContext* ctx = store.mainContext();
    if (ctx->count(FetchRequest(QStringLiteral("ScanListObject"))) >= rows) return;
    for (int i = 1; i <= rows; ++i) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(quint32(i));
        row->setTitle(QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i));
        row->setMSKU(QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')));
        row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
        row->setYourid(QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')));
        row->setProductType(QStringLiteral("1"));
        // Prices run from 5.99 to 94.99 and repeat every 90 rows: row 1 gets 6.99 and row 90 gets
        // 5.99.
        row->setPriceTotal(QStringLiteral("%1.99").arg(i % 90 + 5));
        row->setPricePerUnit(QStringLiteral("%1.25").arg(i % 20 + 1));
        row->setCondition(QStringLiteral("3"));
        row->setConditionMessage(QStringLiteral("UsedGood"));
        row->setNote(QStringLiteral("Light wear to cover and edges; pages clean"));
        row->setQuantity(QStringLiteral("1"));
        row->setRank(QString::number(1000 + i * 37));
        row->setProfit(QStringLiteral("%1.10").arg(i % 30));
        row->setFulFillBy(QStringLiteral("AMAZON_NA"));
        row->setWeight(0.5f + float(i % 7));
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
    store.checkpoint();
}

// ru_maxrss is the high-water mark of the whole process, in kilobytes on Linux. It never falls, so
// it also covers filling the store and every earlier iteration.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_StartUpToADrawnWindow(benchmark::State& state) {
    fillStore(kRows);
    int rowsShown = 0;
    for (auto _ : state) {
        OVScanListController::resetStartupForTests();
        auto delegate = std::make_unique<AppDelegate>();
        auto window = std::make_unique<OVScanListController>();
        // The delegate gets a plain pointer; the unique_ptr here keeps ownership, and the window
        // is destroyed before the delegate below.
        delegate->setWindow(window.get());
        delegate->applicationDidFinishLaunching();
        window->show();
        const QPixmap drawn = window->grab();  // lays out and paints the whole window once
        benchmark::DoNotOptimize(drawn.cacheKey());
        rowsShown = int(window->productsToList().size());
        // Teardown is not timed. The events it posts are handled before the clock resumes, so they
        // are not charged to the next start-up.
        state.PauseTiming();
        window.reset();
        delegate.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Only the last iteration's count is compared, and it must match exactly: a store with more
    // than 10,000 rows fails too.
    if (rowsShown != kRows) state.SkipWithError("the grid does not show every stored row");
    state.counters["rows"] = rowsShown;
    state.counters["peak_rss_kB"] = double(peakKilobytes());
}
BENCHMARK(BM_StartUpToADrawnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
