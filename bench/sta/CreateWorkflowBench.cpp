// The Create Workflow window over a batch of 1,500 SKU lines: the window
// made, its lines read from the store, laid out and painted once (target
// under 300 ms), one keystroke in its search field, the table filtered
// and repainted (target under 20 ms), and one click of the select-all box
// with 30,000 lines of other batches stored, every line written (one save).
// Offscreen. The window is drawn without
// being shown: its first showing would look the lines up at the marketplace,
// which a benchmark never reaches.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "sta/OVStartNewBatch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLines = 1500;
const QString kBatch = QStringLiteral("BENCH-1500");

void fillBatch(StoreContext* ctx) {
    if (ctx->count(BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), kBatch))) >= kLines) {
        return;
    }
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    auto* batch = ctx->insertNewObject<Batch>();
    batch->setBatchid(kBatch);
    batch->setName(QStringLiteral("Large restock"));
    batch->setSkus(kLines);
    for (int i = 0; i < kLines; ++i) {
        auto* line = ctx->insertNewObject<BatchDetails>();
        line->setId(QStringLiteral("L-%1").arg(i));
        line->setBatchid(kBatch);
        line->setSku(QStringLiteral("ORV-%1-NEW").arg(i, 6, 10, QLatin1Char('0')));
        line->setName(QStringLiteral("The Book of Things, volume %1 (paperback, illustrated édition)").arg(i));
        line->setCondition(QStringLiteral("New"));
        line->setQty(1 + i % 5);
        line->setActive(true);
        line->setLabelowner(QStringLiteral("SELLER"));
        line->setPrepowner(QStringLiteral("NONE"));
        line->setAsin(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
        line->setFnsku(QStringLiteral("X0%1").arg(i, 8, 10, QLatin1Char('0')));
        if (i % 3 == 0) line->setExp(QStringLiteral("12/31/2027"));
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
}

// Lines of other batches, as a store of a few years holds them.
constexpr int kOtherLines = 30000;

void fillOtherBatches(StoreContext* ctx) {
    const FetchRequest others =
        BatchDetails::fetchRequest().where(Predicate::notEqual(QStringLiteral("batchid"), kBatch));
    if (ctx->count(others) >= kOtherLines) return;
    for (int i = 0; i < kOtherLines; ++i) {
        auto* line = ctx->insertNewObject<BatchDetails>();
        line->setId(QStringLiteral("OLD-%1").arg(i));
        line->setBatchid(QStringLiteral("OLD-%1").arg(i / 500));
        line->setSku(QStringLiteral("OLD-%1-USED").arg(i, 6, 10, QLatin1Char('0')));
        line->setName(QStringLiteral("An older title, number %1").arg(i));
        line->setQty(1);
        line->setActive(true);
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
}

std::unique_ptr<OVStartNewBatch> shownWindow() {
    auto window = std::make_unique<OVStartNewBatch>();
    window->set_staid(kBatch);
    window->loadData();
    window->showSummary();
    window->resize(1100, 700);
    window->layout()->activate();
    return window;
}

void BM_WindowShownWith1500Lines(benchmark::State& state) {
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    fillBatch(ctx);
    qint64 shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ctx->reset();  // the lines are read from the file each time
        state.ResumeTiming();
        std::unique_ptr<OVStartNewBatch> window = shownWindow();
        const QPixmap drawn = window->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        shown = window->numberOfRowsInTableView();
        // The table drew its rows (it is as high as the window lets it be).
        auto* table = window->findChild<QTableView*>(QStringLiteral("tbProducts"));
        if (table->rowAt(table->viewport()->height() - 1) <= 0) state.SkipWithError("the table drew no rows");
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (shown != kLines) state.SkipWithError("the window does not show every line");
    state.counters["lines"] = double(shown);
}

void BM_OneFilterKeystroke(benchmark::State& state) {
    AppDelegate delegate;
    fillBatch(delegate.managedObjectContext());
    std::unique_ptr<OVStartNewBatch> window = shownWindow();
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tbProducts"));
    QCoreApplication::processEvents();
    // Typing "vol" then "volu" and back: each keystroke filters 1,500 lines.
    const QStringList keystrokes{QStringLiteral("édition 1"), QStringLiteral("édition 12"), QStringLiteral("ORV-0012"),
                                 QStringLiteral("ORV-001")};
    int k = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        search->setText(keystrokes[k++ % keystrokes.size()]);
        const QPixmap drawn = table->viewport()->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        shown += window->numberOfRowsInTableView();
    }
    state.counters["shown_per_keystroke"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}

void BM_SelectAllOf1500Among30000(benchmark::State& state) {
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    fillBatch(ctx);
    fillOtherBatches(ctx);
    ctx->reset();
    std::unique_ptr<OVStartNewBatch> window = shownWindow();
    auto* all = window->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
    QCoreApplication::processEvents();
    // Each click excludes or includes every line, alternately.
    for (auto _ : state) {
        all->click();
        benchmark::DoNotOptimize(ctx->hasChanges());
    }
    if (ctx->hasChanges()) state.SkipWithError("the lines were not saved");
    state.counters["lines"] = double(window->numberOfRowsInTableView());
}

}  // namespace

BENCHMARK(BM_WindowShownWith1500Lines)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OneFilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllOf1500Among30000)->Unit(benchmark::kMillisecond)->Iterations(4);
