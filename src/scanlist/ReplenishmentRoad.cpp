#include "scanlist/ReplenishmentRoad.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/FBAInventoryAPI.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplenishmentUtils.h"
#include "feeds/ReplishmentSKU.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRoad.h"
#include "spapi/SPAPIUtils.h"

#include <chrono>
#include <exception>
#include <optional>

namespace {

// The pause before each inventory page after the second.
constexpr std::chrono::seconds kInventoryPagePause{10};

// Lets the main run loop draw a status text that was just posted before the
// next blocking step (the scan's progress slice).
void drawReplenishmentStatus() { Dispatch::pumpFor(ScanRoadWaits::progressSliceMs()); }

bool sameReplenishmentText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Adds the inventory totals of one page to the listings.
void applyInventoryPage(const GetInventorySummariesResponse& page, QList<ReplishmentProduct>& listings) {
    for (const InventorySummary& summary : page.payload->inventorySummaries) {
        for (ReplishmentProduct& listing : listings) {
            if (listing.sku == summary.sellerSku) {
                listing.qty = summary.totalQuantity;
                break;
            }
        }
    }
}

}  // namespace

ReplenishmentRoad::ReplenishmentRoad(ReplenishmentHost& host) : m_host(host) {}

void ReplenishmentRoad::postStatus(const QString& text) {
    ReplenishmentHost* host = &m_host;
    std::weak_ptr<int> alive = m_alive;
    Dispatch::asyncMain([host, alive, text] {
        if (!alive.expired()) host->showProgressMessage(text);
    });
}

void ReplenishmentRoad::queueNewRow(const std::shared_ptr<OVProductDetails>& product, const QString& listMode) {
    ReplenishmentHost* host = &m_host;
    std::weak_ptr<int> alive = m_alive;
    Dispatch::asyncMain([host, alive, product, listMode] {
        if (!alive.expired()) host->addNewRow_replishProduct_listMode(product, nullptr, listMode);
    });
}

void ReplenishmentRoad::queueRows(const std::shared_ptr<OVProductDetails>& product, const QString& listMode,
                                  const QList<ReplishmentProduct>& listings) {
    ReplenishmentHost* host = &m_host;
    std::weak_ptr<int> alive = m_alive;
    Dispatch::asyncMain([host, alive, product, listMode, listings] {
        for (const ReplishmentProduct& listing : listings) {
            if (alive.expired()) return;
            host->addNewRow_replishProduct_listMode(product, &listing, listMode);
        }
    });
}

// ============================================================================ the replenishment decision

