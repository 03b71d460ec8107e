// The missing-dimension check loop on the background-job type, and one check.
#include "scanlist/MissingDimensionLoop.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/CatalogAPI.h"
#include "catalog/Item.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QLocale>

#include <exception>

namespace {

// A store error worth a log line: not the refusal of a hop once the program exits.
void logDimensionStoreError(const StoreError& error) {
    if (!error.isNull() && !error.isExiting()) Utilities::LogError_showMsg(error.toString(), false);
}

}  // namespace

// What the cycles work with; they never hold the loop itself.
struct MissingDimensionLoop::State {
    StoreContext* mainContext = nullptr;
    SharedFlag allowChecking;
    ExitTest shouldExitTest;

    bool shouldExit() const { return shouldExitTest && shouldExitTest(); }
    void cycle(const BackgroundJob::Cycle& job);
    void check(const BackgroundJob::Cycle* cycle);
    void updateDimensionStatus_isready(const QString& asin, bool isready);
    static void logStoreError(const StoreError& error) { logDimensionStoreError(error); }
};

MissingDimensionLoop::MissingDimensionLoop(StoreContext* mainContext, SharedFlag allowChecking, ExitTest shouldExit)
    : m_state(std::make_shared<State>()),
      m_job({QStringLiteral("missing-dimension loop"), kInterval, kStopBoundMs, {}}) {
    m_state->mainContext = mainContext;
    m_state->allowChecking = std::move(allowChecking);
    m_state->shouldExitTest = std::move(shouldExit);
}

MissingDimensionLoop::~MissingDimensionLoop() = default;  // the job stops, wakes and joins

bool MissingDimensionLoop::start() {
    std::shared_ptr<State> state = m_state;
    return m_job.start([state](BackgroundJob::Cycle& cycle) { state->cycle(cycle); }, std::chrono::milliseconds(0));
}

void MissingDimensionLoop::LoopToProcessMissingDimension() { m_state->check(nullptr); }

void MissingDimensionLoop::updateDimensionStatus_isready(const QString& asin, bool isready) {
    m_state->updateDimensionStatus_isready(asin, isready);
}

bool MissingDimensionLoop::stop(int timeoutMs) { return m_job.stopAndJoin(timeoutMs); }

void MissingDimensionLoop::State::cycle(const BackgroundJob::Cycle& job) {
    try {
        Log::write(QStringLiteral("New loop: %1")
                       .arg(QLocale::c().toString(Clock::instance().now(), QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))));
        // Nothing is asked while a restore runs or the program exits.
        if (allowChecking.load() && !shouldExit()) check(&job);
    } catch (...) {
        // A failed cycle is dropped; the next one comes after the wait.
    }
}

void MissingDimensionLoop::State::check(const BackgroundJob::Cycle* cycle) {
    StoreContext* main = mainContext;
    // A store that did not open is as one never created: nothing to check.
    if (!main || !main->isOpen()) return;
    // 1. The check context.
    std::unique_ptr<StoreContext> context = main->newChildContext();

    // 2. Up to 5 waiting rows last checked at least 300 s ago.
    const QDateTime now = Clock::instance().now();
    StoreError error;
    const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
        MissingDimension::fetchRequest()
            .where(Predicate::equal(QStringLiteral("isready"), false) &&
                   Predicate::lessOrEqual(QStringLiteral("lastcheck"), now.addSecs(-kRecheckSeconds)))
            .limit(kBatch),
        &error);
    logStoreError(error);
    // 3.
    if (rows.isEmpty()) return;
    // 4.
    Log::write(QStringLiteral("Number of missing asins: %1").arg(rows.size()));
    // 5.
    QStringList asins;
    for (MissingDimension* row : rows) {
        asins.append(row->asin());
        row->setLastcheck(now);
    }
    // 6. Into the main context; the next save of the main context writes it.
    StoreError saveError;
    if (!context->save(&saveError)) logStoreError(saveError);

    // 7. One request for every ASIN of the check (its first page).
    CatalogAPI catalog = CatalogAPI::InitUsingDefaultAccount();
    const std::optional<searchCatalogItemsResults> page =
        catalog.searchCatalogItemsByItemType_identifiersType_pageToken(asins, QStringLiteral("ASIN"), QString());

    // 8. The items that carry dimensions now are ready.
    int readyCount = 0;
    QString readyText;
    if (page && page->items) {
        for (const QJsonObject& object : *page->items) {
            const Item item = Item::initFromDictionary(object);
            if (item.isMissingDimension()) continue;
            ++readyCount;
            updateDimensionStatus_isready(item.asin, true);
            readyText += (readyText.isEmpty() ? QString() : QStringLiteral("\n")) +
                         QStringLiteral("%1: %2").arg(item.asin, item.Name());
        }
    }

    // 9. One alert for all of them; the loop waits until it is closed.
    if (!readyText.isEmpty()) {
        const QString heading = readyCount > 1 ? QStringLiteral("You can list below products again:\n")
                                               : QStringLiteral("You can list below product again:\n");
        const QString message = heading + readyText;
        const auto show = [message] {
            Utilities::ShowMessage_title_isError(message, QStringLiteral("Products are Ready"), false);
        };
        // Told only while the screen that runs the loop is there.
        if (cycle) cycle->toOwner(show);
        else Dispatch::syncMain(show);
    }
}

void MissingDimensionLoop::State::updateDimensionStatus_isready(const QString& asin, bool isready) {
    try {
        StoreContext* main = mainContext;
        if (!main || !main->isOpen()) return;
        std::unique_ptr<StoreContext> context = main->newChildContext();
        StoreError error;
        const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
            MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)), &error);
        logStoreError(error);
        if (!rows.isEmpty()) {
            rows.first()->setIsready(isready);
            rows.first()->setLastcheck(Clock::instance().now());
        }
        StoreError saveError;
        if (!context->save(&saveError)) logStoreError(saveError);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
}
