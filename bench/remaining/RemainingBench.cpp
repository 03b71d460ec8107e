// The remaining-items window over a large batch, offscreen, with the sound's
// hold and the window's run-loop slices at zero (a test clock; the slices
// overridden), so only the program's own work is measured:
//  - placing 1,000 remaining units into the last boxes: the lines worked out,
//    their BoxContent rows saved at once and the pack groups redrawn
//    (under 3 s);
//  - the 30-up sheet of 1,000 remaining units: 34 pages written to a PDF
//    (under 2 s).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "boxpacking/OVScanBoxShip.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "printing/Print30UpUtils.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Ten groups of 60 make 600 product lines and 600 pack group rows a batch, and each benchmark pass
// adds another such batch to the same store.
constexpr int kGroups = 10;
constexpr int kProductsPerGroup = 60;  // 40 planned twice, 20 once: 100 units a group, 1,000 in all

// A ready batch linked to `feed`, nothing packed yet.
void fillBatch(StoreContext* ctx, const QString& feedId, const QString& batchId) {
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    auto* feed = ctx->insertNewObject<Feed>();
    feed->setBatchid(feedId);
    // The feed carries the batch's id here, and the window is later opened with the feed's id
    // alone, so both records must name the same batch.
    feed->setStaid(batchId);
    auto* batch = ctx->insertNewObject<Batch>();
    batch->setBatchid(batchId);
    batch->setIsready(true);
    for (int g = 0; g < kGroups; ++g) {
        // The batch id starts each group id, so the groups of one pass stay apart from those of
        // earlier passes still in the store.
        const QString groupId = QStringLiteral("%1-pg%2").arg(batchId).arg(g);
        auto* group = ctx->insertNewObject<PackingGroups>();
        group->setBatchid(batchId);
        group->setPackinggroupid(groupId);
        group->setGroupname(QStringLiteral("Pack group %1").arg(g + 1));
        group->setOrd(g + 1);
        for (int p = 0; p < kProductsPerGroup; ++p) {
            const QString sku = QStringLiteral("%1-G%2-SKU%3").arg(batchId).arg(g).arg(p);
            // The last two characters of the batch id are the pass number: BATCH-R01, group 3,
            // product 7 gives X01G03P007.
            const QString fnsku = QStringLiteral("X%1G%2P%3").arg(batchId.right(2)).arg(g, 2, 10, QLatin1Char('0')).arg(p, 3, 10, QLatin1Char('0'));
            auto* line = ctx->insertNewObject<BatchDetails>();
            line->setId(sku);
            line->setBatchid(batchId);
            line->setSku(sku);
            line->setName(QStringLiteral("Product %1 of pack group %2").arg(p).arg(g));
            line->setCondition(QStringLiteral("NewItem"));
            line->setActive(true);
            line->setFnsku(fnsku);
            // A step of 1,000 a group is wider than its 60 products, so numbers never meet within
            // a batch: group 3, product 7 gives B000003007.
            line->setAsin(QStringLiteral("B0%1").arg(g * 1000 + p, 8, 10, QLatin1Char('0')));
            line->setWeight(Decimal(0.5));
            line->setUrl(QStringLiteral("http://127.0.0.1:1/%1.jpg").arg(sku));  // details known: no lookup
            auto* item = ctx->insertNewObject<PackingGroupDetails>();
            item->setPackinggroupid(groupId);
            item->setMsku(sku);
            item->setFnsku(fnsku);
            item->setAsin(line->asin());
            item->setQuantity(p < 40 ? 2 : 1);
            item->setWeight(Decimal(0.5));
            item->setUrl(line->url());
        }
    }
    StoreError error;
    // One save writes the whole batch; a failure stops the program, so no time is taken over a
    // partly filled store.
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
}

std::unique_ptr<OVScanBoxShip> openedWindow(const QString& feed) {
    auto window = std::make_unique<OVScanBoxShip>();
    // The unique_ptr owns the window; if closing also deleted it, it would be destroyed twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before InitMe, so the opening steps run with the zero slice too.
    window->setRunLoopSliceOverride(0);
    window->InitMe(feed);
    window->resize(1400, 900);
    window->show();
    window->startNewBatch(true);
    return window;
}

