// Box packing over a large batch, offscreen, with the sound's one-second
// hold and the window's run-loop slices at zero (a test clock; the slices
// overridden), so only the program's own work is measured:
//  - one scan: a code entered, matched, the unit stored (its BoxContent row
//    saved) and the pack group's tiles redrawn, into a batch of 1,000 units
//    in 10 pack groups with 600 lines already scanned (GUI-thread CPU under
//    5 ms);
//  - opening a batch whose pack groups hold 2,000 stored lines (under 300 ms);
//  - placing a box tile among the 5,000 boxes a pack group can have, for the
//    highest number and for a 12-digit code scanned into the box cell: one
//    pass over the tiles whatever the number (under 1 ms).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "boxpacking/OVScanBoxShip.h"
#include "boxpacking/records/ShipmentRowData.h"
#include "platform/Clock.h"
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kGroups = 10;
constexpr int kProductsPerGroup = 60;  // 40 planned twice, 20 once: 100 units a group

struct BatchShape {
    QString feed;
    QString batch;
    int storedLinesPerProduct;  // stored lines of the first 40 products of a group, one unit each
    int storedLinesOthers;      // of the other 20
};

QString fnskuOf(const QString& batch, int group, int product) {
    return QStringLiteral("X%1G%2P%3").arg(batch.right(1)).arg(group, 2, 10, QLatin1Char('0')).arg(product, 3, 10, QLatin1Char('0'));
}

void fillBatch(StoreContext* ctx, const BatchShape& shape, int unitsPerProductTwice, int unitsOnce) {
    if (ctx->count(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), shape.batch))) > 0) return;
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    auto* feed = ctx->insertNewObject<Feed>();
    feed->setBatchid(shape.feed);
    feed->setStaid(shape.batch);
    auto* batch = ctx->insertNewObject<Batch>();
    batch->setBatchid(shape.batch);
    batch->setIsready(true);
    for (int g = 0; g < kGroups; ++g) {
        const QString groupId = QStringLiteral("%1-pg%2").arg(shape.batch).arg(g);
        auto* group = ctx->insertNewObject<PackingGroups>();
        group->setBatchid(shape.batch);
        group->setPackinggroupid(groupId);
        group->setGroupname(QStringLiteral("Pack group %1").arg(g + 1));
        group->setOrd(g + 1);
        for (int p = 0; p < kProductsPerGroup; ++p) {
            const QString sku = QStringLiteral("%1-G%2-SKU%3").arg(shape.batch).arg(g).arg(p);
            const QString fnsku = fnskuOf(shape.batch, g, p);
            const qint64 planned = p < 40 ? unitsPerProductTwice : unitsOnce;
            auto* line = ctx->insertNewObject<BatchDetails>();
            line->setId(sku);
            line->setBatchid(shape.batch);
            line->setSku(sku);
            line->setName(QStringLiteral("Product %1 of pack group %2").arg(p).arg(g));
            line->setCondition(QStringLiteral("NewItem"));
            line->setActive(true);
            line->setFnsku(fnsku);
            line->setAsin(QStringLiteral("B0%1").arg(g * 1000 + p, 8, 10, QLatin1Char('0')));
            line->setWeight(Decimal(0.5));
            line->setUrl(QStringLiteral("http://127.0.0.1:1/%1.jpg").arg(sku));
            auto* item = ctx->insertNewObject<PackingGroupDetails>();
            item->setPackinggroupid(groupId);
            item->setMsku(sku);
            item->setFnsku(fnsku);
            item->setAsin(line->asin());
            item->setQuantity(planned);
            item->setWeight(Decimal(0.5));
            item->setUrl(line->url());
            const int storedLines = p < 40 ? shape.storedLinesPerProduct : shape.storedLinesOthers;
            for (int s = 0; s < storedLines; ++s) {
                auto* stored = ctx->insertNewObject<BoxContent>();
                stored->setShipmentid(groupId);
                stored->setBox(1 + s * 10 + p / 10);  // one line per product and box
                stored->setFnsku(fnsku);
                stored->setSku(sku);
                stored->setAsin(line->asin());
                stored->setName(line->name());
                stored->setQty(1);
            }
        }
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
}

std::unique_ptr<OVScanBoxShip> openedWindow(const QString& feed) {
    auto window = std::make_unique<OVScanBoxShip>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setRunLoopSliceOverride(0);
    window->InitMe(feed);
    window->resize(1400, 900);
    window->show();
    window->startNewBatch(true);
    return window;
}

// Scans are silent and hold nothing.
struct QuietPacking {
    TestClock clock;
    RecordingSoundPlayer sounds;
    QuietPacking() { Clock::install(&clock); }
    ~QuietPacking() { Clock::install(nullptr); }
};

void BM_OneScanIntoALargeBatch(benchmark::State& state) {
    QuietPacking quiet;
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    const BatchShape shape{QStringLiteral("FEED-SCAN"), QStringLiteral("BATCH-S"), 1, 1};
    fillBatch(ctx, shape, 2, 1);
    std::unique_ptr<OVScanBoxShip> window = openedWindow(shape.feed);
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtID"));
    // The 400 units still missing: the second unit of each product planned twice.
    QStringList codes;
    for (int g = 0; g < kGroups; ++g) {
        for (int p = 0; p < 40; ++p) codes << fnskuOf(shape.batch, g, p);
    }
    int next = 0;
    for (auto _ : state) {
        field->setText(codes.at(next++ % codes.size()));
        window->barCodeEntered();
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = double(window->scannedProducts().size());
}
BENCHMARK(BM_OneScanIntoALargeBatch)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_OpenBatchWith2000StoredLines(benchmark::State& state) {
    QuietPacking quiet;
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    // 10 pack groups x 60 products; the first 40 of each hold 5 stored lines.
    const BatchShape shape{QStringLiteral("FEED-OPEN"), QStringLiteral("BATCH-O"), 5, 0};
    fillBatch(ctx, shape, 5, 1);
    qint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ctx->reset();  // the rows are read from the file each time
        state.ResumeTiming();
        std::unique_ptr<OVScanBoxShip> window = openedWindow(shape.feed);
        QCoreApplication::processEvents();
        lines = window->scannedProducts().size();
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_OpenBatchWith2000StoredLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlaceATileAmongAFullPackGroup(benchmark::State& state) {
    ShipmentRowData row;
    for (qint64 n = 1; n < ShipmentRowData::kMaxBoxNumber; ++n) row.addBox(n);
    row.addBox(0);
    const qint64 number = state.range(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(row.addBox(number));
        row.deleteBox(number);
    }
    state.counters["tiles"] = double(row.Boxes.size());
}
BENCHMARK(BM_PlaceATileAmongAFullPackGroup)
    ->Arg(ShipmentRowData::kMaxBoxNumber)
    ->Arg(885909950805LL)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
