// Replenishment scanning from the main screen: the named entry points hand
// the scan's product to the screen's ReplenishmentRoad.
#include "scanlist/OVScanListController.h"

#include "feeds/ListingItem.h"
#include "scanlist/ReplenishmentRoad.h"

void OVScanListController::processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                            const QString& listMode) {
    m_replenishment->processReplenishmentSKU_listMode(product, listMode, current_replinish_Product.get());
}

void OVScanListController::getFBAInventory(QList<ReplishmentProduct>& listings) {
    m_replenishment->getFBAInventory(listings);
}
