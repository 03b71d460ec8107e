/*
 * Generates and lists the transportation options of the open placements, lists the shipments'
 * boxes, and builds the carrier and shipment rows the wizard shows. All results go into the shared
 * wizard state, so order matters: options must be listed before carrier rows are built, and
 * shipments and boxes must be read before shipment rows are built. The carrier the seller picks is
 * known only by its text, which is traced back to an option and then to the matching option of
 * each shipment for the confirmation.
 */
#include "shipping/TransportationStep.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "sta/STAUtilities.h"

#include <QLocale>
#include <QTimeZone>


namespace {

const QString kTransportErrorTitle = QStringLiteral("Error");


}  // namespace

QString TransportationStep::readyToShipText(const QDateTime& shipDate) {
    // Converted to UTC first because the trailing Z is literal text: 10:30 at UTC+2 becomes
    // 08:30:00.000Z. Without the conversion the local time would be sent as if it were UTC.
    return QLocale::c().toString(shipDate.toUTC(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

GenerateTransportationOptionsRequest TransportationStep::generateRequest(const PlacementOption& option,
                                                                         const QDateTime& shipDate) {
    GenerateTransportationOptionsRequest body;
    body.placementOptionId = option.placementOptionId.value_or(QString());
    // Each shipment gets its own configuration, all with the same ready-to-ship start. A placement
    // without shipments gives an empty list.
    for (const QString& shipmentId : option.shipmentIds.value_or(QStringList())) {
        ShipmentTransportationConfiguration configuration;
        configuration.shipmentId = shipmentId;
        configuration.readyToShipWindow.start = readyToShipText(shipDate);
        body.shipmentTransportationConfigurations.append(configuration);
    }
    return body;
}

bool TransportationStep::generateTransportations() {
    // Once a placement is confirmed, the others are gone: options are made for it alone.
    const QList<PlacementOption> open = m_state.openPlacementOptions();
    if (open.isEmpty()) return false;
    // Options generated before are listed as they are; unread, nothing is
    // generated (a new generate would replace the options a bought carrier
    // was chosen from).
    const std::optional<bool> bought = STAUtilities::readHasAnyConfirmTransportation(m_state._staid);
    if (!bought) return false;
    if (*bought) return true;
    return m_host.runStep(QStringLiteral("Generate Transportation Options ...."), [this, &open] {
        // Placements are handled one after another, and the first failure ends the step, leaving
        // the later ones without a request.
        for (const PlacementOption& option : open) {
            if (!generateTransportationOption(option)) return false;
        }
        return true;
    });
}

bool TransportationStep::generateTransportationOption(const PlacementOption& option) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.generateTransportationOptions_content(
        m_state.inboundPlanId, generateRequest(option, m_state.shipDate));
    // An accepted request is not yet a result: this waits for the operation the marketplace
    // started, so options are ready to be listed when it answers true.
    return m_host.awaitOperation(reply, QStringLiteral("Generate Transportation Options"), false, kTransportErrorTitle);
}

bool TransportationStep::listTransportationOptions() {
    const QList<PlacementOption> open = m_state.openPlacementOptions();
    if (open.isEmpty()) return false;
    // Cleared only once there is a placement to list, so the early return above keeps the previous
    // options. The per-placement calls append, and without this a second listing would hold each
    // option twice.
    m_state._transportationOptions.clear();
    return m_host.runStep(QStringLiteral("List Transportation Options ...."), [this, &open] {
        for (const PlacementOption& option : open) {
            if (!listTransportationOption(option)) return false;
        }
        return true;
    });
}

bool TransportationStep::listTransportationOption(const PlacementOption& option) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const QString placementId = option.placementOptionId.value_or(QString());
    const std::optional<QList<ListTransportationOptionsResponse>> pages = m_host.readPages<ListTransportationOptionsResponse>(
        [&](const QString& token) {
            return client.listTransportationOptions_placementOptionId_nextToken(m_state.inboundPlanId, placementId, token);
        },
        QStringLiteral("Transportation options of %1").arg(placementId));
    // Nothing is appended until every page of the placement was read, so a page that fails adds
    // none of that placement's options.
    if (!pages) return false;
    for (const ListTransportationOptionsResponse& page : *pages) {
        for (const TransportationOption& each : page.transportationOptions) {
            // Only small-parcel ground transport is offered (letter case counts).
            if (each.shippingMode.value_or(QString()) == kGroundSmallParcel) m_state._transportationOptions.append(each);
        }
    }
    return true;
}

bool TransportationStep::listShipmentBoxes() {
    // The open shipments come from the stored shipment records, so those must be loaded first;
    // with none loaded this answers false without a request.
    const QList<Shipment> open = m_state.openShipments();
    if (open.isEmpty()) return false;
    m_state._Boxes.clear();
    return m_host.runStep(QStringLiteral("Get shipment boxes ...."), [this, &open] {
        for (const Shipment& shipment : open) {
            if (!listShipmentBox(shipment)) return false;
        }
        return true;
    });
}

bool TransportationStep::listShipmentBox(const Shipment& shipment) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const QString shipmentId = shipment.shipmentId.value_or(QString());
    const std::optional<QList<ListShipmentBoxesResponse>> pages = m_host.readPages<ListShipmentBoxesResponse>(
        [&](const QString& token) {
            return client.listShipmentBoxes_shipmentId_nextToken(m_state.inboundPlanId, shipmentId, token);
        },
        QStringLiteral("Boxes of shipment %1").arg(shipmentId));
    if (!pages) return false;
    // Boxes of all shipments share one list; rebuildShipmentRows later separates them by their
    // shipment id.
    for (const ListShipmentBoxesResponse& page : *pages) m_state._Boxes.append(page.boxes);
    return true;
}

