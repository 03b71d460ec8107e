// One scan from the Return key in the barcode field to the saved row,
// against the in-process sandbox. First with no added latency, the scan's
// waits (progress slices, refocus delay) set to zero through their seam and
// the sound holds taken by a test clock. Reported per scan: the wall time and
// the GUI thread's CPU time (the transfers run on workers; the GUI thread
// only waits for them) and the part of it spent in the kernel, with 0 and
// with 10,000 rows in the list; and the same for the busy state alone, the
// screen greyed and freed again. A third benchmark scans one code 10 and
// then 1,000 times with merging on (one row) and reports the peak memory
// after each, and the heap in use (a peak is the whole process's, so run
// that benchmark alone to compare).
//
// Then in real time: an ISBN and a UPC scanned with 250 ms of latency on
// every answer (the calls made one after the other, the progress texts'
// prescribed half seconds, and the program's own time on top of them; the
// sound holds take no time), a UPC scanned against the marketplace's
// published rate limits, and twenty books scanned one after the other under
// them (their floor is the offers' bucket: 38 s).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "feeds/ReplishmentSKU.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "sandbox/Sandbox.h"
#include "support/SandboxAccount.h"
#include "scanlist/OVScanListController.h"
#include "scanlist/ScanRoad.h"
#include "spapi/SPAPIUtils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr const char* kCode = "0306406152";  // a fixture book with every kind of offer

// Alerts would stop the run: a scan that shows one is a failed scan.
class CountingAlerts : public AlertPresenter {
public:
    long long present(const AlertRequest&) override {
        ++shown;
        return kAlertFirstButton;
    }
    int shown = 0;
};

// The beep and the reject sound are each followed by a second's hold of the
// GUI thread (Dispatch::sleepFor: the GUI thread waits while a worker sleeps
// on the clock). Playing one marks its hold due, for the clock to skip.
constexpr std::chrono::milliseconds kSoundHold{1000};
std::atomic<int> g_soundHoldsDue{0};

bool takeSoundHold() {
    int due = g_soundHoldsDue.load();
    while (due > 0) {
        if (g_soundHoldsDue.compare_exchange_weak(due, due - 1)) return true;
    }
    return false;
}

class QuietSound : public SoundPlayer {
public:
    void play(const QString& name) override {
        if (name == QLatin1String("beep") || name == QLatin1String("reject")) ++g_soundHoldsDue;
    }
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The GUI thread's time spent in the kernel on its behalf (disk flushes,
// wakes of the threads that carry the calls, the window system).
double threadSystemMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bytes the allocator has handed out and not yet had back, in every
// arena: tells what is kept from what the allocator holds on to.
long heapInUseKilobytes() { return long(mallinfo2().uordblks / 1024); }

// The wall clock, except that a hold of the GUI thread (the beep's and the
// reject sound's second, which the scan's steps prescribe) takes no time,
// whichever thread sleeps it out: the figures are those of the calls and of
// the program's own work. Other waits of workers (a transfer, the wait for a
// marketplace's rate) are real.
class HoldFreeClock : public SystemClock {
public:
    bool sleepFor(Duration duration) override {
        if (Dispatch::isMainThread()) return true;
        if (duration == kSoundHold && takeSoundHold()) return true;
        return SystemClock::sleepFor(duration);
    }
};

// How a world runs: on a test clock with the scan's own pauses at zero (the
// program's work alone), or in real time with every pause the scan's steps
// prescribe, the sandbox answering after `latencyMs` and, when asked,
// enforcing the marketplace's published rate limits.
struct WorldOptions {
    bool realTime = false;
    int latencyMs = 0;
    bool rateLimits = false;
    // The price panel without a used-offer column: one offers call a scan
    // (new offers), not two. The item-offers rate (one request every 2 s)
    // would otherwise hold the second call of each scan for 2 s.
    bool newOffersOnly = false;
};

// The sandbox, the settings pointed at it, an account, the store and the screen.
struct ScanWorld {
    Sandbox sandbox;
    InMemoryCredentialVault vault;
    TestClock clock{QDateTime::currentDateTimeUtc()};
    HoldFreeClock wallClock;
    CountingAlerts alerts;
    QuietSound sound;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<OVScanListController> screen;

