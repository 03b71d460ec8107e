// The wizard's step entry points: each forwards to the duty class that does
// the work and then updates the controls.
#include "shipping/OVScanBoxShipDone.h"

#include "app/Utilities.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "shipping/PendingPlacements.h"
#include "shipping/ScanBoxShipShipmentDetail.h"
#include "shipping/ShipmentBoxContentLabels.h"
#include "shipping/ShipmentCollectionView.h"
#include "shipping/ShipmentPackageLabels.h"
#include "sta/STAUtilities.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

// ============================================================================ placement

void OVScanBoxShipDone::listPlacementOptions() { m_placement.listPlacementOptions(); }

void OVScanBoxShipDone::showPlacementOptions() {
    // The option chosen on the placement tab stays chosen while it is listed.
    // A choice whose confirmation was sent and not accepted comes first when the wizard opens.
    const std::optional<PlacementOption> chosen = selectedPlacementOption();
    const std::optional<QString> preselected =
        m_placement.showPlacementOptions(chosen ? chosen->placementOptionId.value_or(QString()) : m_pendingChoiceId);
    cboPlaceementOptions->clear();
    for (const ScanBoxShipPlacementPtr& line : m_state._dtPlacement) cboPlaceementOptions->addItem(line->name);
    if (preselected) {
        cboPlaceementOptions->setCurrentIndex(cboPlaceementOptions->findText(*preselected, Qt::MatchExactly));
        cboPlaceementOptions->setEditText(*preselected);
    }
    // A confirmed placement is fixed.
    if (!m_state.PlacementOptionId.isEmpty()) cboPlaceementOptions->setEnabled(false);
}

std::optional<PlacementOption> OVScanBoxShipDone::selectedPlacementOption() const {
    return m_placement.selectedPlacementOption();
}

bool OVScanBoxShipDone::confirmPlacementOption(const PlacementOption& option, QString* confirmedId) {
    return m_placement.confirmPlacementOption(option, confirmedId);
}

bool OVScanBoxShipDone::savePlacementOptionId(const QString& placementOptionId) {
    return m_placement.savePlacementOptionId(placementOptionId);
}

// ============================================================================ transportation

bool OVScanBoxShipDone::generateTransportations() { return m_transportation.generateTransportations(); }
bool OVScanBoxShipDone::listTransportationOptions() { return m_transportation.listTransportationOptions(); }
bool OVScanBoxShipDone::listShipmentBoxes() { return m_transportation.listShipmentBoxes(); }

void OVScanBoxShipDone::rebind_reloadShipment(bool rebind, bool reload) {
    const std::optional<PlacementOption> placement = selectedPlacementOption();
    if (reload) m_state._deliveryWindowOptions.clear();
    if (rebind) {
        // The carrier text outlives the rebuilt lines.
        const QString text = cboShippingCarrier->currentText();
        m_transportation.rebuildCarrierRows(placement);
        cboShippingCarrier->clear();
        for (const ScanBoxShipCarrierPtr& row : m_state._dtCarrier) cboShippingCarrier->addItem(row->name);
        cboShippingCarrier->setCurrentIndex(-1);
        cboShippingCarrier->setEditText(text);
    }
    std::optional<TransportationOption> carrier = selectedShippingCarrier();
    if (!carrier) {
        if (const ScanBoxShipCarrierPtr row = m_transportation.defaultCarrierRow()) {
            cboShippingCarrier->setCurrentIndex(cboShippingCarrier->findText(row->name, Qt::MatchExactly));
            cboShippingCarrier->setEditText(row->name);
            carrier = selectedShippingCarrier();
        }
    }
    lblPlacementOption->setText(placement ? m_placement.lineOf(*placement) : QString());
    m_state._sumamary.shipmentcount = placement ? placement->shipments() : 0;
    m_state._sumamary.placement = placement ? placement->total() : 0;
    m_state._sumamary.shippingfee = 0;
    if (carrier) {
        // The chosen carrier's fee over every shipment of the option.
        for (const ScanBoxShipCarrierPtr& row : m_state._dtCarrier) {
            if (row->transportationOptionId == carrier->transportationOptionId.value_or(QString())) {
                m_state._sumamary.shippingfee = row->fees;
                break;
            }
        }
        controlDeliveryWindowOptionsMode();
        checkIfNeedDownloadDeliveryWindowOption();
    }
    showShipments(reload);
    showSummary();
    controlDeliveryWindowOptionsMode();
}

std::optional<TransportationOption> OVScanBoxShipDone::selectedShippingCarrier() const {
    return m_transportation.selectedShippingCarrier();
}

std::optional<TransportationOption> OVScanBoxShipDone::selectedShippingCarrierByShipmentId(
    const QString& shipmentId) const {
    return m_transportation.selectedShippingCarrierByShipmentId(shipmentId);
}

