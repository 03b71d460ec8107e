/*
 * Checks that packing is finished, sends the packed boxes of a plan and finds out whether a
 * placement has been accepted. isValidComplete() is the gate before sending.
 * setPackingInformation() joins stored boxes with scanned lines into one request,
 * generatePlacementOptions() asks for the options, and settlePlacement() lists them and stores an
 * accepted one. The two sending steps get an operation id back and wait for its outcome through
 * waitFor(). The steps share the pack groups, the scanned lines and the batch id, and report
 * failure by their return value.
 */
#include "boxpacking/PackingConfirmation.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "inbound/PlacementModels.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "shipping/PendingPlacements.h"
#include "shipping/PlacementOptionsStep.h"
#include "sta/ExpiryDateFormat.h"
#include "sta/STAUtilities.h"

#include <QLocale>

namespace {

const QString kNotReadyTitle = QStringLiteral("Not Ready");

}  // namespace

// Summed over the pack groups: 10 of 10 scanned in one and 3 of 5 in another leaves 2.
qint64 PackingConfirmation::pendingUnits() const {
    qint64 pending = 0;
    for (const ShipmentRowDataPtr& row : m_shipments) pending += row->Units() - row->Scanned();
    return pending;
}

qint64 PackingConfirmation::openBoxes() const {
    qint64 open = 0;
    for (const ShipmentRowDataPtr& row : m_shipments) {
        for (const BoxItemDataPtr& tile : row->Boxes) {
            // Tiles numbered zero or below are not counted as boxes, so they cannot hold up the
            // confirmation.
            if (tile->BoxNumber() > 0 && !tile->iscompleted()) ++open;
        }
    }
    return open;
}

// Returns an empty text when packing is ready. Missing units are reported before open boxes: 3
// units and 2 boxes mention only the 3 units, and the boxes come up once the units are scanned.
QString PackingConfirmation::notReadyText(qint64 pendingUnits, qint64 openBoxes) {
    if (pendingUnits > 0) {
        return QStringLiteral("There are some pending products (%1) need to be scanned.").arg(pendingUnits) +
               QStringLiteral("\nPlease scan all products in all pack groups");
    }
    if (openBoxes > 0) {
        return QStringLiteral("Please complete all boxes in all pack groups.") +
               (openBoxes == 1 ? QStringLiteral("\nThere is %1 box that has not been completed.").arg(openBoxes)
                               : QStringLiteral("\nThere are %1 boxes that have not been completed.").arg(openBoxes)) +
               QStringLiteral("\n\nDouble-click on each box to enter the dimensions and weight.");
    }
    return QString();
}

// Collects a single reason for not being ready, the first one found, and asks the user only when
// there is none. True means both ready and confirmed.
bool PackingConfirmation::isValidComplete() {
    QString reason = notReadyText(pendingUnits(), openBoxes());
    // Units in a box number no box can have are in no box that is sent.
    for (const ShipmentItemPtr& line : m_scanned) {
        if (!reason.isEmpty()) break;
        // Lines with nothing scanned are passed over, since getSetPackingRequest() does not send
        // them either.
        if (line->Scanned > 0 && line->BoxNumber > ShipmentRowData::kMaxBoxNumber) {
            reason = ShipmentRowData::boxNumberTooHighText(line->BoxNumber);
        }
    }
    if (!reason.isEmpty()) {
        Utilities::ShowMessage_title_isError(reason, kNotReadyTitle, true);
        return false;
    }
    const long long answer = Utilities::AskYesNo_title_isWarning(
        QStringLiteral("Are you sure want to send packing information to Amazon?\n\nIf you choose this option, you must "
                       "complete all remaining steps within Orvanta."),
        QStringLiteral("Confirm Packing Information"), true);
    // Any answer other than 1000 stops here, before anything is sent.
    if (answer != 1000) return false;
    m_host.runLoopSlice(kAfterQuestionMs);
    return true;
}

