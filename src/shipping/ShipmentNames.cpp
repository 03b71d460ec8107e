/*
 * Renames one confirmed shipment after checking the typed text and asking the seller. The request
 * runs as a busy step of the host, and its success updates both the row passed in and the matching
 * record in the shared state, so later row rebuilds show the new name.
 */
#include "shipping/ShipmentNames.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"


ShipmentNames::Outcome ShipmentNames::rename(const ScanBoxShipShipmentPtr& shipment, const QString& typed) {
    const QString name = Utilities::TrimString(typed);
    if (name.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter shipment name"), QStringLiteral("Invalid"), true);
        return Outcome::Refused;
    }
    // The answer 1000 is the only one that goes on; any other counts as declined, before a request
    // is made.
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to change the shipment name?"),
                                            QStringLiteral("Change Shipment Name"), false) != 1000) {
        return Outcome::Declined;
    }
    const bool renamed = m_host.runStep(QStringLiteral("Update Shipment Name ...."), [&] {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        UpdateShipmentNameRequest request;
        request.name = name;
        const GeneralResponse reply =
            client.updateShipmentName_shipmentId_content(m_state.inboundPlanId, shipment->shipmentid, request);
        if (reply.hasError()) {
            Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
            return false;
        }
        // Reached only after an error-free reply, so a refused name never appears locally.
        shipment->name = name;
        for (Shipment& record : m_state._shipments) {
            if (record.shipmentId.value_or(QString()) == shipment->shipmentid) record.name = name;
        }
        return true;
    });
    return renamed ? Outcome::Renamed : Outcome::Failed;
}