QMap<QString, QString> OVScanBoxShipDone::getShipmentTransportation() const {
    return m_transportation.getShipmentTransportation(selectedPlacementOption());
}

void OVScanBoxShipDone::showShipments(bool reload) {
    if (reload) {
        m_state.shipDate = getShipDate();
        m_transportation.rebuildShipmentRows(selectedPlacementOption(), m_state.shipDate, Utilities::isEUMetric());
    }
    refreshShipments();
}

void OVScanBoxShipDone::refreshShipments() {
    // A day no window starts on would only be refused: the tiles start on the first window's day.
    if (m_state._showDeliveryWindow) m_windows.startOnFirstWindows();
    reloadViews();
    if (!m_state._dtShipments.isEmpty()) {
        showSelectedShipment(m_state._dtShipments.first());
    } else {
        DisableShipment();
    }
}

// ============================================================================ delivery windows

void OVScanBoxShipDone::controlDeliveryWindowOptionsMode() {
    const bool before = m_state._showDeliveryWindow;
    m_windows.controlDeliveryWindowOptionsMode(selectedShippingCarrier());
    // The tiles show or hide their date pickers with the mode.
    if (before != m_state._showDeliveryWindow) reloadViews();
}

void OVScanBoxShipDone::checkIfNeedDownloadDeliveryWindowOption() {
    m_windows.checkIfNeedDownloadDeliveryWindowOption(selectedPlacementOption());
}

bool OVScanBoxShipDone::confirmDeliveryWindowOptions() { return m_windows.confirmDeliveryWindowOptions(); }

// ============================================================================ confirmation

bool OVScanBoxShipDone::isValid2Confirm() {
    if (!selectedPlacementOption()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select a placement option to confirm"),
                                             QStringLiteral("Invalid"), true);
        return false;
    }
    const std::optional<TransportationOption> carrier = selectedShippingCarrier();
    if (!carrier) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select a carrier"), QStringLiteral("Invalid"), true);
        return false;
    }
    if (carrier->isComfirmWindow()) {
        // The windows a lost answer left unread are read before the days are matched.
        m_windows.listMissingDeliveryWindowOptions(selectedPlacementOption());
        if (!m_windows.chooseDeliveryWindows()) return false;
    }
    return Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure to confirm the selected placement and carrier?") +
                                                   QStringLiteral("\n\nIf options are confirmed, you cannot change it."),
                                               QStringLiteral("Confirm"), false) == 1000;
}

void OVScanBoxShipDone::cmdConfirmClicked() {
    if (confirmTitleCloses()) {
        _action = 1;
        done(1);
        return;
    }
    if (!isValid2Confirm()) return;
    runLoopSlice(kSliceMs);
    runConfirmation();
    controlStatus(false);
}

std::optional<PlacementOption> OVScanBoxShipDone::placementToConfirm(QString& placementId) {
    // The stored placement decides; unread, nothing is confirmed or bought.
    const std::optional<QString> stored = STAUtilities::readPlacementOptionId(m_state._staid);
    if (!stored) return std::nullopt;
    // A placement the marketplace accepted while the store missed it counts as stored.
    placementId = !stored->isEmpty() ? *stored : m_state.PlacementOptionId;
    const std::optional<PlacementOption> shown = selectedPlacementOption();
    if (placementId.isEmpty()) return shown;
    std::optional<PlacementOption> fixed;
    for (const PlacementOption& option : m_state._placementOptions) {
        if (option.placementOptionId.value_or(QString()).compare(placementId, Qt::CaseInsensitive) == 0) fixed = option;
    }
    if (!fixed) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The placement option %1 confirmed for this workflow is no longer listed by Amazon.")
                .arg(placementId),
            QStringLiteral("Invalid"), true);
        return std::nullopt;
    }
    placementId = fixed->placementOptionId.value_or(QString());
    if (!shown || shown->placementOptionId != fixed->placementOptionId) {
        // Another option is on the screen: nothing is bought for it.
        showConfirmedPlacement(*fixed);
        return std::nullopt;
    }
    return fixed;
}

void OVScanBoxShipDone::showConfirmedPlacement(const PlacementOption& fixed) {
    // The wizard turns to the confirmed option for the seller to check.
    m_state.PlacementOptionId = fixed.placementOptionId.value_or(QString());
    showPlacementOptions();
    rebind_reloadShipment(true, true);
    Utilities::ShowMessage_title_isError(
        QStringLiteral("A placement option is already confirmed for this workflow: %1.").arg(m_placement.lineOf(fixed)) +
            QStringLiteral("\n\nIts shipments are shown now. Please check the carrier and confirm again."),
        QStringLiteral("Invalid"), true);
}

