// Missing dimensions on the main screen: the removal of an ASIN's waiting
// rows (called by the scan) and the background loop that asks the catalog
// about the waiting ASINs every 180 s.
#include "scanlist/OVScanListController.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/CatalogAPI.h"
#include "catalog/Item.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <condition_variable>
#include <exception>
#include <thread>

namespace {

StoreContext* applicationContext(StoreContext* fallback) {
    AppDelegate* delegate = AppDelegate::shared();
    StoreContext* context = delegate ? delegate->managedObjectContext() : nullptr;
    return context ? context : fallback;
}

}  // namespace

// ============================================================================ removal

void OVScanListController::deleteMissingDimension(const QString& asin) {
    StoreContext* context = applicationContext(mainContext);
    if (!context) return;
    StoreError error;
    const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
        MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), false);
        return;
    }
    // An ASIN without a waiting row saves nothing.
    if (rows.isEmpty()) return;
    for (MissingDimension* row : rows) context->deleteObject(row);
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
        Utilities::LogError_showMsg(saveError.toString(), false);
    }
}

// ============================================================================ the loop

// The loop's thread and its wait. The 180 s wait is a job on the process
// clock (a test clock fires it in advance()); the program's exit and
// stopMissingDimensionLoop() wake it early.
struct OVScanListController::MissingDimensionLoop {
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false;       // the wait's clock job has fired
    bool stopping = false;  // stopMissingDimensionLoop() was called
    bool finished = false;  // the thread has left the loop
    int cycles = 0;         // waits begun
    std::thread thread;

    bool shouldEnd() const { return stopping || Lifecycle::isExiting(); }

    // Sleeps `duration` on the clock unless told to end; false when it ended early.
    bool sleep(Clock::Duration duration, const std::shared_ptr<MissingDimensionLoop>& self) {
        std::unique_lock lock(mutex);
        due = false;
        ++cycles;
        if (shouldEnd()) return false;
        const int job = Clock::instance().schedule(duration, [self] {
            std::lock_guard l(self->mutex);
            self->due = true;
            self->wake.notify_all();
        });
        const int hook = Lifecycle::addExitHook([self] {
            std::lock_guard l(self->mutex);
            self->wake.notify_all();
        });
        wake.wait(lock, [this] { return due || shouldEnd(); });
        const bool woke = due;
        lock.unlock();
        Lifecycle::removeExitHook(hook);
        if (!woke) Clock::instance().cancel(job);
        return woke;
    }
};

void OVScanListController::doProcessMissingDimension() {
    if (isStartedProcessMissingDimension.exchange(true)) return;
    auto loop = std::make_shared<MissingDimensionLoop>();
    {
        std::lock_guard lock(m_jobsMutex);
        // A screen on its way out starts nothing.
        if (m_missingDimensionStopped) return;
        m_missingDimensionLoop = loop;
        std::lock_guard loopLock(loop->mutex);
        loop->thread = std::thread([this, loop] { runMissingDimensionLoop(loop); });
    }
}

void OVScanListController::runMissingDimensionLoop(const std::shared_ptr<MissingDimensionLoop>& loop) {
    try {
        for (;;) {
            if (loop->shouldEnd()) break;
            try {
                Log::write(QStringLiteral("New loop: %1")
                               .arg(QLocale::c().toString(Clock::instance().now(),
                                                          QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))));
                // Nothing is asked while a restore runs or the program exits.
                if (isAllowCheckingMissingDimension.load() && !shouldExit()) LoopToProcessMissingDimension();
            } catch (...) {
                // A failed cycle is dropped; the next one comes after the wait.
            }
            if (!loop->sleep(kMissingDimensionInterval, loop)) break;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
    std::lock_guard lock(loop->mutex);
    loop->finished = true;
    loop->wake.notify_all();
}

bool OVScanListController::stopMissingDimensionLoop(int timeoutMs) {
    std::shared_ptr<MissingDimensionLoop> loop;
    {
        std::lock_guard lock(m_jobsMutex);
        m_missingDimensionStopped = true;
        loop = std::move(m_missingDimensionLoop);
    }
    if (!loop) return true;
    {
        std::lock_guard lock(loop->mutex);
        loop->stopping = true;
        loop->wake.notify_all();
    }
    // The loop may be inside a hop to this thread: keep the main queue running
    // while waiting for it.
    QElapsedTimer timer;
    timer.start();
    const bool onMain = Dispatch::isMainThread() && QCoreApplication::instance();
    for (;;) {
        {
            std::unique_lock lock(loop->mutex);
            if (loop->finished) break;
            if (timer.elapsed() >= timeoutMs) {
                lock.unlock();
                Log::write(QStringLiteral("The missing-dimension loop did not end within %1 ms").arg(timeoutMs));
                loop->thread.detach();
                return false;
            }
            if (!onMain) loop->wake.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (onMain) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (loop->thread.joinable()) loop->thread.join();
    return true;
}

int OVScanListController::missingDimensionLoopCycles() const {
    std::shared_ptr<MissingDimensionLoop> loop;
    {
        std::lock_guard lock(m_jobsMutex);
        loop = m_missingDimensionLoop;
    }
    if (!loop) return 0;
    std::lock_guard lock(loop->mutex);
    return loop->cycles;
}

// ============================================================================ one check

void OVScanListController::LoopToProcessMissingDimension() {
    StoreContext* main = mainContext;
    if (!main) return;
    // 1. The check context.
    std::unique_ptr<StoreContext> context = main->newChildContext();

    // 2. Up to 5 waiting rows last checked at least 300 s ago.
    const QDateTime now = Clock::instance().now();
    StoreError error;
    const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
        MissingDimension::fetchRequest()
            .where(Predicate::equal(QStringLiteral("isready"), false) &&
                   Predicate::lessOrEqual(QStringLiteral("lastcheck"), now.addSecs(-kMissingDimensionRecheckSeconds)))
            .limit(kMissingDimensionBatch),
        &error);
    if (!error.isNull()) Utilities::LogError_showMsg(error.toString(), false);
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
    if (!context->save(&saveError)) Utilities::LogError_showMsg(saveError.toString(), false);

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
        Dispatch::syncMain([message] {
            Utilities::ShowMessage_title_isError(message, QStringLiteral("Products are Ready"), false);
        });
    }
}

void OVScanListController::updateDimensionStatus_isready(const QString& asin, bool isready) {
    try {
        StoreContext* main = mainContext;
        if (!main) return;
        std::unique_ptr<StoreContext> context = main->newChildContext();
        StoreError error;
        const QList<MissingDimension*> rows = context->fetchObjects<MissingDimension>(
            MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)), &error);
        if (!error.isNull()) Utilities::LogError_showMsg(error.toString(), false);
        if (!rows.isEmpty()) {
            rows.first()->setIsready(isready);
            rows.first()->setLastcheck(Clock::instance().now());
        }
        StoreError saveError;
        if (!context->save(&saveError)) Utilities::LogError_showMsg(saveError.toString(), false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
}
