// Replenishment scanning: a scanned product the seller already lists is
// added to an existing listing (or relisted under a new SKU, or rejected).
// The seller's listings of the product are found, those matching the scanned
// item kept, their stock refreshed from the FBA inventory, and the row is
// then made by addNewRow_replishProduct_listMode on a later turn of the main
// queue.
#include "scanlist/OVScanListController.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/FBAInventoryAPI.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplenishmentUtils.h"
#include "feeds/ReplishmentProduct.h"
#include "feeds/ReplishmentSKU.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRoad.h"
#include "spapi/PageTokenGuard.h"
#include "spapi/SPAPIUtils.h"

#include <chrono>
#include <exception>
#include <optional>

namespace {

// At most this many SKUs go into one inventory request.
constexpr int kMaxInventorySKUs = 50;
// The pause before each inventory page after the second.
constexpr std::chrono::seconds kInventoryPagePause{10};

// Lets the main run loop draw a status text that was just posted before the
// next blocking step (the scan's progress slice).
void drawStatus() { Dispatch::pumpFor(ScanRoadWaits::progressSliceMs()); }

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Posts a status text to the busy panel on a later turn of the main queue.
void postStatus(OVScanListController* screen, const QString& text) {
    QPointer<OVScanListController> self(screen);
    Dispatch::asyncMain([self, text] {
        if (self) self->showProgressMessage(text);
    });
}

// Adds the inventory totals of one page to the listings; false when the page
// ended the refresh (an error, shown; or a reply that could not be read).
bool applyInventoryPage(const std::optional<GetInventorySummariesResponse>& page,
                        QList<ReplishmentProduct>& listings) {
    if (!page) return false;
    if (page->hasError()) {
        Utilities::ShowMessage_title_isError(page->errorText(), QStringLiteral("Error"), true);
        return false;
    }
    if (!page->payload) return true;
    for (const InventorySummary& summary : page->payload->inventorySummaries) {
        for (ReplishmentProduct& listing : listings) {
            if (listing.sku == summary.sellerSku) {
                listing.qty = summary.totalQuantity;
                break;
            }
        }
    }
    return true;
}

}  // namespace

// ============================================================================ the replenishment decision

