// The inbound road's later steps, each read by its published model: for every
// operation the program calls on a plan that is packed or placed, each part
// the model requires of the sandbox's own valid reply taken out, nulled and
// given another type, one at a time. Each is the client's unreadable-reply
// failure, never a step that went through. One case per operation.
#include "PrepDeclaration.h"
#include "inbound/InboundRoad.h"
#include "inbound/UnsettledConfirmations.h"

#include "support/ReplyMutations.h"

#include <gtest/gtest.h>

using namespace inboundtest;

namespace {

// How far the plan is brought before the table runs.
enum class Stage { None, Packed, Placed, Shipped };

// The plan the calls work on.
struct Plan {
    QString id;
    PackingOption packing;      // confirmed (Packed, Placed)
    QString group;              // its first packing group
    PlacementOption placement;  // confirmed (Placed)
    QString shipment;           // its one shipment (Placed, Shipped)
    QString confirmation;       // the shipment's confirmation id (Shipped: its carrier confirmed)
};

class InboundStepsReplyTable;

struct StepCall {
    const char* operationId;
    Stage stage;
    // The path under kApi (or the marketplace's root when it starts with
    // "/"), with {plan}, {group}, {shipment} and {confirmation} standing for the plan's.
    const char* path;
    std::function<QString(InboundStepsReplyTable&, const Plan&)> call;
    // What the plan needs before the table's first call; nothing when empty.
    std::function<bool(InboundStepsReplyTable&, const Plan&)> prepare = {};
};

void PrintTo(const StepCall& c, std::ostream* os) { *os << c.operationId; }

class InboundStepsReplyTable : public InboundRoad, public ::testing::WithParamInterface<StepCall> {
public:
    static std::vector<StepCall> calls();

protected:
    static QList<ItemInput> items() { return {itemInput(kBook, 4), itemInput(kTv, 2)}; }

    Plan planAt(Stage stage) {
        Plan p;
        if (stage == Stage::Packed) {
            auto [plan, option] = planWithConfirmedOption(items(), 2);
            EXPECT_TRUE(packAll(plan, option));
            p.id = plan;
            p.packing = option;
        } else if (stage == Stage::Placed || stage == Stage::Shipped) {
            auto [plan, placement] = placedPlan(items(), 1);
            p.id = plan;
            p.placement = placement;
            p.shipment = placement.shipmentIds.value_or(QStringList()).value(0);
        }
        if (stage == Stage::Shipped) {
            EXPECT_TRUE(generateTransportation(p.id, p.placement));
            const QList<TransportationOption> carriers =
                transportationOptions(p.id, p.placement.placementOptionId.value_or(QString()));
            const TransportationOption* ups = optionOf(carriers, p.shipment, "UPSN");
            EXPECT_TRUE(ups);
            if (!ups) return p;
            ConfirmTransportationOptionsRequest confirm;
            TransportationSelection selection;
            selection.shipmentId = ups->shipmentId;
            selection.transportationOptionId = ups->transportationOptionId;
            confirm.transportationSelections = {selection};
            EXPECT_TRUE(waitFor(client().confirmTransportationOptions_content(p.id, confirm), QStringLiteral("Carrier")));
            const GetShipmentResponse shipped = client().getShipment_shipmentId(p.id, p.shipment);
            p.confirmation = shipped.shipment ? shipped.shipment->shipmentConfirmationId.value_or(QString()) : QString();
            EXPECT_FALSE(p.confirmation.isEmpty());
        }
        p.group = p.packing.packingGroups.value_or(QStringList()).value(0);
        return p;
    }