void ReplenishmentRoad::processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                         const QString& listMode, const ListingItem* foundByFNSKU) {
    if (!product) return;
    // Every path ends with the log line "finally".
    struct Finally {
        ~Finally() { Log::write(QStringLiteral("finally")); }
    } finally;

    try {
        const ScanListSettings settings;
        // 1. The seller's existing listings of the product.
        QList<ReplishmentProduct> existing;
        if (foundByFNSKU) {
            ReplishmentProduct mapped = ReplenishmentUtils::Mapping(*foundByFNSKU);
            if (settings.replenishmentAuto()) {
                queueRows(product, listMode, {mapped});
                return;
            }
            existing.append(mapped);
        } else {
            postStatus(QStringLiteral("Check if ASIN %1 were listed ... ").arg(product->ASIN));
            m_host.controlStatus(true);
            drawReplenishmentStatus();
            ListingAPI api = ListingAPI::InitUsingDefaultAccount();
            QString failure;
            existing = ReplenishmentUtils::checkReplishment_api({product->ASIN}, api, &failure);
            // A search that failed part-way is no "not listed yet": the
            // product is neither listed anew nor relisted.
            if (!failure.isEmpty()) {
                m_host.controlStatus(false);
                Utilities::ShowMessage_title_isError(failure, QStringLiteral("Error"), true);
                return;
            }
        }

        // 2. None: a new listing.
        if (existing.isEmpty()) {
            m_host.controlStatus(false);
            queueNewRow(product, listMode);
            return;
        }

        // 3. What a listing must match.
        const bool automatic = settings.replenishmentAuto();
        const QString conditionName = product->condition ? product->condition->message() : QString();
        const QString note =
            sameReplenishmentText(conditionName, QStringLiteral("New")) ? QString() : product->conditionNote;
        const QString channelFilter = settings.replenishmentFulfilledBy();
        const bool showAll = settings.replenishmentShowAll();
        m_host.controlStatus(false);
        drawReplenishmentStatus();

        // 4. The candidates, in search order, and their channels.
        QList<ReplishmentProduct> candidates;
        QStringList channels;
        for (ReplishmentProduct listing : existing) {
            if (!foundByFNSKU) {
                if (automatic && !sameReplenishmentText(channelFilter, QStringLiteral("All")) &&
                    !sameReplenishmentText(listing.fulfillmentby, channelFilter)) {
                    continue;
                }
                if (!showAll && !sameReplenishmentText(listing.condition, conditionName)) continue;
                if (!showAll && automatic && !sameReplenishmentText(listing.condition, QStringLiteral("New")) &&
                    !sameReplenishmentText(listing.note, note)) {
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
            m_host.controlStatus(false);
            queueNewRow(product, listMode);
            return;
        }

        // 6. Their stock.
        getFBAInventory(candidates);

        // 7. One channel and automatic replenishment: the first candidate.
        if (settings.replenishmentAuto() && channels.size() == 1) {
            queueRows(product, listMode, {candidates.first()});
            return;
        }

        // 8. The seller chooses.
        m_host.IAmFree();
        qint64 action = ReplishmentSKU::kRejected;
        QList<ReplishmentProduct> answered;
        {
            auto window = std::make_unique<ReplishmentSKU>(m_host.hostWindow());
            window->products = candidates;
            window->theProduct = *product;
            Modal::run(*window);
            action = window->selectedAction;
            answered = window->products;
        }
        drawReplenishmentStatus();

        if (action == ReplishmentSKU::kRejected) {
            m_host.setAmazonDetails(nullptr);
        } else if (action == ReplishmentSKU::kRelistNewSKU) {
            queueNewRow(product, listMode);
        } else if (action == ReplishmentSKU::kRelistExisting) {
            QList<ReplishmentProduct> ticked;
            for (const ReplishmentProduct& p : answered) {
                if (p.isreplish) ticked.append(p);
            }
            // One task adds every ticked listing's row, in candidate order.
            queueRows(product, listMode, ticked);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// ============================================================================ stock refresh

void ReplenishmentRoad::getFBAInventory(QList<ReplishmentProduct>& listings) {
    try {
        // 1.
        postStatus(QStringLiteral("Get current inventory ..."));
        m_host.controlStatus(true);
        drawReplenishmentStatus();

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

        // 4.-7. Every page: the second at once, a pause before each later
        // one. The totals change only once every page has been read; a page
        // that fails is shown and leaves the quantities of the listings search.
        FBAInventoryAPI api = FBAInventoryAPI::InitUsingDefaultAccount();
        const PagesRead<GetInventorySummariesResponse> all =
            api.getInventorySummaries_allPages(skuList, [](int index) {
                if (index >= 2) Dispatch::runWaiting([] { Clock::instance().sleepFor(kInventoryPagePause); });
            });
        if (!all.whole()) {
            Utilities::ShowMessage_title_isError(all.error, QStringLiteral("Error"), true);
            return;
        }
        for (const GetInventorySummariesResponse& page : all.pages) applyInventoryPage(page, listings);
    } catch (const std::exception& e) {
        // A failed refresh leaves the quantities of the listings search.
        Log::write(QStringLiteral("getFBAInventory: %1").arg(QString::fromUtf8(e.what())));
    }
}
