#pragma once
// The wizard's shipments and their confirmation: the shipment records of
// every placement option, whether all are confirmed, the stored Shipments
// rows (rewritten in one save), the transportation confirmation and the
// refresh of the confirmed shipments. GUI thread.
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"

#include <QMap>

#include <optional>

class ShipmentConfirmation {
public:
    ShipmentConfirmation(ShipmentWizardHost& host, ShipmentWizardState& state) : m_host(host), m_state(state) {}

    // _shipments: the record of every shipment id of every placement option;
    // a record that cannot be read is left out, its error shown.
    void getShipments();
    std::optional<Shipment> getShipment(const QString& shipmentId);
    static bool allShipmentConfirmed(const QList<Shipment>& shipments);
    // Deletes the batch's Shipments rows and inserts one per record of
    // _shipments, all in one save; a failed save is shown and answers false.
    bool saveShipments();
    bool savetransportationOptionId_transportationOptionId(const QString& shipmentId,
                                                           const QString& transportationOptionId);
    // The body of the transportation confirmation: per shipment of the
    // placement option, in its order, the option `transportation` maps it to.
    static ConfirmTransportationOptionsRequest transportationRequest(const PlacementOption& placement,
                                                                     const QMap<QString, QString>& transportation);
    // Confirms the placement's shipments with the options `*transportation`
    // maps them to. When an earlier confirmation whose answer was lost holds
    // carriers already, nothing is sent and `*transportation` becomes what
    // the marketplace holds.
    bool confirmTransportationOptions(const PlacementOption& placement, QMap<QString, QString>* transportation);
    bool getConfirmedShipments(const PlacementOption& placement);

private:
    ShipmentWizardHost& m_host;
    ShipmentWizardState& m_state;
};