    explicit ScanWorld(int storedRows, WorldOptions options = {}) {
        if (!sandbox.start()) qFatal("the sandbox could not start");
        g_soundHoldsDue = 0;
        if (options.realTime) {
            Clock::install(&wallClock);
            ScanRoadWaits::reset();
        } else {
            Clock::install(&clock);
            ScanRoadWaits::set(0, 0);
        }
        sandbox.setReplyLatency(options.latencyMs);
        sandbox.setRateLimitsEnforced(options.rateLimits);
        Alerts::install(&alerts);
        Sound::install(&sound);
        CredentialVault::install(&vault);
        ReplishmentSKU::setRelistPauseMs(0);
        pointSettingsAtSandbox(sandbox);
        Settings& s = Settings::shared();
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"ListingMethod", "Bulk Listing"}, {"UseFBAMode", "0"},
                 {"ShowRestriction", "1"}, {"MiltiListingOption", "1"}, {"MatchPriceBulk", "NEW - Lowest FBA"},
                 {"$", "plus $"}, {"totalPrice", "0"}, {"quantity", "1"}, {"pricePerUnit", "2.00"},
                 {"conditionIndex", "0"}, {"addexistingsku", "0"}, {"hasTicketNumber", "0"},
                 {"TKIsPrintTicketLabel", "0"}, {"MF_UseMFTicket", "0"}, {"NumericEUWarning", "1"},
                 {"SKUPattern", "[PREFIX]-[SEQUENCE:6]"}, {"ExtendedData1", "NEW - Lowest FBA"},
                 {"ExtendedData2", "USED - Buy Box"}, {"ExtendedData3", "Sales Rank"}}) {
            s.setValue(QLatin1String(key), QLatin1String(value));
        }
        if (options.newOffersOnly) s.setValue(QStringLiteral("ExtendedData2"), QStringLiteral("NEW - Buy Box"));
        SPAPIUtils::installApplicationHooks();

        delegate = std::make_unique<AppDelegate>();
        connectSandboxAccount(sandbox);

        StoreContext* ctx = delegate->managedObjectContext();
        auto* condition = ctx->insertNewObject<Condition>();
        condition->setMessage(QStringLiteral("New"));
        condition->setIndex(0);
        condition->setCreationDate(Clock::instance().now());
        for (int i = 1; i <= storedRows; ++i) {
            auto* row = ctx->insertNewObject<ScanListObject>();
            row->setRowno(quint32(i));
            row->setTitle(QStringLiteral("The Book of Things, volume %1 (paperback)").arg(i));
            row->setMSKU(QStringLiteral("ORV-%1-UG").arg(i, 8, 10, QLatin1Char('0')));
            row->setProductID(QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0')));
            row->setProductType(QStringLiteral("1"));
            row->setPriceTotal(QStringLiteral("%1.99").arg(i % 90 + 5));
            row->setConditionMessage(QStringLiteral("UsedGood"));
            row->setQuantity(QStringLiteral("1"));
        }
        StoreError error;
        if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));

        OVScanListController::resetStartupForTests();
        screen = std::make_unique<OVScanListController>();
        screen->resize(1400, 900);
        screen->show();
        (void)QTest::qWaitForWindowExposed(screen.get());
        QCoreApplication::processEvents();
    }
    ~ScanWorld() {
        screen.reset();
        Dispatch::waitForBackground(5000);
        delegate.reset();
        CredentialVault::install(nullptr);
        Sound::install(nullptr);
        Alerts::install(nullptr);
        Clock::install(nullptr);
        Utilities::setMWSReadyTest(nullptr);
        ScanRoadWaits::reset();
        ReplishmentSKU::setRelistPauseMs(ReplishmentSKU::kRelistPauseMs);
        sandbox.stop();
        // Each world starts from an empty store.
        QDir(Paths::dataFolder()).removeRecursively();
    }

    // Read from the grid's model, so that watching for the row costs the
    // measured GUI thread next to nothing at 10,000 rows.
    qsizetype rowCount() const { return screen->scanListArrayController->rowCount(); }
    int quantityOfFirstRow() const {
        StoreObject* first = screen->scanListArrayController->objectAt(0);
        const ScanListObject* row = first ? first->as<ScanListObject>() : nullptr;
        return row ? row->quantity().toInt() : 0;
    }

    // One scan: the code typed, Return pressed, the queued row saved and
    // shown. Answers false when the scan ended without its row.
    bool scanOnce(qsizetype rowsBefore, bool merging, const char* code = kCode) {
        QLineEdit* field = screen->findChild<QLineEdit*>("barCodeTextField");
        field->setText(QString::fromLatin1(code));
        const int quantityBefore = quantityOfFirstRow();
        QTest::keyClick(field, Qt::Key_Return);
        bool saved = false;
        QElapsedTimer patience;
        patience.start();
        while (!saved && patience.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            saved = merging ? quantityOfFirstRow() > quantityBefore : rowCount() > rowsBefore;
        }
        if (!saved) return false;
        // Until the seller sees it: the screen free again and repainted, so
        // that a scan never hands its last repaint to the next one.
        for (int i = 0; i < 1000 && screen->findChild<QFrame*>("boxInprogress")->isVisible(); ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return true;
    }
};