void TransportationStep::rebuildCarrierRows(const std::optional<PlacementOption>& placement) {
    // The old rows go first, so without a placement or options the list ends up empty instead of
    // showing carriers of an earlier choice.
    m_state._dtCarrier.clear();
    if (!placement || m_state._transportationOptions.isEmpty()) return;
    const QString placementId = placement->placementOptionId.value_or(QString());
    for (const TransportationOption& option : m_state._transportationOptions) {
        if (option.placementOptionId.value_or(QString()).compare(placementId, Qt::CaseInsensitive) != 0) continue;
        const QString code = option.carrier ? option.carrier->alphaCode.value_or(QString()) : QString();
        // An option without a carrier code cannot be grouped or matched to other shipments later,
        // so it gets no row.
        if (code.isEmpty()) continue;
        if (option.shippingMode.value_or(QString()).compare(kGroundSmallParcel, Qt::CaseInsensitive) != 0) continue;
        const QString solution = option.shippingSolution.value_or(QString());
        ScanBoxShipCarrierPtr row;
        // Options with the same solution and code become one row, because the seller picks one
        // carrier for the whole placement. Two such options with fees of 12.50 and 7.25 make one
        // row showing 19.75.
        for (const ScanBoxShipCarrierPtr& each : m_state._dtCarrier) {
            if (each->shippingSolution == solution && each->code == code) {
                row = each;
                break;
            }
        }
        if (row) {
            row->fees += option.fees();
            continue;
        }
        row = std::make_shared<ScanBoxShipCarrier>();
        // The row keeps the id of the first option in its group only;
        // selectedShippingCarrierByShipmentId finds the options of the other shipments.
        row->transportationOptionId = option.transportationOptionId.value_or(QString());
        row->code = code;
        row->name = carrierNameOf(option);
        row->fees = option.fees();
        row->shippingMode = option.shippingMode.value_or(QString());
        row->shippingSolution = solution;
        row->notes = option.preconditions.value_or(QStringList()).join(QLatin1Char(';'));
        m_state._dtCarrier.append(row);
    }
}

QString TransportationStep::carrierNameOf(const TransportationOption& option) {
    QString name = option.carrier ? option.carrier->name.value_or(QString()) : QString();
    // The suffix is more than decoration: selectedShippingCarrier finds a row by its name, so a
    // carrier offered both partnered and not needs two different texts.
    if (option.shippingSolution.value_or(QString()).compare(kPartnered, Qt::CaseInsensitive) == 0) {
        name += QStringLiteral(" (Amazon Partnered)");
    }
    return name;
}

// Gives an empty text when the id is not among the options listed last.
QString TransportationStep::carrierNameOf(const QString& transportationOptionId) const {
    for (const TransportationOption& option : m_state._transportationOptions) {
        if (option.transportationOptionId.value_or(QString()) == transportationOptionId) return carrierNameOf(option);
    }
    return QString();
}

ScanBoxShipCarrierPtr TransportationStep::defaultCarrierRow() const {
    ScanBoxShipCarrierPtr chosen;
    for (const ScanBoxShipCarrierPtr& row : m_state._dtCarrier) {
        // There is no break, so the last partnered row wins. Without a partnered row the result is
        // null, which callers must expect.
        if (row->shippingSolution == kPartnered) chosen = row;
    }
    return chosen;
}

