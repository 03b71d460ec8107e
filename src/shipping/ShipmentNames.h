#pragma once
// Renames a confirmed shipment at the marketplace: the name trimmed, a
// blank name refused, the seller asked, one request (no operation to wait
// for); only a success changes the record's name. GUI thread.
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"

class ShipmentNames {
public:
    enum class Outcome { Renamed, Refused, Declined, Failed };

    ShipmentNames(ShipmentWizardHost& host, ShipmentWizardState& state) : m_host(host), m_state(state) {}

    // `typed` is the name field's text. Refused: blank (the message is shown);
    // Declined: the seller answered no; Failed: the marketplace's error or an
    // exception was shown and the name stays.
    Outcome rename(const ScanBoxShipShipmentPtr& shipment, const QString& typed);

private:
    ShipmentWizardHost& m_host;
    ShipmentWizardState& m_state;
};
