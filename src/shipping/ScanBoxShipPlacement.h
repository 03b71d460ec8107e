#pragma once
// One line of the wizard's placement-option choice: the marketplace's option
// with its shipment count, discounts, fees and total, and the text shown.
#include <QString>

#include <memory>

struct ScanBoxShipPlacement {
    // The marketplace's placement option id.
    QString placementOptionId;
    // "Option %d (%d shipment%@, %.02f discount, %.02f fees)": the line shown,
    // and the key that maps the choice's text back to the option.
    QString name;
    // The number of shipments of the option (whole, held as an amount).
    float shipment = 0;
    float discount = 0;
    float fee = 0;
    // fee less discount.
    float total = 0;
};

using ScanBoxShipPlacementPtr = std::shared_ptr<ScanBoxShipPlacement>;
