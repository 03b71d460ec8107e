#include "inbound/TransportationModels.h"

bool TransportationOption::isComfirmWindow() const {
    return preconditions && preconditions->contains(QStringLiteral("CONFIRMED_DELIVERY_WINDOW"), Qt::CaseSensitive);
}

float TransportationOption::fees() const {
    if (!quote || !quote->cost) return 0;
    return quote->cost->amount;
}
