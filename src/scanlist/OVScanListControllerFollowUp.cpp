// What the main screen does when the feed-status window of a workflow
// listing reports back.
#include "scanlist/OVScanListController.h"
#include "platform/CountText.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "feeds/FeedUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"
#include "scanlist/MainScreenServices.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

void OVScanListController::startScanBoxProcessClicked(const QString& feedId) { StartScanBoxShip(feedId); }

void OVScanListController::ScanBoxWindowExit() { wdscan = nullptr; }

void OVScanListController::OVSTAStatusExit() { mSTAStatus = nullptr; }

// ============================================================================ the listing manager's hand-off

void OVScanListController::cmdShowListingManagerClick() {
    try {
        if (!Utilities::isMWSReady()) {
            Utilities::warningMWSAccount();
            return;
        }
        const MainScreenServices& services = MainScreenServices::shared();
        if (!services.showListingManager) return;
        const MainScreenServices::ListingManagerChoice choice = services.showListingManager(*this);
        Dispatch::pumpFor(100);
        const QString& action = choice.action;
        if (action == QLatin1String("ViewShipment") || action == QLatin1String("ContinueInOV") ||
            action == QLatin1String("NewSTA") || action == QLatin1String("Labels")) {
            Feed_ScanBoxShipClicked(choice.feedId);
        } else if (action == QLatin1String("ToNewWorkFlow")) {
            ToNewWorkFlow(choice.feedId);
        } else if (action == QLatin1String("FailedItems")) {
            FailedItems_listfile(choice.feedId, choice.listfile);
        } else if (action == QLatin1String("ToListScreen")) {
            ToListScreen(choice.listfile);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::Feed_ScanBoxShipClicked(const QString& feedId) {
    QPointer<OVScanListController> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(500), [self, feedId] {
        Dispatch::asyncMain([self, feedId] {
            // Not inside a scan begun meanwhile: the packing window and
            // Create Workflow open once the screen's wait or hold has ended.
            if (!self) return;
            SteadyWindows::whenSteady(self, [self, feedId] {
                if (self) self->StartScanBoxShip(feedId);
            });
        });
    });
}

void OVScanListController::StartScanBoxShip(const QString& feedId) {
    const MainScreenServices& services = MainScreenServices::shared();
    if (!services.isShipFromAddressValid || !services.isShipFromAddressValid()) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("Shipping Address is missing or invalid. Please update shipping address in Settings -> "
                           "Amazon Account -> Shipping Address"),
            QStringLiteral("Shipping Address"), true);
        return;
    }
    // A feed or shipments that cannot be read open nothing (the error is
    // shown): read as "not completed", a batch whose carriers are bought
    // would open for packing again.
    const std::optional<bool> completed = FeedUtils::readFeedHasBatchCompleted(feedId);
    if (!completed) return;
    if (*completed) {
        // Transportation confirmed: straight to the wizard's shipments.
        if (services.openShipmentWizard) services.openShipmentWizard(*this, feedId);
        return;
    }
    Dispatch::pumpFor(200);
    if (services.openBoxPacking) services.openBoxPacking(*this, feedId);
}

void OVScanListController::FailedItems_listfile(const QString& feedId, const QString& listfile) {
    try {
        const std::optional<QList<FeedSKU*>> failed = FeedUtils::getErrorSKUs(feedId);
        if (!failed || failed->isEmpty()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("There is no failed item to import"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        QStringList skus;
        for (const FeedSKU* row : *failed) {
            if (!skus.contains(row->sku())) skus.append(row->sku());
        }
        // The re-listed rows go after the grid's rows, in SKU order.
        std::sort(skus.begin(), skus.end());
        const QString path = Utilities::BuildSentFile(listfile);
        if (!QFile::exists(path)) {
            Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(listfile),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        const MainScreenServices& services = MainScreenServices::shared();
        const std::optional<QList<OrvantaProduct>> products =
            services.readListFile ? services.readListFile(path) : std::nullopt;
        if (!products) return;

        StoreContext* context = mainContext;
        if (!context) return;
        const bool addToExisting = Utilities::isAdd2ExistingSKU();
        QList<ScanListObject*> arranged;
        quint32 highest = 0;
        if (scanListArrayController) {
            for (StoreObject* object : scanListArrayController->objects()) {
                if (auto* row = object->as<ScanListObject>()) {
                    arranged.append(row);
                    highest = std::max(highest, row->rowno());
                }
            }
        }
        QStringList notAdded;  // "<SKU>: <reason>"
        for (const QString& sku : skus) {
            const auto product = std::find_if(products->cbegin(), products->cend(),
                                              [&](const OrvantaProduct& p) { return p.mSKU == sku; });
            if (product == products->cend()) continue;
            ScanListObject* existing = nullptr;
            if (addToExisting) {
                for (ScanListObject* row : arranged) {
                    if (row->productID() == product->productID &&
                        row->conditionMessage() == product->conditionMessage) {
                        existing = row;
                        break;
                    }
                }
            }
            if (existing) {
                // One more; a row whose quantity is no count, or is the
                // largest already, keeps it and is named to the seller.
                const CountText::Read held = CountText::read(existing->quantity(), CountText::kLargestCount);
                const CountText::Read more =
                    held.ok() ? CountText::within(CountText::add(held.value, 1), CountText::kLargestCount) : held;
                if (more.ok()) {
                    existing->setQuantity(QString::number(more.value));
                } else {
                    notAdded << QStringLiteral("%1: %2").arg(sku, CountText::refusalText(more, CountText::kLargestCount));
                }
                continue;
            }
            auto* row = context->insertNewObject<ScanListObject>();
            product->convertToEntity(row);
            row->setRowno(++highest);
            arranged.append(row);
        }
        StoreError error;
        if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) Utilities::LogError_showMsg(error.toString(), true);
        if (!notAdded.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("These failed items were not added to their rows:\n") +
                    notAdded.join(QLatin1Char('\n')),
                QStringLiteral("Invalid"), true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    checkShowSummary();
}

void OVScanListController::ToListScreen(const QString& listfile) {
    try {
        const QString path = Utilities::BuildSentFile(listfile);
        if (!QFile::exists(path)) {
            Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(listfile),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        const MainScreenServices& services = MainScreenServices::shared();
        if (!services.importListFile) return;
        QList<ScanListObject*> arranged;
        if (scanListArrayController) {
            for (StoreObject* object : scanListArrayController->objects()) {
                if (auto* row = object->as<ScanListObject>()) arranged.append(row);
            }
        }
        services.importListFile(path, &arranged);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // The status line counts the rows now in the list.
    checkShowSummary();
}

void OVScanListController::ToNewWorkFlow(const QString& feedId) {
    const MainScreenServices& services = MainScreenServices::shared();
    if (services.newWorkflowFromFeed) services.newWorkflowFromFeed(*this, feedId);
}