void BM_ScanToSavedRow(benchmark::State& state) {
    ScanWorld world(int(state.range(0)));
    double cpuMs = 0;
    double systemMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const qsizetype before = world.rowCount();
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuMs();
        const double system0 = threadSystemMs();
        const bool ok = world.scanOnce(before, false);
        cpuMs += threadCpuMs() - cpu0;
        systemMs += threadSystemMs() - system0;
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        if (!ok || world.alerts.shown > 0) {
            state.SkipWithError("the scan ended without its row");
            break;
        }
    }
    state.counters["gui_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["gui_sys_ms"] = benchmark::Counter(systemMs, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    state.counters["rows_at_end"] = double(world.rowCount());
}
BENCHMARK(BM_ScanToSavedRow)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50);

// What a scan's busy state alone costs the GUI thread: the screen greyed
// with its busy panel and repainted, then free again and repainted, with no
// call and no row. Every scan pays this; it is the floor under the scan's
// own figure.
void BM_BusyStateAndBackRepainted(benchmark::State& state) {
    ScanWorld world(int(state.range(0)));
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpu0 = threadCpuMs();
        world.screen->IAmBusyDeletate(QStringLiteral("Searching ..."));
        QCoreApplication::processEvents();
        world.screen->IAmFreeDelegate();
        QCoreApplication::processEvents();
        cpuMs += threadCpuMs() - cpu0;
    }
    state.counters["gui_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BusyStateAndBackRepainted)->Arg(50)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OneCodeScannedManyTimesMergesIntoOneRow(benchmark::State& state) {
    for (auto _ : state) {
        Settings::shared().setValue(QStringLiteral("addexistingsku"), QStringLiteral("1"));
        ScanWorld world(0);
        Settings::shared().setValue(QStringLiteral("addexistingsku"), QStringLiteral("1"));
        long after10 = 0;
        long heapAfter10 = 0;
        for (int i = 1; i <= 1000; ++i) {
            if (!world.scanOnce(world.rowCount(), i > 1) || world.alerts.shown > 0) {
                state.SkipWithError("a scan ended without its row");
                return;
            }
            // The sandbox keeps a record of every request it served (for
            // tests to look at); that record is the harness's, not the
            // program's, and would otherwise grow with every scan.
            world.sandbox.clearRequests();
            if (i == 10) {
                after10 = peakKilobytes();
                heapAfter10 = heapInUseKilobytes();
            }
        }
        const long after1000 = peakKilobytes();
        state.counters["heap_kB_after_10"] = double(heapAfter10);
        state.counters["heap_kB_after_1000"] = double(heapInUseKilobytes());
        state.counters["rows"] = double(world.rowCount());
        state.counters["quantity"] = world.quantityOfFirstRow();
        state.counters["peak_kB_after_10"] = double(after10);
        state.counters["peak_kB_after_1000"] = double(after1000);
        state.counters["growth_pct"] = 100.0 * double(after1000 - after10) / double(after10);
    }
}
BENCHMARK(BM_OneCodeScannedManyTimesMergesIntoOneRow)->Unit(benchmark::kSecond)->Iterations(1);

// ---------------------------------------------------------------- calls over a network

// The marketplace requests a scan made (the catalog, restriction, offers and
// fees calls, one after the other), as the sandbox saw them.
int marketplaceCalls(const Sandbox& sandbox) {
    int n = 0;
    for (const SandboxRequest& r : sandbox.requests()) {
        if (r.path.startsWith(QStringLiteral("/images/")) || r.path.startsWith(QStringLiteral("/OrvantaClientAPI/"))) {
            continue;
        }
        ++n;
    }
    return n;
}

int throttledCalls(const Sandbox& sandbox) {
    int n = 0;
    for (const SandboxRequest& r : sandbox.requests()) n += r.status == 429 ? 1 : 0;
    return n;
}

constexpr int kLatencyMs = 250;
// A book scanned by its ISBN-13, and a toy by its UPC, which the
// marketplace's keyword search does not find: keywords, ISBN, EAN, then UPC.
constexpr const char* kIsbn = "9780306406157";
constexpr const char* kUpc = "084215002332";

