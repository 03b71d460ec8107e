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
// nothing new is created. A creation whose outcome is unknown (no reply, a
// time-out, a server error: the marketplace may have made the plan) is
// looked for on the first page of active plans: a plan of the workflow's
// name, made at or after the moment the request was sent, that no stored
// batch holds. The marketplace lists a new plan only once its creation has
// run, so the search is repeated 2 s apart for up to 30 s; the plan found is
// stored on the batch. While nothing was found, the next Create Workflow on
// the batch (in this session) searches once more before it sends anything.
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
    // The search for a plan whose creation ended unknown: repeated this far
    // apart, for this long after the failure.
    static constexpr int kLostPlanSearchPauseMs = 2000;
    static constexpr int kLostPlanSearchMs = 30000;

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

    // Whether a failed create may have made the plan all the same: no reply
    // (600), a time-out or a server error.
    static bool outcomeUnknown(int status);

private:
    // A batch whose last create ended unknown: the plan it may have made is
    // looked for and stored before anything is sent. False (shown) when the
    // plans could not be read.
    bool findPlanOfUnknownCreate();
    // A plan held by a batch that is not ready is cancelled while it is open.
    bool cancelEarlierPlan();
    // The plan of this name on the first page of active plans, made at or
    // after `sentAt` and held by no stored batch; empty when there is none,
    // or when the page could not be read (`*error` then says why).
    QString findLostPlan(const QString& name, const QDateTime& sentAt, QString* error) const;
    // findLostPlan repeated until found or kLostPlanSearchMs after the failure.
    QString waitForLostPlan(const QString& name, const QDateTime& sentAt) const;

    WorkflowHost& m_host;
    WorkflowState& m_state;
    ExpiryDateFormat m_expiry;
};