// Has three outcomes the caller must keep apart: an empty text for no date, yyyy-MM-dd for a date
// that was read, and nullopt for text that is no date.
std::optional<QString> PackingConfirmation::expirationText(const QString& expdate, bool european) {
    if (expdate.isEmpty()) return QString();
    std::optional<QDate> date = ExpiryDateFormat(european).read(expdate);
    if (!date) {
        // Tried only when the marketplace's format fails, and read month first: "12-31-2025"
        // becomes 2025-12-31, while "31-12-2025" has no valid month and ends as nullopt. The C
        // locale keeps the user's system language out of it.
        const QDate dashed = QLocale::c().toDate(expdate, QStringLiteral("MM-dd-yyyy"));
        if (dashed.isValid()) date = dashed;
    }
    if (!date) return std::nullopt;
    return QLocale::c().toString(*date, QStringLiteral("yyyy-MM-dd"));
}

namespace {

// The rows the request is built from; none when they cannot be read (the
// store error shown): a request from unread rows would send pack groups
// empty or items without their owners.
template <typename Entity>
std::optional<QList<Entity*>> requestRows(const FetchRequest& request) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    // Without an app or store context the result is nullopt and no message is shown. An empty list
    // is different: the read worked and found no rows.
    if (!context) return std::nullopt;
    StoreError error;
    QList<Entity*> rows = context->fetchObjects<Entity>(request, &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return std::nullopt;
    }
    return rows;
}

}  // namespace

// Makes one grouping per pack group, with its boxes from the store and their items from the
// scanned lines. Any failure gives up the whole request, so a partly filled one is never returned.
std::optional<SetPackingInformationRequest> PackingConfirmation::getSetPackingRequest() const {
    const std::optional<QList<BatchDetails*>> batchLines = requestRows<BatchDetails>(
        BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_staid)));
    if (!batchLines) return std::nullopt;
    const QList<BatchDetails*>& details = *batchLines;
    // Chooses only the unit names below. Weights and sizes are sent as stored, without conversion,
    // so they must already be in the matching units.
    const bool metric = Utilities::isEUMetric();
    const bool european = ExpiryDateFormat::forSelectedMarketplace().isEuropean();
    // The owners of a SKU: its first active line with an FNSKU, else its first line.
    auto ownersOf = [&details](const QString& sku) -> const BatchDetails* {
        for (const BatchDetails* line : details) {
            if (line->active() && !line->fnsku().isEmpty() && line->sku() == sku) return line;
        }
        for (const BatchDetails* line : details) {
            if (line->sku() == sku) return line;
        }
        return nullptr;
    };
    SetPackingInformationRequest request;
    for (const ShipmentRowDataPtr& row : m_shipments) {
        PackageGroupingInput grouping;
        grouping.packingGroupId = row->ShipmentID;
        // Sorted so that the boxes go into the request in box number order.
        const std::optional<QList<Boxes*>> boxes =
            requestRows<Boxes>(Boxes::fetchRequest()
                                   .where(Predicate::equal(QStringLiteral("packinggroupid"), row->ShipmentID))
                                   .sortedBy(QStringLiteral("box")));
        if (!boxes) return std::nullopt;
        for (const Boxes* stored : *boxes) {
            // A stored row without a box number cannot be matched to scanned lines.
            if (stored->isNull(QStringLiteral("box"))) continue;
            BoxInput box;
            box.contentInformationSource = QStringLiteral("BOX_CONTENT_PROVIDED");
            Weight weight;
            weight.value = float(stored->weight().toDouble());
            weight.unit = metric ? QStringLiteral("KG") : QStringLiteral("LB");
            box.weight = weight;
            Dimensions dimensions;
            dimensions.length = float(stored->lenght().toDouble());
            dimensions.width = float(stored->width().toDouble());
            dimensions.height = float(stored->height().toDouble());
            dimensions.unitOfMeasurement = metric ? QStringLiteral("CM") : QStringLiteral("IN");
            box.dimensions = dimensions;
            // Each stored box is its own entry: three identical boxes give three entries of
            // quantity 1, not one of quantity 3.
            box.quantity = 1;
            for (const ShipmentItemPtr& line : m_scanned) {
                // Both tests are needed, because box 1 of one pack group is not box 1 of another.
                if (line->ShipmentId != row->ShipmentID || line->BoxNumber != stored->box()) continue;
                // The marketplace takes at least one unit per item.
                if (line->Scanned <= 0) continue;
                ItemInput item;
                item.msku = line->SKU;
                item.quantity = std::int32_t(line->Scanned);
                // An unreadable date stops the request instead of being dropped, so the goods are
                // not sent as if they had no expiry. The message names the date and SKU to
                // correct.
                const std::optional<QString> expiration = expirationText(line->expdate, european);
                if (!expiration) {
                    Utilities::ShowMessage_title_isError(
                        QStringLiteral("The expiry date %1 of SKU %2 cannot be read. Please correct it in the scanned items.")
                            .arg(line->expdate, line->SKU),
                        QStringLiteral("Invalid"), true);
                    return std::nullopt;
                }
                // A line without a date leaves the field unset rather than sending an empty text.
                if (!expiration->isEmpty()) item.expiration = *expiration;
                // With no batch line for the SKU both owners stay unset.
                if (const BatchDetails* owners = ownersOf(line->SKU)) {
                    item.prepOwner = owners->prepowner();
                    item.labelOwner = owners->labelowner();
                }
                box.items.append(item);
            }
            grouping.boxes.append(box);
        }
        request.packageGroupings.append(grouping);
    }
    return request;
}