void OVScanBoxShipDone::keepHeldPlacement(const QString& heldId) {
    // The batch's placement from now on, stored as an accepted option found
    // at the opening is: a failed save is shown, and the next Confirm stores
    // it, sending nothing.
    m_state.PlacementOptionId = heldId;
    if (savePlacementOptionId(heldId)) PendingPlacements::remove(m_state._staid);
    for (const PlacementOption& option : m_state._placementOptions) {
        if (option.placementOptionId.value_or(QString()).compare(heldId, Qt::CaseInsensitive) == 0) {
            showConfirmedPlacement(option);
            return;
        }
    }
    showPlacementOptions();
    Utilities::ShowMessage_title_isError(
        QStringLiteral("The placement option %1 confirmed for this workflow is no longer listed by Amazon.").arg(heldId),
        QStringLiteral("Invalid"), true);
}

void OVScanBoxShipDone::keepHeldCarrier(const QMap<QString, QString>& held) {
    const QString name = m_transportation.carrierNameOf(held.first());
    if (!name.isEmpty()) {
        cboShippingCarrier->setCurrentIndex(cboShippingCarrier->findText(name, Qt::MatchExactly));
        cboShippingCarrier->setEditText(name);
    }
    Utilities::ShowMessage_title_isError(
        QStringLiteral("Amazon already holds a carrier for this workflow: %1.").arg(name.isEmpty() ? held.first() : name) +
            QStringLiteral("\n\nIt is kept; the carrier chosen now was not sent."),
        QStringLiteral("Carrier"), false);
}

void OVScanBoxShipDone::runConfirmation() {
    try {
        QString placementId;
        const std::optional<PlacementOption> placement = placementToConfirm(placementId);
        if (!placement) return;
        // The carrier shown now is the carrier sent: its option per shipment
        // of the placement is taken once, for the windows, the request and
        // the stored rows, before anything is sent.
        const std::optional<TransportationOption> carrier = selectedShippingCarrier();
        QMap<QString, QString> transportation = m_transportation.getShipmentTransportation(placement);
        if (placementId.isEmpty()) {
            placementId = placement->placementOptionId.value_or(QString());
            // Written down before it leaves: a stop before its id is stored
            // is settled from the marketplace on the next opening.
            PendingPlacement pending{m_state._staid, m_state.inboundPlanId, placementId, Clock::instance().now()};
            if (!PendingPlacements::add(pending)) {
                Utilities::ShowMessage_title_isError(
                    QStringLiteral("The placement option cannot be confirmed: the settings file cannot be written."),
                    QStringLiteral("Error"), true);
                return;
            }
            QString confirmedId;
            if (!confirmPlacementOption(*placement, &confirmedId)) return;
            if (confirmedId.compare(placementId, Qt::CaseInsensitive) != 0) {
                // An earlier confirmation whose answer was lost holds another
                // option: that one is the batch's, and nothing is bought for
                // the shipments on the screen.
                keepHeldPlacement(confirmedId);
                return;
            }
        }
        // Confirmed at the marketplace: fixed from here on, also when it
        // cannot be stored now (the next Confirm stores it, sending nothing).
        m_state.PlacementOptionId = placementId;
        showPlacementOptions();
        // No carrier is bought for a placement the batch does not hold.
        if (!savePlacementOptionId(placementId)) return;
        PendingPlacements::remove(m_state._staid);
        // No carrier is bought without its local record; the record names a
        // carrier only once it is bought, so a refused one can be replaced.
        if (!saveShipments()) return;
        if (carrier && carrier->isComfirmWindow() && !confirmDeliveryWindowOptions()) return;
        const QMap<QString, QString> chosen = transportation;
        if (!confirmTransportationOptions(*placement, &transportation)) return;
        // The carriers an earlier confirmation whose answer was lost bought are the ones kept.
        if (transportation != chosen) keepHeldCarrier(transportation);
        m_transportationConfirmed = true;
        cboShippingCarrier->setEnabled(false);
        for (Shipment& record : m_state._shipments) {
            const QString id = record.shipmentId.value_or(QString());
            if (transportation.contains(id)) record.selectedTransportationOptionId = transportation.value(id);
        }
        // The carrier is bought: a failed save is shown and the shipments
        // are still read back from the marketplace (the next opening
        // rewrites the rows from there).
        saveShipments();
        if (!m_confirmation.getConfirmedShipments(*placement)) return;
        reloadViews();
        selectTab(QStringLiteral("final"));
        runLoopSlice(kShortSliceMs);
        cmdConfirm->setText(QStringLiteral("Done"));
        m_confirmed = true;
        cmdCancel->setEnabled(false);
        cmdPrevious->setEnabled(false);
        cmdNext->setEnabled(false);
        refreshShipments();
        const qsizetype n = placement->shipmentIds.value_or(QStringList()).size();
        Utilities::ShowMessage_title_isError(
            QStringLiteral("%1 shipment%2 created successfully!").arg(n).arg(n < 2 ? QString() : QStringLiteral("s")),
            QStringLiteral("Shipment Created"), false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVScanBoxShipDone::confirmTransportationOptions(const PlacementOption& placement,
                                                     QMap<QString, QString>* transportation) {
    return m_confirmation.confirmTransportationOptions(placement, transportation);
}

bool OVScanBoxShipDone::saveShipments() { return m_confirmation.saveShipments(); }
void OVScanBoxShipDone::getShipments() { m_confirmation.getShipments(); }

bool OVScanBoxShipDone::allShipmentConfirmed(const QList<Shipment>& shipments) {
    return ShipmentConfirmation::allShipmentConfirmed(shipments);
}

bool OVScanBoxShipDone::getConfirmedShipments() {
    const std::optional<PlacementOption> placement = selectedPlacementOption();
    if (!placement) return false;
    return m_confirmation.getConfirmedShipments(*placement);
}

ScanBoxShipShipmentPtr OVScanBoxShipDone::getSelectedConfirmShipment() const {
    const QString shown = lblShipmentId->text();
    for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
        if (row->shipmentConfirmationId && *row->shipmentConfirmationId == shown) return row;
    }
    return nullptr;
}

// ============================================================================ confirmed shipments and names

void OVScanBoxShipDone::setShipmentPanelEnabled(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(cmdUpdateShipmentName), static_cast<QWidget*>(cboPageType),
                             static_cast<QWidget*>(cmdDownloadLabel), static_cast<QWidget*>(cboBoxes),
                             static_cast<QWidget*>(cboBoxLabels), static_cast<QWidget*>(cboBoxPrinter),
                             static_cast<QWidget*>(cmdPtintBox2D), static_cast<QWidget*>(cmdViewBox2D)}) {
        control->setEnabled(enabled);
    }
}