std::optional<TransportationOption> TransportationStep::selectedShippingCarrier() const {
    const QString text = m_host.carrierChoiceText();
    if (text.isEmpty()) return std::nullopt;
    for (const ScanBoxShipCarrierPtr& row : m_state._dtCarrier) {
        // The choice is matched by its text without regard to letter case, and the row's stored id
        // then leads to the full option. If that option is not listed, the search goes on with the
        // next row of the same name.
        if (row->name.compare(text, Qt::CaseInsensitive) != 0) continue;
        for (const TransportationOption& option : m_state._transportationOptions) {
            if (option.transportationOptionId.value_or(QString()) == row->transportationOptionId) return option;
        }
    }
    return std::nullopt;
}

std::optional<TransportationOption> TransportationStep::selectedShippingCarrierByShipmentId(
    const QString& shipmentId) const {
    const std::optional<TransportationOption> chosen = selectedShippingCarrier();
    if (!chosen) return std::nullopt;
    const QString code = chosen->carrier ? chosen->carrier->alphaCode.value_or(QString()) : QString();
    const QString solution = chosen->shippingSolution.value_or(QString());
    // The chosen option belongs to one shipment, so its counterpart for another is the option with
    // the same carrier code and solution and the wanted shipment id. If the choice is option 1 for
    // shipment A, asking for shipment B can return option 2 of the same carrier.
    for (const TransportationOption& option : m_state._transportationOptions) {
        const QString optionCode = option.carrier ? option.carrier->alphaCode.value_or(QString()) : QString();
        if (optionCode.compare(code, Qt::CaseInsensitive) == 0 &&
            option.shippingSolution.value_or(QString()).compare(solution, Qt::CaseInsensitive) == 0 &&
            option.shipmentId.value_or(QString()).compare(shipmentId, Qt::CaseInsensitive) == 0) {
            return option;
        }
    }
    return std::nullopt;
}

QMap<QString, QString> TransportationStep::getShipmentTransportation(
    const std::optional<PlacementOption>& placement) const {
    QMap<QString, QString> map;
    if (!placement) return map;
    for (const QString& shipmentId : placement->shipmentIds.value_or(QStringList())) {
        const std::optional<TransportationOption> option = selectedShippingCarrierByShipmentId(shipmentId);
        // A shipment without a matching option stops the whole map, so a caller never gets one
        // that covers only part of the placement. This also happens when no carrier is chosen, and
        // callers have to handle the exception.
        if (!option) throw CarrierNotFound();
        map.insert(shipmentId, option->transportationOptionId.value_or(QString()));
    }
    return map;
}

void TransportationStep::rebuildShipmentRows(const std::optional<PlacementOption>& placement, const QDateTime& shipDate,
                                             bool metric) {
    m_state._dtShipments.clear();
    if (!placement) return;
    const QStringList ids = placement->shipmentIds.value_or(QStringList());
    int number = 0;
    for (const Shipment& shipment : m_state._shipments) {
        const QString id = shipment.shipmentId.value_or(QString());
        if (!ids.contains(id)) continue;
        // Counts only this placement's shipments, named or not. If the first has a name and the
        // second has none, the second is shown as "Shipment #2".
        ++number;
        auto row = std::make_shared<ScanBoxShipShipment>();
        row->shipmentid = id;
        row->selectedTransportationOptionId = shipment.selectedTransportationOptionId;
        row->weightUnit = metric ? QStringLiteral("KG") : QStringLiteral("LB");
        const QString warehouse =
            shipment.destination ? shipment.destination->warehouseId.value_or(QString()) : QString();
        row->warehouse = warehouse;
        row->shipto = QStringLiteral("%1 - %2").arg(warehouse,
                                                    shipment.destination ? shipment.destination->translate() : QString());
        const QString name = shipment.name.value_or(QString());
        row->name = name.isEmpty() ? QStringLiteral("Shipment #%1").arg(number) : name;
        if (shipment.shipmentConfirmationId) row->shipmentConfirmationId = shipment.shipmentConfirmationId;
        // Boxes, units and item lines are totalled per shipment. One box with quantities 5 and 3
        // and another with 4 add 2 boxes, 12 units and 3 to skus; an item in two boxes counts
        // twice there. A box without a weight adds nothing to the weight.
        for (const Box& box : m_state._Boxes) {
            if (box.shipmentId.value_or(QString()) != id) continue;
            ++row->boxes;
            for (const InventoryItem& item : box.items) {
                row->units += item.quantity;
                ++row->skus;
            }
            if (box.weight) row->weight += float(box.weight->value);
        }
        // The first row starts out selected, so exactly one is selected whenever the list has
        // rows.
        row->isSelected = number == 1;
        row->WindowOptionDate = shipDate;
        m_state._dtShipments.append(row);
    }
}
