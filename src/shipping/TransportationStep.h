#pragma once
// The wizard's carriers: generates transportation options for every open
// placement option (the confirmed one alone once a placement is confirmed;
// none when a transportation is stored), lists the small-parcel ground ones
// and the boxes of those options' shipments, builds the carrier
// lines of the chosen placement option (one per carrier and solution, fees
// summed), the shipment tiles, and answers the chosen carrier's option per
// shipment. GUI thread.
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"

#include <QMap>

#include <optional>
#include <stdexcept>

// Raised when the chosen carrier has no option for a shipment to confirm.
class CarrierNotFound : public std::runtime_error {
public:
    CarrierNotFound() : std::runtime_error("Something is wrong: Cannot find shipping carrier") {}
};

class TransportationStep {
public:
    static inline const QString kGroundSmallParcel = QStringLiteral("GROUND_SMALL_PARCEL");
    static inline const QString kPartnered = QStringLiteral("AMAZON_PARTNERED_CARRIER");

    TransportationStep(ShipmentWizardHost& host, ShipmentWizardState& state) : m_host(host), m_state(state) {}

    bool generateTransportations();
    bool generateTransportationOption(const PlacementOption& option);
    bool listTransportationOptions();
    bool listTransportationOption(const PlacementOption& option);
    bool listShipmentBoxes();
    bool listShipmentBox(const Shipment& shipment);

    // The generate body of one placement option at the ship date.
    static GenerateTransportationOptionsRequest generateRequest(const PlacementOption& option, const QDateTime& shipDate);
    // The ship date as "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" (UTC).
    static QString readyToShipText(const QDateTime& shipDate);

    // Rebuilds _dtCarrier for the placement option (none: no lines).
    void rebuildCarrierRows(const std::optional<PlacementOption>& placement);
    // The row to preselect when no carrier is chosen: the last partnered row.
    ScanBoxShipCarrierPtr defaultCarrierRow() const;
    // The carrier's line name of an option ("UPS (Amazon Partnered)"); of a
    // listed option's id (empty when none is listed).
    static QString carrierNameOf(const TransportationOption& option);
    QString carrierNameOf(const QString& transportationOptionId) const;
    // The option behind the carrier choice's text.
    std::optional<TransportationOption> selectedShippingCarrier() const;
    std::optional<TransportationOption> selectedShippingCarrierByShipmentId(const QString& shipmentId) const;
    // Shipment id -> the chosen carrier's option, for every shipment of the
    // placement option (the carrier shown is the carrier sent, also after a
    // failed confirmation of another one); throws CarrierNotFound.
    QMap<QString, QString> getShipmentTransportation(const std::optional<PlacementOption>& placement) const;
    // Rebuilds _dtShipments for the placement option from _shipments and _Boxes.
    void rebuildShipmentRows(const std::optional<PlacementOption>& placement, const QDateTime& shipDate, bool metric);

private:
    ShipmentWizardHost& m_host;
    ShipmentWizardState& m_state;
};
