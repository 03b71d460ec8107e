#include "shipping/ShippingHooks.h"

#include "feeds/FeedUtils.h"
#include "platform/Modal.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "shipping/OVScanBoxShipDone.h"
#include "sta/STAUtilities.h"

void ShippingHooks::install() {
    MainScreenServices::shared().openShipmentWizard = [](OVScanListController& screen, const QString& feedId) {
        openShipmentWizard(screen, feedId);
    };
}

void ShippingHooks::uninstall() { MainScreenServices::shared().openShipmentWizard = {}; }

void ShippingHooks::openShipmentWizard(OVScanListController& screen, const QString& feedId) {
    // A feed that cannot be read opens no wizard (the error is shown).
    const std::optional<QString> linked = FeedUtils::readFeedSTA(feedId);
    if (!linked || linked->isEmpty()) return;
    const QString staid = *linked;
    // A workflow whose row cannot be read opens no wizard (the error is shown).
    const std::optional<QString> planId = STAUtilities::readSTAInboundPlanId(staid);
    if (!planId) return;
    OVScanBoxShipDone wizard(&screen);
    wizard.set_staid(staid);
    wizard.setInboundPlanId(*planId);
    Modal::run(wizard);
}
