// Confirming the packing of the window's batch and handing it to the
// placement wizard (the work itself: PackingConfirmation).
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/PackingConfirmation.h"
#include "platform/Modal.h"
#include "shipping/OVScanBoxShipDone.h"
#include "sta/STAUtilities.h"

#include <QPushButton>

#include <exception>

namespace {

constexpr int kBeforeWizardMs = 200;
constexpr int kBeforeClosingMs = 500;

}  // namespace

void OVScanBoxShip::setupConfirmPacking() {
    cmdConfirmPackingInformation->setEnabled(true);
    connect(cmdConfirmPackingInformation, &QPushButton::clicked, this, [this] { cmdConfirmPackClicked(); });
}

void OVScanBoxShip::cmdConfirmPackClicked() { confirmPacking(); }

bool OVScanBoxShip::isValidComplete() {
    return PackingConfirmation(*this, this, _staid, Shipments, ScannedProducts).isValidComplete();
}

std::optional<SetPackingInformationRequest> OVScanBoxShip::getSetPackingRequest() const {
    // The request is built from the window's lists only.
    auto* self = const_cast<OVScanBoxShip*>(this);
    return PackingConfirmation(*self, self, _staid, Shipments, ScannedProducts).getSetPackingRequest();
}

bool OVScanBoxShip::setPackingInformation(const QString& planId) {
    return PackingConfirmation(*this, this, _staid, Shipments, ScannedProducts).setPackingInformation(planId);
}

bool OVScanBoxShip::generatePlacementOptions(const QString& planId) {
    return PackingConfirmation(*this, this, _staid, Shipments, ScannedProducts).generatePlacementOptions(planId);
}

int OVScanBoxShip::runShipmentWizard(const QString& planId) {
    OVScanBoxShipDone wizard(this);
    wizard.set_staid(_staid);
    wizard.setInboundPlanId(planId);
    if (m_sliceOverrideMs >= 0) wizard.setRunLoopSliceOverride(m_sliceOverrideMs);
    Modal::run(wizard);
    return wizard._action;
}

void OVScanBoxShip::confirmPacking() {
    if (!isValidComplete()) return;
    int action = 0;
    bool opened = false;
    try {
        controlStatus(true);
        runLoopSlice(kBeforeWizardMs);
        // A batch whose row cannot be read sends nothing (the error is shown).
        const std::optional<QString> planId = STAUtilities::readSTAInboundPlanId(_staid);
        const std::optional<QString> placementId =
            planId ? STAUtilities::readPlacementOptionId(_staid) : std::optional<QString>();
        bool ready = planId && placementId;
        // The packing information must be readable before anything is asked
        // of the marketplace (an unreadable expiry date is shown).
        if (ready && placementId->isEmpty()) ready = getSetPackingRequest().has_value();
        if (ready && placementId->isEmpty()) {
            // The marketplace may hold a placement the store missed: once one
            // is accepted, the packing information can no longer change.
            PackingConfirmation confirmation(*this, this, _staid, Shipments, ScannedProducts);
            switch (confirmation.settlePlacement(*planId)) {
            case PackingConfirmation::Placement::Unsettled:
                ready = false;
                break;
            case PackingConfirmation::Placement::Accepted:
                break;
            case PackingConfirmation::Placement::Open:
                ready = setPackingInformation(*planId) && generatePlacementOptions(*planId);
                if (ready) runLoopSlice(kBeforeWizardMs);
                break;
            }
        }
        if (ready) {
            controlStatus(false);
            opened = true;
            action = runShipmentWizard(*planId);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
    if (!opened || action != 1) return;
    runLoopSlice(kBeforeClosingMs);
    isForceClosing = true;
    if (const std::shared_ptr<ScanBoxShip_Delegate> d = m_delegate.lock()) d->ScanBoxWindowExit();
    close();
}
