// Missing dimensions on the main screen: the removal of an ASIN's waiting
// rows (called by the scan); the loop that asks the catalog about the
// waiting ASINs every 180 s is the screen's MissingDimensionLoop.
#include "scanlist/OVScanListController.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "scanlist/MissingDimensionLoop.h"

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
        // The rows stay waiting, as stored (the loop looks at them again),
        // and no later save of the scan trips over their deletion.
        QList<StoreObject*> kept(rows.begin(), rows.end());
        context->rollbackObjects(kept);
        Utilities::LogError_showMsg(saveError.toString(), true);
    }
}

// ============================================================================ the loop

void OVScanListController::doProcessMissingDimension() {
    if (isStartedProcessMissingDimension.exchange(true)) return;
    m_missingDimensionLoop->start();
}

bool OVScanListController::stopMissingDimensionLoop(int timeoutMs) { return m_missingDimensionLoop->stop(timeoutMs); }

int OVScanListController::missingDimensionLoopCycles() const { return m_missingDimensionLoop->cycles(); }

void OVScanListController::LoopToProcessMissingDimension() { m_missingDimensionLoop->LoopToProcessMissingDimension(); }

void OVScanListController::updateDimensionStatus_isready(const QString& asin, bool isready) {
    m_missingDimensionLoop->updateDimensionStatus_isready(asin, isready);
}
