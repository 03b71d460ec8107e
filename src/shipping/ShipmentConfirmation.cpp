/*
 * Fetches the shipments of an inbound plan, confirms the transportation options chosen for them
 * and keeps those choices in the store. getShipments fills m_state._shipments, which saveShipments
 * writes as the batch's rows and getConfirmedShipments later updates along with the tile records
 * in _dtShipments, so it has to run before both. Marketplace work runs as steps of m_host, while
 * store work is sent to the main thread, where the context is fetched.
 */
#include "shipping/ShipmentConfirmation.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"


namespace {

const QString kConfirmErrorTitle = QStringLiteral("Error");

// Null when there is no application delegate; the callers then return false without a message.
// They call this from inside a syncMain block, so the nested call has to work on the main thread
// itself.
StoreContext* shippingMainContext() {
    return Dispatch::syncMainValue<StoreContext*>(
        [] {
            AppDelegate* app = AppDelegate::shared();
            return app ? app->managedObjectContext() : nullptr;
        },
        nullptr);
}

}  // namespace

void ShipmentConfirmation::getShipments() {
    // Emptied before the step starts, so a repeated download does not add to the old list.
    m_state._shipments.clear();
    m_host.runStep(QStringLiteral("Download shipments ... "), [this] {
        // Goes through the shipments of all placement options, not just a chosen one. An id listed
        // under two options is fetched and appended twice.
        for (const PlacementOption& option : m_state._placementOptions) {
            for (const QString& shipmentId : option.shipmentIds.value_or(QStringList())) {
                if (std::optional<Shipment> shipment = getShipment(shipmentId)) m_state._shipments.append(*shipment);
            }
        }
        // The step succeeds even if a shipment could not be fetched; that one is simply left out
        // of the list.
        return true;
    });
}

// A reply counts only when it has a shipment and no error. An error is shown here, so callers need
// not report it; a reply with neither gives nullopt without a message.
std::optional<Shipment> ShipmentConfirmation::getShipment(const QString& shipmentId) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GetShipmentResponse reply = client.getShipment_shipmentId(m_state.inboundPlanId, shipmentId);
    if (reply.shipment && !reply.hasError()) return reply.shipment;
    if (reply.hasError()) Utilities::ShowMessage_title_isError(reply.errorText(), kConfirmErrorTitle, true);
    return std::nullopt;
}

// The test is a selected transportation option; the confirmation id is not looked at. An empty
// list counts as not confirmed, so a download that brought nothing does not pass. The log stops at
// the first shipment without an option.
bool ShipmentConfirmation::allShipmentConfirmed(const QList<Shipment>& shipments) {
    if (shipments.isEmpty()) return false;
    for (const Shipment& shipment : shipments) {
        Log::write(QStringLiteral("Shipment %1").arg(shipment.shipmentId.value_or(QString())));
        if (shipment.selectedTransportationOptionId.value_or(QString()).isEmpty()) return false;
    }
    return true;
}

// Replaces the stored rows of the batch instead of merging: all are deleted, then one is inserted
// for each shipment in memory. With an empty _shipments the batch ends up with no rows.
bool ShipmentConfirmation::saveShipments() {
    bool result = false;
    Dispatch::syncMain([&] {
        StoreContext* context = shippingMainContext();
        if (!context) return;
        StoreError error;
        const QList<Shipments*> stored = context->fetchObjects<Shipments>(
            Shipments::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state._staid)), &error);
        if (!error.isNull()) {
            Utilities::LogError_showMsg(error.toString(), true);
            return;
        }
        // Collects deleted and inserted rows alike, so that a failed save can roll back both
        // halves of the replacement.
        QList<StoreObject*> touched;
        for (Shipments* row : stored) {
            context->deleteObject(row);
            touched.append(row);
        }
        for (const Shipment& shipment : m_state._shipments) {
            auto* row = context->insertNewObject<Shipments>();
            touched.append(row);
            row->setBatchid(m_state._staid);
            row->setShipmentid(shipment.shipmentId.value_or(QString()));
            row->setTransportationoptionid(shipment.selectedTransportationOptionId.value_or(QString()));
        }
        StoreError saveError;
        if (context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
            result = true;
        } else {
            // Nothing half-written stays behind for a later save elsewhere.
            context->rollbackObjects(touched);
            Utilities::LogError_showMsg(saveError.toString(), true);
        }
    });
    return result;
}

