/*
 * Holds the shared frame in which the wizard's steps run: one method wraps a step in the busy
 * state and turns exceptions into a plain false, the other turns the reply of an asynchronous
 * request into a final yes or no.
 */
#include "shipping/ShipmentWizardHost.h"

#include "app/Utilities.h"
#include "inbound/InboundSharedModels.h"

#include <exception>

bool ShipmentWizardHost::runStep(const QString& status, const std::function<bool()>& work) {
    bool result = false;
    setProcessStatus(status);
    controlStatus(true);
    try {
        // The slice is inside the try block, so an exception from it also ends the busy state
        // below.
        runLoopSlice(kSliceMs);
        result = work();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        result = false;
    }
    controlStatus(false);
    return result;
}

bool ShipmentWizardHost::awaitOperation(const GeneralResponse& reply, const QString& stepTitle, bool showWarnings,
                                        const QString& errorTitle, QMap<QString, QString>* held) {
    // Cleared before any outcome is known, so entries afterwards can only come from a confirmation
    // already settled.
    if (held) held->clear();
    // A confirmation found confirmed in the marketplace's state has nothing to wait for.
    if (reply.settledFromState) {
        if (held) *held = reply.heldOptions;
        return true;
    }
    if (reply.operationId && !reply.operationId->isEmpty()) {
        return waitForOperation(*reply.operationId, stepTitle, showWarnings);
    }
    if (reply.hasError()) Utilities::ShowMessage_title_isError(reply.errorText(), errorTitle, true);
    return false;
}

void ShipmentWizardHost::showPageFailure(const QString& error) {
    Utilities::ShowMessage_title_isError(error, QStringLiteral("Error"), true);
}
