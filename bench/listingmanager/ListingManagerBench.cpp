// The listing manager over 1,000 stored feeds of which 50 are incomplete:
// the window made, its sessions loaded from the store and its first rows
// painted (target under 1 s); and the GUI thread's share of one refresh
// pass, the marketplace's answers given (target under 50 ms): the stored
// counts of the 51 newest rows copied and limited, the answers of the 50
// incomplete feeds applied, the rows redrawn and the statuses stored in the
// pass's one save. Offscreen.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedModels.h"
#include "listingmanager/FeedRefresher.h"
#include "listingmanager/ListingManager.h"
#include "listingmanager/ListingSession.h"
#include "platform/Clock.h"

#include <QPixmap>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFeeds = 1000;
constexpr int kIncomplete = 50;

void fillFeeds(StoreContext* ctx) {
    if (ctx->count(FetchRequest(QStringLiteral("Feed"))) >= kFeeds) return;
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    const QDateTime now = Clock::instance().now();
    for (int i = 0; i < kFeeds; ++i) {
        auto* feed = ctx->insertNewObject<Feed>();
        feed->setBatchid(QStringLiteral("5001200%1").arg(i, 4, 10, QLatin1Char('0')));
        // Newest first: the incomplete ones are the 50 newest.
        feed->setUploaddate(now.addSecs(-60LL * i));
        feed->setFeedname(QStringLiteral("Listing session %1").arg(i));
        feed->setFeedtype(i % 3 ? QStringLiteral("List Fulfilled by Amazon") : QStringLiteral("List Fulfilled by Merchant"));
        feed->setSkucount(40);
        feed->setReadycount(i < kIncomplete ? 10 : 38);
        feed->setFailedcount(i < kIncomplete ? 2 : 2);
        feed->setStatus(i < kIncomplete ? QStringLiteral("IN_PROGRESS") : QStringLiteral("DONE"));
        feed->setItems(120);
        feed->setListfile(QStringLiteral("sent-%1.txt").arg(i));
        feed->setLastupdate(now);
    }
    StoreError error;
    if (!ctx->save(&error)) qFatal("could not fill the store: %s", qPrintable(error.toString()));
}

void BM_OpenToFirstPaintWith1000Feeds(benchmark::State& state) {
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    fillFeeds(ctx);
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ctx->reset();  // the feeds are read from the file each time
        state.ResumeTiming();
        auto window = std::make_unique<ListingManager>();
        window->resize(1100, 720);
        const QPixmap drawn = window->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        rows = window->ctrListingSession()->filteredData().size();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    if (rows != kFeeds) state.SkipWithError("not every feed was listed");
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenToFirstPaintWith1000Feeds)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshPassGuiThread(benchmark::State& state) {
    AppDelegate delegate;
    StoreContext* ctx = delegate.managedObjectContext();
    fillFeeds(ctx);
    auto window = std::make_unique<ListingManager>();
    window->resize(1100, 720);
    window->grab();
    ListingSession* tab = window->ctrListingSession();
    tab->refresher().stop();  // the pass is driven here, without the network
    GetFeedResponse answer;
    answer.processingStatus = QStringLiteral("IN_PROGRESS");
    answer.httpStatus = 200;
    int asked = 0;
    for (auto _ : state) {
        asked = 0;
        const QList<FeedManagerRowPtr> pass = tab->data().mid(0, FeedRefresher::kRowsPerPass);
        QList<FeedRefresher::StatusChange> changes;
        for (const FeedManagerRowPtr& row : pass) {
            if (FeedRefresher::prepare(*row)) {
                ++asked;
                FeedRefresher::apply(row, answer, &changes);
            }
            const qsizetype index = tab->filteredData().indexOf(row);
            if (index >= 0) tab->reloadRow(index);
        }
        FeedRefresher::storeStatuses(changes);
    }
    if (asked != kIncomplete) state.SkipWithError("the pass did not ask the 50 incomplete feeds");
    state.counters["asked"] = asked;
}
BENCHMARK(BM_RefreshPassGuiThread)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
