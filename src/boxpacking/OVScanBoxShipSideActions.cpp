// The packing window's side actions: cancel the workflow and start again,
// reset the packing, change the batch's contents, finish on the seller site,
// the help article and the printer settings; and emptying the window.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/FlowLayout.h"
#include "boxpacking/PackingConfirmation.h"
#include "boxpacking/PackingSettings.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "printing/OVPrinterSettings.h"
#include "shipping/PendingPlacements.h"
#include "sta/OVOpenSTA.h"
#include "sta/PlanCancellation.h"
#include "sta/UpdateSTAContent.h"
#include "sta/STAUtilities.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <exception>

namespace {

QPushButton* sideActionButton(const char* name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QString OVScanBoxShip::helpArticlePath() {
    return QStringLiteral("/hc/en-us/articles/32958283598221-Box-Content-Video-Tutorial-for-New-Workflow-starting-January-21st-2025");
}

void OVScanBoxShip::connectSideActions() {
    auto* bar = dynamic_cast<FlowLayout*>(cmdClose->parentWidget()->layout());
    QWidget* host = cmdClose->parentWidget();
    btnCancelWorkflow = sideActionButton("btnCancelWorkflow", QStringLiteral("Cancel Workflow"), host);
    btnFinishOnAmazon = sideActionButton("btnFinishOnAmazon", QStringLiteral("Finish on Amazon"), host);
    btnHelp = sideActionButton("btnHelp", QStringLiteral("Help"), host);
    btnPrinterSettings = sideActionButton("btnPrinterSettings", QStringLiteral("Printer Settings"), host);
    if (bar) {
        const int at = bar->indexOf(cmdClose);
        for (QPushButton* button : {btnPrinterSettings, btnHelp, btnFinishOnAmazon, btnCancelWorkflow}) {
            bar->insertWidget(at, button);
        }
    }
    connect(cmdRemaining, &QPushButton::clicked, this, [this] { cmdRemainingClick(); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdResetClick(); });
    connect(cmdChangeContent, &QPushButton::clicked, this, [this] { cmChangeContentClicked(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { exportClicked(); });
    connect(btnCancelWorkflow, &QPushButton::clicked, this, [this] { cmdCancelWorkflow(); });
    connect(btnFinishOnAmazon, &QPushButton::clicked, this, [this] { cmdFinishOnAmazon(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { cmdHelpClicked(); });
    connect(btnPrinterSettings, &QPushButton::clicked, this, [this] { cmdPrinterSettings(); });
}

void OVScanBoxShip::cmdCancelWorkflow() {
    try {
        // A plan id that cannot be read stops here (the error is shown): read
        // as "no plan", the plan would stay open at the marketplace while the
        // batch forgets it.
        const std::optional<QString> storedPlan = STAUtilities::readSTAInboundPlanId(_staid);
        if (!storedPlan) return;
        const QString planId = *storedPlan;
        if (!planId.isEmpty()) {
            const QString question =
                QStringLiteral("This will cancel the workflow '%1' and return to the items list.")
                    .arg(STAUtilities::getSTAName(_staid)) +
                QStringLiteral("\n\nNote, If you have already purchased shipping, charges may apply if the cancellation "
                               "is performed outside of a void window.") +
                QStringLiteral("\nThe window for Amazon Partnered Carriers is 24 hours for Small Parcel Delivery (SPD)") +
                QStringLiteral("\nand one hour for Less-Than-Truckload (LTL) carrier shipments.") +
                QStringLiteral("\n\nAre you sure want to cancel this workflow?");
            if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Confirm Cancel"), true) != kAlertFirstButton) {
                return;
            }
            runLoopSlice(200);
            bool cancelled = doCancelSTA(planId);
            // A plan the marketplace has already cancelled (an earlier
            // cancellation went through but the batch was not reset before
            // the program ended) refuses every new cancellation: the batch is
            // reset as after a cancellation, and the seller is told.
            if (!cancelled) cancelled = isPlanAlreadyCancelled(planId);
            // Whatever the marketplace answered, the window is usable again.
            doControlStatus_title(false, QString());
            if (!cancelled) return;
        }
        // A batch that cannot be reset keeps the window as it is (the error
        // is shown); with its plan cancelled at the marketplace, the next
        // Cancel Workflow resets it. The batch and the window's scanned
        // lines are reset together: all of it, or nothing.
        if (!STAUtilities::ResetBatch(_staid, packGroupIds())) return;
        clearPackingData(true);
        _staid.clear();
        startNewBatch(true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVScanBoxShip::doCancelSTA(const QString& inboundPlanId) {
    doControlStatus_title(true, QStringLiteral("Cancel Workflow ..."));
    runLoopSlice(200);
    const GeneralResponse reply = FulfillmentInbound2024::InitUsingDefaultAccount().cancelInboundPlan(inboundPlanId);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    // An earlier cancellation of the plan, its answer lost, is found to have
    // landed: told as a plan found cancelled.
    if (reply.settledFromState) {
        doControlStatus_title(false, QString());
        tellAlreadyCancelled(inboundPlanId);
        return true;
    }
    const QString operationId = reply.operationId.value_or(QString());
    if (!operationId.isEmpty()) {
        OperationStatus wait;
        wait.setDelegate(this);
        wait.pump = [this](int ms) { runLoopSlice(ms); };
        return wait.getOperationStatus_stepTitle(operationId, QStringLiteral("Cancel Workflow"));
    }
    doControlStatus_title(false, QString());
    return false;
}

bool OVScanBoxShip::isPlanAlreadyCancelled(const QString& inboundPlanId) {
    doControlStatus_title(true, QStringLiteral("Cancel Workflow ..."));
    QString error;
    const std::optional<bool> voided =
        PlanCancellation::isListedWithStatus(inboundPlanId, QStringLiteral("VOIDED"), &error);
    doControlStatus_title(false, QString());
    if (!voided) {
        Log::write(QStringLiteral("Cannot read whether the workflow %1 is cancelled: %2").arg(inboundPlanId, error));
        return false;
    }
    if (!*voided) return false;
    tellAlreadyCancelled(inboundPlanId);
    return true;
}

void OVScanBoxShip::tellAlreadyCancelled(const QString& inboundPlanId) {
    Utilities::ShowMessage_title_isError(
        QStringLiteral("The workflow %1 has already been cancelled on Amazon. It is now cancelled here as well.")
            .arg(inboundPlanId),
        QStringLiteral("Cancel Workflow"), false);
}

void OVScanBoxShip::cmdResetClick() {
    try {
        // A placement that cannot be read stops here (the error is shown):
        // read as "not placed", a placed batch's boxes would be cleared.
        const std::optional<QString> placement = STAUtilities::readPlacementOptionId(_staid);
        if (!placement) return;
        bool placed = !placement->isEmpty();
        if (!placed) {
            // A placement confirmation sent whose id the store missed (a stop
            // in between): the marketplace's state decides.
            const std::optional<QString> planId = STAUtilities::readSTAInboundPlanId(_staid);
            if (!planId) return;
            if (!planId->isEmpty() && PendingPlacements::of(_staid, *planId)) {
                controlStatus(true);
                const PackingConfirmation::Placement state =
                    PackingConfirmation(*this, this, _staid, Shipments, ScannedProducts).settlePlacement(*planId);
                controlStatus(false);
                if (state == PackingConfirmation::Placement::Unsettled) return;
                placed = state == PackingConfirmation::Placement::Accepted;
            }
        }
        if (placed) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("You cannot reset this data because Shipments has been confirmed on Amazon."),
                QStringLiteral("Invalid"), true);
            return;
        }
        if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to clear content in all boxes?\n\nData cannot be undo"),
                                                QStringLiteral("Reset"), false) != kAlertFirstButton) {
            return;
        }
        runLoopSlice(200);
        if (!resetAllData(true)) return;
        startNewBatch(false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVScanBoxShip::resetAllData(bool focusScanField) {
    // Nothing of the window goes before the store is reset: a reset that
    // fails (shown) leaves the window as it was.
    if (!STAUtilities::resetSTA(_staid, packGroupIds())) return false;
    clearPackingData(focusScanField);
    return true;
}

QStringList OVScanBoxShip::packGroupIds() const {
    QStringList ids;
    for (const ShipmentRowDataPtr& group : Shipments) ids << group->ShipmentID;
    return ids;
}

void OVScanBoxShip::clearPackingData(bool focusScanField) {
    mWarningBox.clear();
    chkEXPDate->setChecked(false);
    txtID->clear();
    Shipments.clear();
    reloadShipmentTable();
    ScannedProducts.clear();
    reloadProductTable();
    if (focusScanField) {
        txtID->clear();
        focusTheFNSKU();
    }
    controlFormState(false);
}

void OVScanBoxShip::cmChangeContentClicked() {
    UpdateSTAContent update(this);
    update.set_staid(QString(_staid));
    update.setAllproducts(getPendingItems(QString()));
    Modal::run(update);
    runLoopSlice(200);
    if (update.selectedAction() == 1) startNewBatch(true);
}

void OVScanBoxShip::cmdFinishOnAmazon() {
    try {
        OVOpenSTA link(this);
        link.setStaid(_staid);
        Modal::run(link);
        runLoopSlice(100);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanBoxShip::cmdHelpClicked() {
    try {
        const QString desk = PackingSettings::helpDeskBaseURL();
        if (desk.isEmpty()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("The help desk's address is not configured"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        Browser::open(QUrl(desk + helpArticlePath()));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanBoxShip::cmdPrinterSettings() {
    OVPrinterSettings settings(this);
    Modal::run(settings);
    runLoopSlice(100);
}