void OVScanBoxShipDone::showSelectedShipment(const ScanBoxShipShipmentPtr& shipment) {
    if (!shipment || selectedTab() != QLatin1String("final")) return;
    cboBoxes->clear();
    lblShipmentId->setText(shipment->shipmentConfirmationId.value_or(QString()));
    txtShipmentName->setText(shipment->name);
    setShipmentPanelEnabled(true);
    m_boxLabels->loadBoxes(m_state._Boxes, shipment->shipmentid);
}

void OVScanBoxShipDone::DisableShipment() {
    lblShipmentId->clear();
    txtShipmentName->clear();
    setShipmentPanelEnabled(false);
}

void OVScanBoxShipDone::cmdUpdateShipmentNameClicked() {
    const ScanBoxShipShipmentPtr shipment = getSelectedConfirmShipment();
    if (!shipment) return;
    const ShipmentNames::Outcome outcome = m_names.rename(shipment, txtShipmentName->text());
    if (outcome == ShipmentNames::Outcome::Refused) {
        txtShipmentName->setFocus();
    } else if (outcome == ShipmentNames::Outcome::Renamed) {
        vwConfirmedShipment->reloadData(m_state._dtShipments, m_state._showDeliveryWindow, this);
    }
}

void OVScanBoxShipDone::ShipmentViewClick(const ScanBoxShipShipmentPtr& shipment) { showSelectedShipment(shipment); }

void OVScanBoxShipDone::ShipmentViewDetailClick(const ScanBoxShipShipmentPtr& shipment) {
    if (!shipment) return;
    ScanBoxShipShipmentDetail::runForShipment(this, *shipment, m_state._Boxes, m_state._staid);
}

// ============================================================================ labels

void OVScanBoxShipDone::loadPageType() { ShipmentPackageLabels::loadPageType(cboPageType); }

void OVScanBoxShipDone::loadBox2dLabels() { m_boxLabels->loadBox2dLabels(); }

void OVScanBoxShipDone::cmdGetLabelClicked() {
    const ScanBoxShipShipmentPtr shipment = getSelectedConfirmShipment();
    m_packageLabels->cmdGetLabelClicked(cboPageType, shipment.get(), m_state._Boxes);
}

void OVScanBoxShipDone::cmdViewBox2DClicked() { doPrint2DBarcode(true); }

void OVScanBoxShipDone::cmdPrint2DClicked() { doPrint2DBarcode(false); }

void OVScanBoxShipDone::doPrint2DBarcode(bool preview) {
    const ScanBoxShipShipmentPtr shipment = getSelectedConfirmShipment();
    m_boxLabels->doPrint2DBarcode(preview, shipment.get(), m_state._Boxes);
}