// Changes a row that saveShipments has already written. Without a match it returns false, shows
// nothing and inserts nothing; if several match, only the first is changed.
bool ShipmentConfirmation::savetransportationOptionId_transportationOptionId(const QString& shipmentId,
                                                                             const QString& transportationOptionId) {
    bool result = false;
    Dispatch::syncMain([&] {
        StoreContext* context = shippingMainContext();
        if (!context) return;
        StoreError error;
        const QList<Shipments*> rows = context->fetchObjects<Shipments>(
            Shipments::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state._staid) &&
                                            Predicate::equal(QStringLiteral("shipmentid"), shipmentId)),
            &error);
        if (!error.isNull()) {
            Utilities::ShowMessage_title_isError(error.description, kConfirmErrorTitle, true);
            return;
        }
        if (rows.isEmpty()) return;
        rows.first()->setTransportationoptionid(transportationOptionId);
        StoreError saveError;
        if (context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
            result = true;
        } else {
            Utilities::LogError_showMsg(saveError.toString(), true);
        }
    });
    return result;
}

ConfirmTransportationOptionsRequest ShipmentConfirmation::transportationRequest(
    const PlacementOption& placement, const QMap<QString, QString>& transportation) {
    ConfirmTransportationOptionsRequest body;
    for (const QString& shipmentId : placement.shipmentIds.value_or(QStringList())) {
        TransportationSelection selection;
        selection.shipmentId = shipmentId;
        // A shipment missing from the map is still sent, with an empty option id: shipments A and
        // B with only A mapped to T1 give (A, T1) and (B, "").
        selection.transportationOptionId = transportation.value(shipmentId);
        body.transportationSelections.append(selection);
    }
    return body;
}

bool ShipmentConfirmation::confirmTransportationOptions(const PlacementOption& placement,
                                                        QMap<QString, QString>* transportation) {
    return m_host.runStep(QStringLiteral("Confirm transportation option ...."), [&] {
        const ConfirmTransportationOptionsRequest body = transportationRequest(placement, *transportation);
        // A placement option without shipments succeeds without a call to the marketplace.
        if (body.transportationSelections.isEmpty()) return true;
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GeneralResponse reply = client.confirmTransportationOptions_content(m_state.inboundPlanId, body);
        QMap<QString, QString> held;
        if (!m_host.awaitOperation(reply, QStringLiteral("Confirm transportation option"), true, kConfirmErrorTitle,
                                   &held)) {
            return false;
        }
        // Replaces the caller's whole map, so the choices must be read again after this call. An
        // empty answer or a failed operation leaves the map as it was.
        if (!held.isEmpty()) *transportation = held;
        return true;
    });
}

// Updates existing records in place and adds none. A shipment that cannot be fetched keeps its old
// values while the others go on, and the step still succeeds.
bool ShipmentConfirmation::getConfirmedShipments(const PlacementOption& placement) {
    return m_host.runStep(QStringLiteral("Get confirmed shipments... "), [&] {
        for (const QString& shipmentId : placement.shipmentIds.value_or(QStringList())) {
            const std::optional<Shipment> fetched = getShipment(shipmentId);
            if (!fetched) continue;
            for (Shipment& record : m_state._shipments) {
                if (record.shipmentId.value_or(QString()) != shipmentId) continue;
                record.name = fetched->name;
                record.selectedTransportationOptionId = fetched->selectedTransportationOptionId;
                record.shipmentConfirmationId = fetched->shipmentConfirmationId;
                break;
            }
            for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
                if (row->shipmentid != shipmentId) continue;
                // An absent or empty name does not overwrite the tile's name, so its "Shipment
                // #%d" text survives; the record in _shipments takes the fetched name as it is.
                if (fetched->name && !fetched->name->isEmpty()) row->name = *fetched->name;
                // The rows are shared pointers, so a tile holding the same record has the new ids
                // without the list being rebuilt.
                row->selectedTransportationOptionId = fetched->selectedTransportationOptionId;
                row->shipmentConfirmationId = fetched->shipmentConfirmationId;
                break;
            }
        }
        return true;
    });
}
