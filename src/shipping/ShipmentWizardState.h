#pragma once
// The working lists of the placement wizard, shared by its steps. Lives as
// long as the wizard window; nothing of it is stored.
#include "inbound/DeliveryWindowModels.h"
#include "inbound/PlacementModels.h"
#include "inbound/ShipmentModels.h"
#include "inbound/TransportationModels.h"
#include "shipping/ScanBoxShipCarrier.h"
#include "shipping/ScanBoxShipPlacement.h"
#include "shipping/ScanBoxShipShipment.h"
#include "shipping/ScanBoxShipSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct ShipmentWizardState {
    // Set by the caller.
    QString _staid;
    QString inboundPlanId;
    // The placement option id stored on the batch when the wizard is shown.
    QString PlacementOptionId;

    QList<PlacementOption> _placementOptions;
    QList<ScanBoxShipPlacementPtr> _dtPlacement;
    QList<Shipment> _shipments;
    QList<TransportationOption> _transportationOptions;
    QList<ScanBoxShipCarrierPtr> _dtCarrier;
    QList<Box> _Boxes;
    QList<ScanBoxShipShipmentPtr> _dtShipments;
    QList<DeliveryWindowOption> _deliveryWindowOptions;
    ScanBoxShipSummary _sumamary;
    bool _showDeliveryWindow = false;
    // The wizard's ship date as last read (the ready-to-ship start).
    QDateTime shipDate;

    // The placement options still open to the seller: every listed one until
    // a placement is confirmed, then the confirmed one alone (none when the
    // marketplace no longer lists it).
    QList<PlacementOption> openPlacementOptions() const {
        if (PlacementOptionId.isEmpty()) return _placementOptions;
        for (const PlacementOption& option : _placementOptions) {
            if (option.placementOptionId.value_or(QString()).compare(PlacementOptionId, Qt::CaseInsensitive) == 0) {
                return {option};
            }
        }
        return {};
    }
    // The shipment records of the open placement options.
    QList<Shipment> openShipments() const {
        QStringList ids;
        for (const PlacementOption& option : openPlacementOptions()) ids += option.shipmentIds.value_or(QStringList());
        QList<Shipment> open;
        for (const Shipment& shipment : _shipments) {
            if (ids.contains(shipment.shipmentId.value_or(QString()))) open.append(shipment);
        }
        return open;
    }
};
