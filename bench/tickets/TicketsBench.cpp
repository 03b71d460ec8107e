// Merchant-fulfilled tickets over large stores:
// - the outbox batch (the 20 oldest records with a shelf) read in a working
//   copy while 100,000 records wait, as each ticket cycle reads it;
// - one ticket number issued for a row with its three commits (the shelf's
//   counters, the row's ticket list, the outbox record), in an empty store
//   and in a store of 100,000 scan-list rows with 100,000 outbox records;
// - the same number issued while the ticket loop's upload hangs on a ticket
//   server that does not answer (the sandbox's, stalled): the numbering takes
//   the outbox only for its own steps, so it returns in the time of the
//   empty store's case, not when the upload ends ("during_upload" is the
//   share of numbers issued while the upload was still on its way).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketUploader.h"
#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "sandbox/Sandbox.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <atomic>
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

// The row numbers are issued for, added to the main context's store.
ScanListObject* benchRow(StoreContext* main) {
    auto* row = main->insertNewObject<ScanListObject>();
    row->setMSKU(QStringLiteral("BENCH-ROW"));
    row->setTitle(QStringLiteral("Bench row"));
    main->save();
    return row;
}

// One new number for the row on shelf A1: shelf, row and outbox record
// committed in turn.
void issueOneNumber(ScanListObject* row, ShelfLocation* shelf) {
    const QList<TicketRef> made = PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
        row, 1, false, shelf, std::nullopt);
    benchmark::DoNotOptimize(made.size());
}

void issueNumbers(benchmark::State& state, const QString& storeName, int rows) {
    useStore(storeName);
    fillStore(rows);
    auto app = std::make_unique<AppDelegate>();
    StoreContext* main = app->managedObjectContext();
    ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"));
    ScanListObject* row = benchRow(main);
    for (auto _ : state) issueOneNumber(row, shelf);
    state.counters["rows"] = double(main->count(ScanListObject::fetchRequest()));
}

void BM_IssueOneNumberEmptyStore(benchmark::State& state) { issueNumbers(state, QStringLiteral("empty"), 0); }
void BM_IssueOneNumberIn100000Rows(benchmark::State& state) { issueNumbers(state, QStringLiteral("large"), kLargeStore); }
BENCHMARK(BM_IssueOneNumberEmptyStore)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_IssueOneNumberIn100000Rows)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// How long the stalled ticket server holds each upload.
constexpr int kHangMs = 2000;

void BM_IssueOneNumberWhileAnUploadHangs(benchmark::State& state) {
    useStore(QStringLiteral("hanging"));
    fillStore(0);
    Sandbox sandbox;
    if (!sandbox.start()) qFatal("the sandbox could not start");
    InMemoryCredentialVault vault;
    CredentialVault::install(&vault);
    Settings& settings = Settings::shared();
    settings.setValue(QLatin1String(SettingKeys::MakerServerBaseURL), sandbox.makerBaseUrl());
    settings.setValue(QLatin1String(SettingKeys::MakerServerAPIKey), sandbox.makerApiKey());
    settings.setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    settings.setValue(QStringLiteral("sellerID"), sandbox.sellerId());
    Log::startCapture();
    {
        auto app = std::make_unique<AppDelegate>();
        StoreContext* main = app->managedObjectContext();
        ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"));
        ScanListObject* row = benchRow(main);
        int issuedDuringUpload = 0;
        int issued = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // An upload on its way to a server that does not answer for a while.
            PrintTicketUtils::saveTicket_LocationId_product(QStringLiteral("A1-WAITING-%1").arg(issued), QStringLiteral("A1"),
                                                            row);
            sandbox.delayNext(1, kHangMs, QStringLiteral("/OrvantaClientAPI/MFTicket/SaveTickets"));
            Log::clearCapture();
            std::atomic<bool> exiting{false};
            auto uploader = std::make_unique<TicketUploader>(main, [&exiting] { return exiting.load(); });
            uploader->sendTickets();
            Dispatch::waitUntil([] { return Log::capturedContains(QStringLiteral("Send : ")); });
            state.ResumeTiming();
            issueOneNumber(row, shelf);
            state.PauseTiming();
            ++issued;
            if (uploader->completedCycles() == 0) ++issuedDuringUpload;
            Dispatch::waitUntil([&] { return uploader->completedCycles() > 0; });
            exiting = true;
            uploader.reset();
            state.ResumeTiming();
        }
        state.counters["during_upload"] = issued > 0 ? double(issuedDuringUpload) / issued : 0.0;
        state.counters["hang_ms"] = kHangMs;
    }
    CredentialVault::install(nullptr);
    sandbox.stop();
}
BENCHMARK(BM_IssueOneNumberWhileAnUploadHangs)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