// Messages of the scan (the 50-line warning of a full box) are answered at
// once with their first button.
class AnsweringAlerts : public AlertPresenter {
public:
    // Returns without showing anything, so no dialog waits for a user in the middle of a measured
    // pass.
    long long present(const AlertRequest&) override { return kAlertFirstButton; }
};

// Declare it before the delegate and the windows: locals die in reverse order, so the clock and
// the alerts stay installed until those are gone.
struct QuietPacking {
    TestClock clock;
    RecordingSoundPlayer sounds;
    RecordingBrowser browser;
    AnsweringAlerts alerts;
    QuietPacking() {
        Clock::install(&clock);
        Alerts::install(&alerts);
    }
    // The globals are cleared before the members they point to are destroyed.
    ~QuietPacking() {
        Alerts::install(nullptr);
        Clock::install(nullptr);
    }
};

void BM_PlaceThousandRemainingUnitsLast(benchmark::State& state) {
    QuietPacking quiet;
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    int run = 0;
    qint64 placed = 0;
    for (auto _ : state) {
        // Filling the store and opening the window stay out of the measured time.
        state.PauseTiming();
        const QString feed = QStringLiteral("FEED-R%1").arg(run);
        const QString batch = QStringLiteral("BATCH-R%1").arg(run, 2, 10, QLatin1Char('0'));
        ++run;
        fillBatch(ctx, feed, batch);
        std::unique_ptr<OVScanBoxShip> window = openedWindow(feed);
        QCoreApplication::processEvents();
        const QList<ShipmentItemPtr> rows = window->getPendingItems(QString());
        state.ResumeTiming();
        window->MenuClicked_rows(0, rows);
        // Events posted by the placement are handled while the timer runs, so that work counts.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Starts again at zero each pass, so the counter reports the last pass alone and not the
        // sum of three.
        placed = 0;
        for (const ShipmentItemPtr& line : window->scannedProducts()) placed += line->Scanned;
        window.reset();
        QCoreApplication::processEvents();
        // The next pass begins with PauseTiming, which needs a running timer.
        state.ResumeTiming();
    }
    state.counters["units"] = double(placed);
}
// The fixed count also bounds the store's growth, to 1,800 product lines after three passes.
BENCHMARK(BM_PlaceThousandRemainingUnitsLast)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_ThirtyUpSheetOfThousandLabels(benchmark::State& state) {
    QuietPacking quiet;
    QList<ShipmentItemPtr> rows;
    auto header = std::make_shared<ShipmentItem>();
    // The list opens with a group row, and the product rows after it carry the same ShipmentId.
    header->isgrouprow = true;
    header->ShipmentId = QStringLiteral("pg-1");
    rows << header;
    for (int p = 0; p < 100; ++p) {
        auto row = std::make_shared<ShipmentItem>();
        row->ShipmentId = QStringLiteral("pg-1");
        row->SKU = QStringLiteral("SKU-%1").arg(p);
        row->FNSKU = QStringLiteral("X00REM%1").arg(p, 4, 10, QLatin1Char('0'));
        row->Name = QStringLiteral("Remaining product %1 with a long enough title").arg(p);
        row->Condition = QStringLiteral("New");
        // 100 products of 10 units make 1,000 labels; at 30 a page that is 33 full pages and a
        // last one of 10.
        row->Quantity = 10;
        rows << row;
    }
    OVScanBoxShip_Remaining remaining;
    remaining.InitMe(rows);
    // The records are made once, ahead of the loop, so the passes time the sheet and not the
    // gathering of its data.
    const LabelList records = remaining.getPendingData();
    for (auto _ : state) {
        Print30UpUtils sheet;
        sheet.setSKUS(records);
        sheet.print();
        benchmark::DoNotOptimize(sheet.lastWritten());
    }
    state.counters["labels"] = double(records.count());
}
BENCHMARK(BM_ThirtyUpSheetOfThousandLabels)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
