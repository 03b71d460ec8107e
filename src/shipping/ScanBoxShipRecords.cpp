// The wizard's records are plain value holders; this unit makes sure each of
// their headers stands on its own.
#include "shipping/ScanBoxShipCarrier.h"
#include "shipping/ScanBoxShipPlacement.h"
#include "shipping/ScanBoxShipShipment.h"
#include "shipping/ScanBoxShipSummary.h"

static_assert(sizeof(ScanBoxShipPlacement) > 0 && sizeof(ScanBoxShipCarrier) > 0 &&
              sizeof(ScanBoxShipShipment) > 0 && sizeof(ScanBoxShipSummary) > 0);
