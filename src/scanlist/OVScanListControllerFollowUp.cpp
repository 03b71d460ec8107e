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
#include "mftickets/ListImportReport.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/RowTicketEdits.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"
#include "scanlist/MainScreenServices.h"

#include <QFile>
#include <QMap>
#include <QSet>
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
        // One line of the file per failed SKU, the first of that SKU.
        QList<const OrvantaProduct*> lines;
        QStringList notAdded;  // "<SKU>: <reason>"
        for (const QString& sku : skus) {
            const auto product = std::find_if(products->cbegin(), products->cend(),
                                              [&](const OrvantaProduct& p) { return p.mSKU == sku; });
            if (product != products->cend()) lines.append(&*product);
        }
        // A line's ticket numbers come back with it only while they name its
        // item, by the list import's rule (TicketNumbersHeld::Holders): the
        // same failed items taken back twice, or a ticket the server holds
        // for another item, refuse the line. A number taken is held from then
        // on, so the numbering never hands it out again once its row is gone.
        QStringList fileNumbers;
        for (const OrvantaProduct* line : lines) fileNumbers << PrintTicketUtils::ticketNumbersOf(line->ticket_number);
        TicketNumbersHeld::Holders holders(context, fileNumbers);
        QMap<quint32, QString> refused;  // line number -> why
        QStringList held;
        // What this take-back changes, so that a failed save takes back only
        // that: nothing of it may wait for a later save, which would store it
        // a second time once the seller takes the failed items back again.
        const QSet<StoreObject*> pendingBefore = context->pendingObjects();
        QList<std::pair<ScanListObject*, QString>> raised;  // row, quantity before
        for (const OrvantaProduct* product : lines) {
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
                // largest already, keeps it and is named to the seller. The
                // row keeps its own ticket numbers.
                const CountText::Read before = CountText::read(existing->quantity(), CountText::kLargestCount);
                const CountText::Read more =
                    before.ok() ? CountText::within(CountText::add(before.value, 1), CountText::kLargestCount) : before;
                if (more.ok()) {
                    raised.append({existing, existing->quantity()});
                    existing->setQuantity(QString::number(more.value));
                } else {
                    notAdded << QStringLiteral("%1: %2").arg(product->mSKU, CountText::refusalText(more, CountText::kLargestCount));
                }
                continue;
            }
            const QStringList numbers = PrintTicketUtils::ticketNumbersOf(product->ticket_number);
            QString why;
            for (const QString& number : numbers) {
                why = holders.refusal(number, product->mSKU, nullptr);
                if (!why.isEmpty()) break;
            }
            if (!why.isEmpty()) {
                refused.insert(product->rowno, why);
                continue;
            }
            auto* row = context->insertNewObject<ScanListObject>();
            product->convertToEntity(row);
            row->setRowno(++highest);
            arranged.append(row);
            for (const QString& number : numbers) {
                holders.take(number, row);
                if (!held.contains(number)) held.append(number);
            }
        }
        for (const QString& number : held) {
            TicketNumbersHeld::hold(context, {number}, RowTicketEdits::shelfCodeOf(number), TicketNumbersHeld::kImported);
        }
        StoreError error;
        if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            // A row the seller had changed before keeps that change.
            for (auto it = raised.crbegin(); it != raised.crend(); ++it) {
                if (pendingBefore.contains(it->first)) it->first->setQuantity(it->second);
            }
            context->rollbackObjectsPendingSince(pendingBefore);
            Utilities::LogError_showMsg(error.toString(), true);
        } else if (!refused.isEmpty()) {
            // Told as the list import tells its summary.
            const qint64 added = raised.size();
            const qint64 made = qint64(lines.size()) - added - refused.size() - notAdded.size();
            ListImportReport report;
            for (auto it = refused.cbegin(); it != refused.cend(); ++it) report.refused.append({it.key(), it.value()});
            Utilities::ShowMessage_title_isError(report.summary(listfile, made, added), QStringLiteral("Import"), true);
        }
        if (!notAdded.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("These failed items were not added to their rows:\n") + notAdded.join(QLatin1Char('\n')),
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