void OVScanListController::processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                            const QString& listMode) {
    if (!product) return;
    // Every path ends with the log line "finally".
    struct Finally {
        ~Finally() { Log::write(QStringLiteral("finally")); }
    } finally;
    QPointer<OVScanListController> self(this);
    // Every row is made on a later turn of the main queue, after this flow has returned.
    auto queueRow = [self, product, listMode](std::optional<ReplishmentProduct> listing) {
        Dispatch::asyncMain([self, product, listMode, listing] {
            if (self) self->addNewRow_replishProduct_listMode(product, listing ? &*listing : nullptr, listMode);
        });
    };

    try {
        // 1. The seller's existing listings of the product.
        QList<ReplishmentProduct> existing;
        const bool foundByFNSKU = current_replinish_Product != nullptr;
        if (foundByFNSKU) {
            ReplishmentProduct mapped = ReplenishmentUtils::Mapping(*current_replinish_Product);
            if (isUseReplishment_auto()) {
                queueRow(mapped);
                return;
            }
            existing.append(mapped);
        } else {
            postStatus(this, QStringLiteral("Check if ASIN %1 were listed ... ").arg(product->ASIN));
            controlStatus(true);
            drawStatus();
            ListingAPI api = ListingAPI::InitUsingDefaultAccount();
            existing = ReplenishmentUtils::checkReplishment_api({product->ASIN}, api);
        }

        // 2. None: a new listing.
        if (existing.isEmpty()) {
            controlStatus(false);
            queueRow(std::nullopt);
            return;
        }

        // 3. What a listing must match.
        const bool automatic = isUseReplishment_auto();
        const QString conditionName = product->condition ? product->condition->message() : QString();
        const QString note = sameText(conditionName, QStringLiteral("New")) ? QString() : product->conditionNote;
        const ScanListSettings settings;
        const QString channelFilter = settings.replenishmentFulfilledBy();
        const bool showAll = settings.replenishmentShowAll();
        controlStatus(false);
        drawStatus();

        // 4. The candidates, in search order, and their channels.
        QList<ReplishmentProduct> candidates;
        QStringList channels;
        for (ReplishmentProduct listing : existing) {
            if (!foundByFNSKU) {
                if (automatic && !sameText(channelFilter, QStringLiteral("All")) &&
                    !sameText(listing.fulfillmentby, channelFilter)) {
                    continue;
                }
                if (!showAll && !sameText(listing.condition, conditionName)) continue;
                if (!showAll && automatic && !sameText(listing.condition, QStringLiteral("New")) &&
                    !sameText(listing.note, note)) {
                    continue;
                }
            }
            listing.replishQty = product->qty;
            listing.isreplish = false;
            candidates.append(listing);
            if (!channels.contains(listing.fulfillmentby)) channels.append(listing.fulfillmentby);
        }

        // 5. None matches: a new listing.
        if (candidates.isEmpty()) {
            controlStatus(false);
            queueRow(std::nullopt);
            return;
        }

        // 6.
        getFBAInventory(candidates);

        // 7. One channel and automatic replenishment: the first candidate.
        if (isUseReplishment_auto() && channels.size() == 1) {
            queueRow(candidates.first());
            return;
        }

        // 8. The seller chooses.
        IAmFree();
        qint64 action = ReplishmentSKU::kRejected;
        QList<ReplishmentProduct> answered;
        {
            auto window = std::make_unique<ReplishmentSKU>(this);
            mReplishmentSKUSceeen = window.get();
            window->products = candidates;
            window->theProduct = *product;
            Modal::run(*window);
            action = window->selectedAction;
            answered = window->products;
        }
        mReplishmentSKUSceeen = nullptr;
        drawStatus();

        if (action == ReplishmentSKU::kRejected) {
            setAmazonDetails(nullptr);
        } else if (action == ReplishmentSKU::kRelistNewSKU) {
            queueRow(std::nullopt);
        } else if (action == ReplishmentSKU::kRelistExisting) {
            QList<ReplishmentProduct> ticked;
            for (const ReplishmentProduct& p : answered) {
                if (p.isreplish) ticked.append(p);
            }
            // One task adds every ticked listing's row, in candidate order.
            Dispatch::asyncMain([self, product, listMode, ticked] {
                for (const ReplishmentProduct& p : ticked) {
                    if (!self) return;
                    self->addNewRow_replishProduct_listMode(product, &p, listMode);
                }
            });
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// ============================================================================ stock refresh

void OVScanListController::getFBAInventory(QList<ReplishmentProduct>& listings) {
    try {
        // 1.
        postStatus(this, QStringLiteral("Get current inventory ..."));
        controlStatus(true);
        drawStatus();

        // 2. The SKUs of the listings that have an FNSKU, at most 50.
        QStringList skus;
        for (const ReplishmentProduct& listing : listings) {
            if (listing.fnsku.isEmpty()) continue;
            skus.append(SPAPIUtils::encodeValue(listing.sku));
            if (skus.size() == kMaxInventorySKUs) break;
        }
        // 3.
        if (skus.isEmpty()) return;
        const QString skuList = skus.join(QLatin1Char(','));

        // 4.-6. The first page.
        FBAInventoryAPI api = FBAInventoryAPI::InitUsingDefaultAccount();
        std::optional<GetInventorySummariesResponse> page = api.getInventorySummaries_nextToken(skuList, QString());
        if (!applyInventoryPage(page, listings)) return;

        // 7. Further pages: the second at once, a pause before each later one.
        PageTokenGuard guard;
        while (guard.follow(page->nextToken())) {
            if (guard.pagesRead() >= 2) {
                Dispatch::runWaiting([] { Clock::instance().sleepFor(kInventoryPagePause); });
            }
            page = api.getInventorySummaries_nextToken(skuList, guard.current());
            if (!applyInventoryPage(page, listings)) return;
        }
    } catch (const std::exception& e) {
        // A failed refresh leaves the quantities of the listings search.
        Log::write(QStringLiteral("getFBAInventory: %1").arg(QString::fromUtf8(e.what())));
    }
}
