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
// nothing new is created. Each create is written down before its request is
// sent (UnknownCreates) and taken off when the reply names the plan or says
// that nothing was made (4xx); a create that cannot be written down is not
// sent. When the outcome is unknown (no reply, a time-out, a server error, a
// success that does not read or names no plan: the marketplace may have made
// the plan), the plan is looked for among the active plans: a plan of the
// create's name, made at or after the send on the marketplace's clock, that
// no stored batch holds, matched together with every other standing create
// so that no workflow takes another's plan. The marketplace lists a new plan
// only once its creation has run, so the search is repeated 2 s apart for up
// to 30 s (it stops when the program quits); the plan found is the create's
// own, as if the reply had named it: it is stored on the batch and the step
// goes on with it. A create not found stands ten minutes after its send:
// every create of the workflow searches for it first, and a plan of it found
// when the batch already holds a plan made since is cancelled and the seller
// told. When the window has closed, LostPlanWatch looks for what still stands.
// GUI thread, main context.
#include "inbound/InboundSharedModels.h"
#include "preferences/ShipFromAddressInput.h"
#include "sta/ExpiryDateFormat.h"
#include "sta/UnknownCreates.h"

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
    // The longest plan name the window takes.
    static constexpr int kNameLimit = 40;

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
    // Batch.inboundplanid = the id, saved; false (the store error shown, the
    // row given back its stored id) when it could not be read or saved.
    bool saveInboundPlanId(const QString& planId);
    // The same for any batch, nothing shown: false (`*error` says why, empty
    // when the batch is gone or there is no store) when it was not stored.
    static bool storePlanId(const QString& batchId, const QString& planId, QString* error);

    // What the seller is told when a create reply names the plan but no operation.
    static QString noOperationText(const QString& planId);
    // What the seller is told when notes of earlier creates cannot be read.
    static QString unreadableText(const QStringList& unreadable);
    // Starts the generation of packing options; the reply when it carries an operation id.
    std::optional<GeneralResponse> generatePackingOptions(const QString& planId);
    // Appends the plan's options that have not expired to PackingOptions.
    void listPackingOptions(const QString& planId);

    // The request for the lines, name and address as the window holds them.
    CreateInboundPlanRequest buildRequest(const QString& marketplaceId,
                                          const std::optional<ShipFromAddressInput>& address) const;
    // "Option %d (%lu groups, %.02f fees, %.02f discounts)".
    static QString optionLabel(int position, const PackingOption& option);

    // Whether the marketplace may have made the plan although the reply
    // (`status` the last attempt's, 0 when none was sent) names none:
    // anything but a 4xx or a request never sent.
    static bool outcomeUnknown(int status, const CreateInboundPlanResponse& reply);

private:
    // The batch whose workflow the plan belongs to.
    QString workflowId() const;
    // The workflow's creates that still stand: the plans they may have made
    // are looked for before anything is sent; one found is stored on the
    // batch, or cancelled (the seller told) when the batch holds a plan
    // already. False (shown) when the plans could not be read, or a plan
    // found could not be stored or cancelled.
    bool findPlanOfUnknownCreate();
    // A plan held by a batch that is not ready is cancelled while it is open.
    bool cancelEarlierPlan();
    // The plan id the batch holds (empty: none, or no batch); nothing when
    // the batch could not be read (`*error` says why).
    std::optional<QString> storedPlanId(QString* error) const;
    // The plans that `creates` may have made, matched together with every
    // standing create (UnknownCreates::match) over the active plans listed
    // since the oldest send; none when a page could not be read (`*error`
    // then says why).
    QList<UnknownCreates::Match> findLostPlans(const QList<UnknownCreate>& creates, QString* error) const;
    // The plan of the create, searched for until found, kLostPlanSearchMs
    // after the failure, or the program quits.
    QString waitForLostPlan(const UnknownCreate& create) const;

    WorkflowHost& m_host;
    WorkflowState& m_state;
    ExpiryDateFormat m_expiry;
    // The plan of the last createShippingPlan was found among the listed
    // plans (its reply named none): its creation has run.
    bool m_planFound = false;
};
