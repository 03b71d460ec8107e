// Merchant-fulfilled tickets over large stores:
// - the outbox batch (the 20 oldest records with a shelf) read in a working
//   copy while 100,000 records wait, as each ticket cycle reads it;
// - one ticket number issued for a row with its three commits (the shelf's
//   counters, the row's ticket list, the outbox record), in an empty store
//   and in a store of 100,000 scan-list rows with 100,000 outbox records.
#include "app/AppDelegate.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLargeStore = 100000;

// The program's folders for a store of this name (each store in a data home of its own).
void useStore(const QString& name) {
    Paths::Roots roots = Paths::roots();
    static const QString base = roots.dataHome;
    roots.dataHome = base + QStringLiteral("/") + name;
    QDir().mkpath(roots.dataHome);
    Paths::setRoots(roots);
}

// Fills the store of the current folders once: `rows` scan-list rows, as
// many outbox records (the oldest first, one in ten without a shelf), and
// the shelf A1.
void fillStore(int rows) {
    PersistentStore store(Paths::dataFolder());
    StoreContext* ctx = store.mainContext();
    if (ctx->count(ShelfLocation::fetchRequest()) > 0) return;
    auto* shelf = ctx->insertNewObject<ShelfLocation>();
    shelf->setId(QStringLiteral("SHELF-A1"));
    shelf->setCode(QStringLiteral("A1"));
    shelf->setStartat(1);
    shelf->setMaxcounter(1000000000);
    const QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 1; i <= rows; ++i) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(quint32(i));
        row->setTitle(QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i));
        row->setMSKU(QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')));
        row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
        row->setConditionMessage(QStringLiteral("UsedGood"));
        row->setQuantity(QStringLiteral("1"));
        row->setTicket_number(QStringLiteral("Z%1").arg(i));
        auto* ticket = ctx->insertNewObject<Tickets>();
        ticket->setId(QStringLiteral("ID-%1").arg(i));
        ticket->setTicket_number(QStringLiteral("Z%1").arg(i));
        ticket->setSku(row->mSKU());
        ticket->setAsin(row->productID());
        ticket->setProductname(row->title());
        ticket->setCondition(QStringLiteral("UsedGood"));
        ticket->setLocationid(i % 10 == 0 ? QString() : QStringLiteral("A1"));
        ticket->setGenerated_date(start.addSecs(i));
        ticket->setIssynced(false);
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
    store.checkpoint();
}

void BM_OutboxBatchWith100000Waiting(benchmark::State& state) {
    useStore(QStringLiteral("large"));
    fillStore(kLargeStore);
    auto app = std::make_unique<AppDelegate>();
    StoreContext* main = app->managedObjectContext();
    int batch = 0;
    for (auto _ : state) {
        std::unique_ptr<StoreContext> child = main->newChildContext();
        batch = int(ShelfLocationUtils::getTickets(child.get()).size());
        benchmark::DoNotOptimize(batch);
        child->reset();
    }
    if (batch != ShelfLocationUtils::kBatchSize) state.SkipWithError("the batch is not 20 records");
    state.counters["waiting"] = double(main->count(Tickets::fetchRequest()));
}
BENCHMARK(BM_OutboxBatchWith100000Waiting)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One new number for a row: shelf, row and outbox record committed in turn.
void issueNumbers(benchmark::State& state, const QString& storeName, int rows) {
    useStore(storeName);
    fillStore(rows);
    auto app = std::make_unique<AppDelegate>();
    StoreContext* main = app->managedObjectContext();
    ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"));
    auto* row = main->insertNewObject<ScanListObject>();
    row->setMSKU(QStringLiteral("BENCH-ROW"));
    row->setTitle(QStringLiteral("Bench row"));
    main->save();
    for (auto _ : state) {
        const QList<TicketRef> made = PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
            row, 1, false, shelf, std::nullopt);
        benchmark::DoNotOptimize(made.size());
    }
    state.counters["rows"] = double(main->count(ScanListObject::fetchRequest()));
}

void BM_IssueOneNumberEmptyStore(benchmark::State& state) { issueNumbers(state, QStringLiteral("empty"), 0); }
void BM_IssueOneNumberIn100000Rows(benchmark::State& state) { issueNumbers(state, QStringLiteral("large"), kLargeStore); }
BENCHMARK(BM_IssueOneNumberEmptyStore)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_IssueOneNumberIn100000Rows)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
