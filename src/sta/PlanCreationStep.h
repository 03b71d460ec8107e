#pragma once
// Turns the reviewed SKU lines of a batch into an inbound plan and fetches
// the packing options the marketplace offers for it: the plan is created
// (its id stored on the batch at once), its creation waited for, packing
// options generated and waited for, and every page of options read, 1 s
// apart, expired ones left out.
//
// A batch never ends up with two open plans. A batch that already holds a
// plan and is not ready has that plan cancelled first, when the marketplace
// still lists it as active; a failed check or cancellation is shown and
// nothing new is created. A creation whose reply was lost (a failed call the
// marketplace may have acted on) is looked for on the first page of active
// plans by the workflow's name, and the plan found is stored on the batch.
// GUI thread, main context.
#include "inbound/InboundSharedModels.h"
#include "preferences/ShipFromAddressInput.h"
#include "sta/ExpiryDateFormat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class WorkflowHost;
struct PackingOption;
struct WorkflowState;

class PlanCreationStep {
public:
    static constexpr int kSliceMs = 500;
    static constexpr int kPagePauseMs = 1000;
    // How far before the request a plan found after a lost reply may have
    // been made (the marketplace's clock is not ours).
    static constexpr int kLostPlanMarginSeconds = 120;

    PlanCreationStep(WorkflowHost& host, WorkflowState& state, ExpiryDateFormat expiry)
        : m_host(host), m_state(state), m_expiry(expiry) {}

    // The whole step; true when the plan exists and its options are listed
    // and shown (`showPackingOptions` with the plan id). `address` is the
    // chosen ship-from address (nothing when none is).
    bool createNewWorkflow(const std::optional<ShipFromAddressInput>& address,
                           const std::function<void(const QString& planId)>& showPackingOptions);
    // Builds and sends the create request; the reply when it carries a plan
    // id, which is then stored on the batch.
    std::optional<CreateInboundPlanResponse> createShippingPlan(const std::optional<ShipFromAddressInput>& address);
    // Batch.inboundplanid = the id; saved (a failure logged).
    void saveInboundPlanId(const QString& planId);
    // Starts the generation of packing options; the reply when it carries an operation id.
    std::optional<GeneralResponse> generatePackingOptions(const QString& planId);
    // Appends the plan's options that have not expired to PackingOptions.
    void listPackingOptions(const QString& planId);

    // The request for the lines, name and address as the window holds them.
    CreateInboundPlanRequest buildRequest(const QString& marketplaceId,
                                          const std::optional<ShipFromAddressInput>& address) const;
    // "Option %d (%lu groups, %.02f fees, %.02f discounts)".
    static QString optionLabel(int position, const PackingOption& option);

private:
    // A plan held by a batch that is not ready is cancelled while it is open.
    bool cancelEarlierPlan();
    // After a failed creation: the plan of this name made since `sentAt`, if
    // the first page of active plans shows one.
    QString findLostPlan(const QString& name, const QDateTime& sentAt) const;

    WorkflowHost& m_host;
    WorkflowState& m_state;
    ExpiryDateFormat m_expiry;
};