// Return to row, in real time, with 250 ms for every answer of the sandbox
// and every pause the scan's steps prescribe (the progress texts' half
// seconds; the sound holds aside): the calls made one after the other, and
// the program's own time on top of them (own_ms: what is left of the scan
// once the calls' latency and the prescribed pauses are taken away; for the
// UPC it holds the waits for the catalog's rate as well, four searches
// against a burst of two). Arg 0: an ISBN, 1: a UPC.
//
// A scan's own time holds two flushes to disk, in this order: the SKU
// counter's, then the new row's. Each waits for the file system's journal,
// which on a disk that other programs write to now and then takes 100 ms or
// more instead of 1 ms; one such wait in five scans moves the mean by 20 ms.
// So the median and the slowest scan are reported beside the mean.
void BM_ScanOverANetworkWithLatency(benchmark::State& state) {
    const bool upc = state.range(0) == 1;
    ScanWorld world(0, {.realTime = true, .latencyMs = kLatencyMs, .newOffersOnly = true});
    double wallMs = 0;
    double calls = 0;
    std::vector<double> ownMs;
    for (auto _ : state) {
        // As a seller's scans come: the offers' bucket (2 s a request) full
        // again, so that no scan waits for the one before it.
        QTest::qWait(2500);
        world.sandbox.clearRequests();
        if (upc) {
            world.sandbox.answerNext(1, 200, R"({"numberOfResults":0,"items":[]})", QStringLiteral("/catalog/"));
        }
        QElapsedTimer wall;
        wall.start();
        const bool ok = world.scanOnce(world.rowCount(), false, upc ? kUpc : kIsbn);
        const double scanMs = double(wall.nsecsElapsed()) / 1e6;
        const int scanCalls = marketplaceCalls(world.sandbox);
        wallMs += scanMs;
        calls += scanCalls;
        ownMs.push_back(scanMs - scanCalls * kLatencyMs - ScanRoadWaits::kProgressSliceMs);
        if (!ok || world.alerts.shown > 0) {
            state.SkipWithError("the scan ended without its row");
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["return_to_row_ms"] = wallMs / n;
    state.counters["sequential_calls"] = calls / n;
    state.counters["latency_ms"] = kLatencyMs;
    // One progress text is drawn before the catalog lookups ("Search Id ...").
    const double pausesMs = ScanRoadWaits::kProgressSliceMs;
    state.counters["prescribed_pause_ms"] = pausesMs;
    state.counters["own_ms"] = (wallMs - calls * kLatencyMs) / n - pausesMs;
    if (!ownMs.empty()) {
        std::sort(ownMs.begin(), ownMs.end());
        const size_t middle = ownMs.size() / 2;
        state.counters["own_ms_median"] =
            ownMs.size() % 2 ? ownMs[middle] : (ownMs[middle - 1] + ownMs[middle]) / 2;
        state.counters["own_ms_max"] = ownMs.back();
    }
}
BENCHMARK(BM_ScanOverANetworkWithLatency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// One UPC scan against the sandbox's published rate limits (no latency):
// the four catalog searches wait for the catalog's burst of 2 instead of
// drawing a 429 and its back-off.
void BM_UpcScanUnderThePublishedLimits(benchmark::State& state) {
    for (auto _ : state) {
        ScanWorld world(0, {.realTime = true, .rateLimits = true, .newOffersOnly = true});
        world.sandbox.answerNext(1, 200, R"({"numberOfResults":0,"items":[]})", QStringLiteral("/catalog/"));
        QElapsedTimer wall;
        wall.start();
        const bool ok = world.scanOnce(0, false, kUpc);
        state.counters["return_to_row_ms"] = double(wall.nsecsElapsed()) / 1e6;
        state.counters["calls"] = marketplaceCalls(world.sandbox);
        state.counters["throttled"] = throttledCalls(world.sandbox);
        if (!ok || world.alerts.shown > 0) state.SkipWithError("the scan ended without its row");
    }
}
BENCHMARK(BM_UpcScanUnderThePublishedLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twenty books scanned one after the other as fast as the screen takes them,
// against the sandbox's published rate limits, in real time. One offers
// call per book: the offers' bucket (one request every 2 s) sets the floor
// at 19 x 2 s = 38 s.
void BM_TwentyPacedScansUnderThePublishedLimits(benchmark::State& state) {
    constexpr double kFloorSeconds = 38.0;
    for (auto _ : state) {
        ScanWorld world(0, {.realTime = true, .rateLimits = true, .newOffersOnly = true});

        QElapsedTimer wall;
        wall.start();
        bool ok = true;
        for (int i = 0; i < 20 && ok; ++i) ok = world.scanOnce(world.rowCount(), false, kIsbn);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.counters["wall_s"] = seconds;
        state.counters["floor_s"] = kFloorSeconds;
        state.counters["over_floor_pct"] = 100.0 * (seconds - kFloorSeconds) / kFloorSeconds;
        state.counters["rows"] = double(world.rowCount());
        state.counters["offers_calls"] = world.sandbox.requestCount(QStringLiteral("/products/pricing/"));
        state.counters["throttled"] = throttledCalls(world.sandbox);
        if (!ok || world.alerts.shown > 0) state.SkipWithError("a scan ended without its row");
    }
}
BENCHMARK(BM_TwentyPacedScansUnderThePublishedLimits)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