bool PackingConfirmation::waitFor(const QString& operationId, const QString& stepTitle) {
    OperationStatus wait;
    wait.setDelegate(m_delegate);
    // Time spent waiting is handed to the host's run loop, so the window can go on handling events
    // during a long operation.
    wait.pump = [this](int ms) { m_host.runLoopSlice(ms); };
    return wait.getOperationStatus_stepTitle(operationId, stepTitle);
}

bool PackingConfirmation::setPackingInformation(const QString& planId) {
    m_host.setProcessStatus(QStringLiteral("Set Packing Information ...."));
    // Lets the new status text appear before the request is built and sent.
    m_host.runLoopSlice(kStatusSliceMs);
    const std::optional<SetPackingInformationRequest> request = getSetPackingRequest();
    // A store error or an unreadable date has already been shown by the builder, so no second
    // message follows.
    if (!request) return false;
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.setPackingInformation_content(planId, *request);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    // A reply without an error only means the request was taken on; the step succeeds when the
    // operation behind this id does. Without an id there is nothing to wait for and the step
    // counts as failed.
    if (reply.operationId && !reply.operationId->isEmpty()) {
        return waitFor(*reply.operationId, QStringLiteral("Set Packing Information"));
    }
    return false;
}

bool PackingConfirmation::generatePlacementOptions(const QString& planId) {
    m_host.setProcessStatus(QStringLiteral("Generate Placement Options ...."));
    m_host.runLoopSlice(kStatusSliceMs);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    // The request body is left at its defaults; only the plan id tells which plan is meant.
    const GeneralResponse reply = client.generatePlacementOptions_content(planId, GeneratePlacementOptionsRequest{});
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    if (reply.operationId && !reply.operationId->isEmpty()) {
        return waitFor(*reply.operationId, QStringLiteral("Generate Placement Options"));
    }
    return false;
}

// Unsettled means the options could not be listed or the accepted one not stored, Accepted that
// its id is stored, and Open that none has been accepted yet.
PackingConfirmation::Placement PackingConfirmation::settlePlacement(const QString& planId) {
    m_host.setProcessStatus(QStringLiteral("List Placement Options ...."));
    m_host.runLoopSlice(kStatusSliceMs);
    const std::optional<QList<PlacementOption>> options = PlacementOptionsStep::listAll(planId, [](int ms) {
        // The wait handed to the listing step; sleeping through Clock leaves the source of time
        // replaceable.
        Dispatch::runWaiting([ms] { Clock::instance().sleepFor(std::chrono::milliseconds(ms)); });
    });
    if (!options) return Placement::Unsettled;
    if (const std::optional<PlacementOption> accepted = PendingPlacements::accepted(*options)) {
        // The id is stored before the pending entry is removed. If storing fails the entry
        // remains, so the batch is still known as pending.
        if (!PlacementOptionsStep::storePlacementOptionId(m_staid, accepted->placementOptionId.value_or(QString()))) {
            return Placement::Unsettled;
        }
        PendingPlacements::remove(m_staid);
        return Placement::Accepted;
    }
    // The options were read but none is accepted, so the choice is still to be made and the
    // pending entry is left as it was.
    return Placement::Open;
}
