#pragma once
// One line of the wizard's carrier choice: a carrier of the chosen placement
// option, its fee summed over the option's shipments.
#include <QString>

#include <memory>

struct ScanBoxShipCarrier {
    // The id of the first transportation option of this carrier, in list order.
    QString transportationOptionId;
    // The carrier's alpha code.
    QString code;
    // The carrier's name, with " (Amazon Partnered)" for a partnered option:
    // the line shown and the key that maps the choice's text back.
    QString name;
    // The quotes of this carrier's options summed over the option's shipments.
    float fees = 0;
    QString shippingMode;
    // The option's preconditions joined with ";" (empty without any).
    QString notes;
    QString shippingSolution;
};

using ScanBoxShipCarrierPtr = std::shared_ptr<ScanBoxShipCarrier>;
