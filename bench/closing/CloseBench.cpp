// Closing a window while its marketplace call stalls: the feed-status
// window (its poll waiting for a feed's status), the listing manager (its
// refresh pass waiting for a feed's status) and the pick list (its order
// download waiting for a page). Reported: the GUI thread's time from the
// close to the window gone (target under 0.5 s each); the stalled call
// itself answers only after 5 s and ends on its own. Against the in-process
// sandbox, offscreen.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedModels.h"
#include "listingmanager/FeedRefresher.h"
#include "listingmanager/ListingManager.h"
#include "listingmanager/ListingSession.h"
#include "mfwarehouse/MFPickList.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "sandbox/Sandbox.h"
#include "../support/SandboxAccount.h"
#include "spapi/SPAPIUtils.h"
#include "sta/OVSTAStatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr int kStallMs = 5000;
const QString kFeedId = QStringLiteral("500120099999");

class QuietAlerts : public AlertPresenter {
public:
    long long present(const AlertRequest&) override { return kAlertFirstButton; }
};

class QuietSound : public SoundPlayer {
public:
    void play(const QString&) override {}
};

// The sandbox, the settings pointed at it, a connected account and the store
// with one feed still processing.
struct CloseWorld {
    Sandbox sandbox;
    InMemoryCredentialVault vault;
    QuietAlerts alerts;
    QuietSound sound;
    std::unique_ptr<AppDelegate> delegate;

    CloseWorld() {
        if (!sandbox.start()) qFatal("the sandbox could not start");
        Alerts::install(&alerts);
        Sound::install(&sound);
        CredentialVault::install(&vault);
        pointSettingsAtSandbox(sandbox);
        SPAPIUtils::installApplicationHooks();
        delegate = std::make_unique<AppDelegate>();
        connectSandboxAccount(sandbox);
        StoreContext* ctx = delegate->managedObjectContext();
        auto* feed = ctx->insertNewObject<Feed>();
        feed->setBatchid(kFeedId);
        feed->setUploaddate(Clock::instance().now());
        feed->setFeedname(QStringLiteral("Stalled session"));
        feed->setFeedtype(QStringLiteral("List Fulfilled by Amazon"));
        feed->setSkucount(10);
        feed->setReadycount(2);
        feed->setStatus(QStringLiteral("IN_PROGRESS"));
        feed->setLastupdate(Clock::instance().now());
        StoreError error;
        if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
    }
    ~CloseWorld() {
        Dispatch::waitForBackground(2 * kStallMs);
        delegate.reset();
        CredentialVault::install(nullptr);
        Sound::install(nullptr);
        Alerts::install(nullptr);
        sandbox.stop();
        QDir(Paths::dataFolder()).removeRecursively();
    }

    // Lets the window's call reach the sandbox and stall there (the sandbox
    // records a request once it is answered, so the time is given).
    void letTheCallStall(const QString&) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// The close of `window` and its deletion, as the event loop carries them out.
double closeAndDeleteMs(QWidget* window) {
    QPointer<QWidget> guard(window);
    QElapsedTimer timer;
    timer.start();
    window->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (guard) delete guard.data();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(benchmark::State& state, double worstMs) {
    state.counters["worst_close_ms"] = worstMs;
    if (worstMs > 500) state.SkipWithError("closing held the GUI thread longer than 0.5 s");
}

// Each iteration: a window made by `open` while the next feed call stalls,
// then closed; the worst close is reported.
void closeDuringAStalledFeedCall(benchmark::State& state, const std::function<QWidget*()>& open) {
    CloseWorld world;
    const QString path = QStringLiteral("/feeds/");
    double worst = 0;
    for (auto _ : state) {
        world.sandbox.clearRequests();
        world.sandbox.delayNext(1, kStallMs, path);
        QWidget* window = open();
        world.letTheCallStall(path);
        const double ms = closeAndDeleteMs(window);
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
    }
    report(state, worst);
}

void BM_CloseFeedStatusWindowDuringAStalledCall(benchmark::State& state) {
    closeDuringAStalledFeedCall(state, [] {
        auto* window = new OVSTAStatus;
        window->set_feedId(kFeedId);
        window->show();
        return window;
    });
}
BENCHMARK(BM_CloseFeedStatusWindowDuringAStalledCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseListingManagerDuringAStalledCall(benchmark::State& state) {
    closeDuringAStalledFeedCall(state, [] {
        auto* window = new ListingManager;
        window->resize(1100, 720);
        window->show();
        // The row's refresh asks the marketplace on a worker, as a pass does,
        // and the tab's refresh cycle is running.
        ListingSession* tab = window->ctrListingSession();
        if (tab->data().isEmpty()) qFatal("the stored feed is not listed");
        Dispatch::asyncBackground([] { (void)FeedRefresher::ask(kFeedId); });
        tab->refresher().start();
        return window;
    });
}
BENCHMARK(BM_CloseListingManagerDuringAStalledCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClosePickListDuringAStalledDownload(benchmark::State& state) {
    CloseWorld world;
    const QString path = QStringLiteral("/orders/2026-01-01/orders");
    double worst = 0;
    for (auto _ : state) {
        world.sandbox.clearRequests();
        world.sandbox.delayNext(1, kStallMs, path);
        auto* window = new MFPickList;
        window->show();
        QPointer<MFPickList> guard(window);
        QElapsedTimer timer;
        double ms = 0;
        // The seller closes the window while its download waits for a page:
        // from the close to the window gone.
        QTimer::singleShot(300, [&] {
            timer.start();
            if (guard) guard->close();
        });
        window->performSearch();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ms = timer.isValid() ? double(timer.nsecsElapsed()) / 1e6 : 1e9;
        if (guard) delete guard.data();
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
    }
    report(state, worst);
}
BENCHMARK(BM_ClosePickListDuringAStalledDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
