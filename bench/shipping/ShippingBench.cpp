// The placement wizard's carriers tab rebuilt for a large plan, offscreen:
// 5 placement options of 10 shipments, each shipment with 40 listed boxes of
// 3 items and 4 carrier quotes (one of them freight). One rebuild makes the
// carrier lines, the shipment tiles of both views and the summary (GUI
// thread, under 20 ms). No request is sent: the partnered carrier needs no
// delivery window.
#include "app/Settings.h"
#include "shipping/OVScanBoxShipDone.h"

#include <QComboBox>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// In all 50 shipments, 2,000 boxes, 6,000 box items and 200 carrier quotes.
constexpr int kOptions = 5;
constexpr int kShipmentsPerOption = 10;
constexpr int kBoxesPerShipment = 40;

// Builds one carrier offer for a shipment; a negative cost stands for an offer without a price and
// leaves its quote unset.
TransportationOption quote(const QString& id, const QString& shipment, const QString& placement, const char* mode,
                           const char* solution, const char* code, const char* name, double cost) {
    TransportationOption option;
    option.transportationOptionId = id;
    option.shipmentId = shipment;
    option.placementOptionId = placement;
    option.shippingMode = QLatin1String(mode);
    option.shippingSolution = QLatin1String(solution);
    option.carrier = Carrier{};
    option.carrier->alphaCode = QLatin1String(code);
    option.carrier->name = QLatin1String(name);
    // Zero still counts as a price: it makes a quote with the amount 0.
    if (cost >= 0) {
        // Quote and cost are each given a value before anything is written through them.
        option.quote = Quote{};
        option.quote->cost = Currency{};
        option.quote->cost->amount = float(cost);
    }
    return option;
}

// Writes straight into the wizard's state. Options, shipments, boxes and offers lie in separate
// lists joined only by their ids, so an id must be spelled the same in each of them.
void fill(ShipmentWizardState& state) {
    for (int o = 0; o < kOptions; ++o) {
        PlacementOption placement;
        placement.placementOptionId = QStringLiteral("pl-%1").arg(o);
        QStringList ids;
        for (int s = 0; s < kShipmentsPerOption; ++s) {
            const QString shipmentId = QStringLiteral("sh-%1-%2").arg(o).arg(s);
            ids << shipmentId;
            Shipment shipment;
            shipment.shipmentId = shipmentId;
            shipment.name = QStringLiteral("FBA STA %1").arg(shipmentId);
            shipment.destination = ShipmentDestination{};
            // Ten shipments share four warehouses: SBX1 and SBX2 get three each, SBX3 and SBX4 two
            // each.
            shipment.destination->warehouseId = QStringLiteral("SBX%1").arg(s % 4 + 1);
            state._shipments.append(shipment);
            for (int b = 0; b < kBoxesPerShipment; ++b) {
                Box box;
                box.shipmentId = shipmentId;
                box.templateName = QStringLiteral("%1-B%2").arg(shipmentId).arg(b);
                box.weight = Weight{};
                box.weight->value = 6.5f;
                for (int i = 0; i < 3; ++i) {
                    InventoryItem item;
                    // The same three SKUs return in every box, 2 units each, so a shipment holds
                    // 240 units in 40 boxes.
                    item.msku = QStringLiteral("SKU-%1").arg(i);
                    item.quantity = 2;
                    box.items.append(item);
                }
                state._Boxes.append(box);
            }
            const QString prefix = QStringLiteral("to-%1-%2-").arg(o).arg(s);
            // The one offer with a price: 7.85 a box times 40 boxes is 314 for the shipment.
            state._transportationOptions.append(quote(prefix + "a", shipmentId, placement.placementOptionId.value(),
                                                      "GROUND_SMALL_PARCEL", "AMAZON_PARTNERED_CARRIER", "UPSN",
                                                      "United Parcel Service Inc.", 7.85 * kBoxesPerShipment));
            state._transportationOptions.append(quote(prefix + "b", shipmentId, placement.placementOptionId.value(),
                                                      "GROUND_SMALL_PARCEL", "USE_YOUR_OWN_CARRIER", "USPS",
                                                      "United States Postal Service", -1));
            // The only offer with a freight mode; the other three are small parcel.
            state._transportationOptions.append(quote(prefix + "c", shipmentId, placement.placementOptionId.value(),
                                                      "FREIGHT_LTL", "USE_YOUR_OWN_CARRIER", "ABFS", "ABF Freight", -1));
            state._transportationOptions.append(quote(prefix + "d", shipmentId, placement.placementOptionId.value(),
                                                      "GROUND_SMALL_PARCEL", "USE_YOUR_OWN_CARRIER", "FDEG", "FedEx Ground", -1));
        }
        // Set once the inner loop has gathered all ten ids, before the option is copied into the
        // state.
        placement.shipmentIds = ids;
        state._placementOptions.append(placement);
    }
}

void BM_RebuildCarriersTab(benchmark::State& state) {
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    OVScanBoxShipDone wizard;
    wizard.setRunLoopSliceOverride(0);
    // The state must be filled before showPlacementOptions, which has nothing else here to show.
    fill(wizard.mutableState());
    // The first showing happens outside the loop, so each timed pass rebuilds a tab that has
    // already been set up.
    wizard.showPlacementOptions();
    for (auto _ : state) {
        // Each pass starts from the same carrier text; this reset is part of the measured time.
        wizard.cboShippingCarrier->setEditText(QString());
        wizard.rebind_reloadShipment(true, true);
        state.PauseTiming();
        QCoreApplication::processEvents();  // the tiles of the last rebuild go
        state.ResumeTiming();
    }
    // Checks what the last rebuild left: the 10 shipments of one option, not all 50, and three
    // carrier lines although each shipment has four offers. A mismatch reports an error in place
    // of a time.
    if (wizard.state()._dtShipments.size() != kShipmentsPerOption || wizard.state()._dtCarrier.size() != 3) {
        state.SkipWithError("the carriers tab was not rebuilt as expected");
    }
}
BENCHMARK(BM_RebuildCarriersTab)->Unit(benchmark::kMillisecond);

}  // namespace