    GenerateTransportationOptionsRequest transportationOf(const Plan& p) const {
        GenerateTransportationOptionsRequest request;
        request.placementOptionId = p.placement.placementOptionId.value_or(QString());
        ShipmentTransportationConfiguration c;
        c.shipmentId = p.shipment;
        c.readyToShipWindow.start = clock->now().addDays(2).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        request.shipmentTransportationConfigurations = {c};
        return request;
    }
};

TEST_P(InboundStepsReplyTable, EveryRequiredPartMissingNullOrOfAnotherTypeIsUnreadable) {
    const StepCall& c = GetParam();
    const Plan plan = planAt(c.stage);
    if (HasFailure()) return;
    if (c.prepare) {
        ASSERT_TRUE(c.prepare(*this, plan)) << c.operationId << ": the plan was not brought there";
    }
    QString path = QString::fromLatin1(c.path);
    path.replace(QStringLiteral("{plan}"), plan.id)
        .replace(QStringLiteral("{group}"), plan.group)
        .replace(QStringLiteral("{shipment}"), plan.shipment)
        .replace(QStringLiteral("{confirmation}"), plan.confirmation);
    if (!path.startsWith(QLatin1Char('/'))) path = kApi + QLatin1Char('/') + path;
    EXPECT_GT(expectEveryMutationUnreadable(sb, QLatin1String(c.operationId), path, [&] { return c.call(*this, plan); },
                                            SPAPIClient::unreadableReplyText()),
              0);
}

std::vector<StepCall> InboundStepsReplyTable::calls() {
    using T = InboundStepsReplyTable;
    return {
        {"listPrepDetails", Stage::None, "items/prepDetails",
         [](T&, const Plan&) {
             return client().listPrepDetails(FulfillmentInbound2024::prepDetailsSkuList({kBook, kTv})).errorText();
         }},
        {"setPrepDetails", Stage::None, "items/prepDetails",
         [](T&, const Plan&) { return client().setPrepDetails(noPrepDeclaration(kBook)).errorText(); }},
        {"listPackingGroupItems", Stage::Packed, "inboundPlans/{plan}/packingGroups/{group}/items",
         [](T&, const Plan& p) {
             return client().listPackingGroupItems_packingGroupId_nextToken(p.id, p.group, QString()).errorText();
         }},
        {"listPackingGroupBoxes", Stage::Packed, "inboundPlans/{plan}/packingGroups/{group}/boxes",
         [](T&, const Plan& p) { return client().listPackingGroupBoxes_packingGroupId(p.id, p.group).errorText(); }},
        {"setPackingInformation", Stage::Packed, "inboundPlans/{plan}/packingInformation",
         [](T& t, const Plan& p) {
             QList<std::pair<QString, QList<InventoryItem>>> groups;
             for (const QString& group : p.packing.packingGroups.value_or(QStringList())) {
                 groups.append({group, t.groupItems(p.id, group)});
             }
             return client().setPackingInformation_content(p.id, packingOf(groups)).errorText();
         }},
        {"generatePlacementOptions", Stage::Packed, "inboundPlans/{plan}/placementOptions",
         [](T&, const Plan& p) { return client().generatePlacementOptions_content(p.id, {}).errorText(); }},
        {"listPlacementOptions", Stage::Placed, "inboundPlans/{plan}/placementOptions",
         [](T&, const Plan& p) { return client().listPlacementOptions_nextToken(p.id, QString()).errorText(); }},
        {"confirmPlacementOption", Stage::Placed, "inboundPlans/{plan}/placementOptions/",
         [](T&, const Plan& p) {
             // Each reply is read as by a program that sent no confirmation
             // before: one the last unreadable reply left of unknown outcome
             // would otherwise be settled by reading the plan, and not sent.
             UnsettledConfirmations::clear(UnsettledConfirmations::key(QStringLiteral("confirmPlacementOption"), p.id));
             return client()
                 .confirmPlacementOption_placementOptionId(p.id, p.placement.placementOptionId.value_or(QString()))
                 .errorText();
         }},
        {"getShipment", Stage::Placed, "inboundPlans/{plan}/shipments/{shipment}",
         [](T&, const Plan& p) { return client().getShipment_shipmentId(p.id, p.shipment).errorText(); }},
        {"listShipmentBoxes", Stage::Placed, "inboundPlans/{plan}/shipments/{shipment}/boxes",
         [](T&, const Plan& p) {
             return client().listShipmentBoxes_shipmentId_nextToken(p.id, p.shipment, QString()).errorText();
         }},
        {"generateTransportationOptions", Stage::Placed, "inboundPlans/{plan}/transportationOptions",
         [](T& t, const Plan& p) {
             return client().generateTransportationOptions_content(p.id, t.transportationOf(p)).errorText();
         }},
        {"listTransportationOptions", Stage::Placed, "inboundPlans/{plan}/transportationOptions",
         [](T&, const Plan& p) {
             return client()
                 .listTransportationOptions_placementOptionId_nextToken(
                     p.id, p.placement.placementOptionId.value_or(QString()), QString())
                 .errorText();
         },
         [](T& t, const Plan& p) { return t.generateTransportation(p.id, p.placement); }},
        {"generateDeliveryWindowOptions", Stage::Placed,
         "inboundPlans/{plan}/shipments/{shipment}/deliveryWindowOptions",
         [](T&, const Plan& p) { return client().generateDeliveryWindowOptions_shipmentId(p.id, p.shipment).errorText(); }},
        {"listDeliveryWindowOptions", Stage::Placed, "inboundPlans/{plan}/shipments/{shipment}/deliveryWindowOptions",
         [](T&, const Plan& p) {
             return client().listDeliveryWindowOptions_shipmentId_nextToken(p.id, p.shipment, QString()).errorText();
         },
         [](T& t, const Plan& p) {
             return t.waitFor(client().generateDeliveryWindowOptions_shipmentId(p.id, p.shipment),
                              QStringLiteral("Delivery window"));
         }},
        {"getLabels", Stage::Shipped, "/fba/inbound/v0/shipments/{confirmation}/labels",
         [](T&, const Plan& p) {
             return client().getLabels_PageType_totalBox(p.confirmation, "PackageLabel_Thermal", 4).errorText();
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Inbound, InboundStepsReplyTable, ::testing::ValuesIn(InboundStepsReplyTable::calls()),
                         [](const auto& info) { return std::string(info.param.operationId); });

}  // namespace
