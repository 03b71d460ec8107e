#include "shipping/ShipmentNames.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"

#include <exception>

ShipmentNames::Outcome ShipmentNames::rename(const ScanBoxShipShipmentPtr& shipment, const QString& typed) {
    const QString name = Utilities::TrimString(typed);
    if (name.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter shipment name"), QStringLiteral("Invalid"), true);
        return Outcome::Refused;
    }
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to change the shipment name?"),
                                            QStringLiteral("Change Shipment Name"), false) != 1000) {
        return Outcome::Declined;
    }
    Outcome outcome = Outcome::Failed;
    m_host.setProcessStatus(QStringLiteral("Update Shipment Name ...."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        UpdateShipmentNameRequest request;
        request.name = name;
        const GeneralResponse reply =
            client.updateShipmentName_shipmentId_content(m_state.inboundPlanId, shipment->shipmentid, request);
        if (reply.hasError()) {
            Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        } else {
            shipment->name = name;
            for (Shipment& record : m_state._shipments) {
                if (record.shipmentId.value_or(QString()) == shipment->shipmentid) record.name = name;
            }
            outcome = Outcome::Renamed;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_host.controlStatus(false);
    return outcome;
}
