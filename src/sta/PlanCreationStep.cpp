/*
 * Takes a batch from its reviewed lines to a list of packing options. createNewWorkflow runs the
 * steps in a fixed order: settle creates of unknown outcome, cancel the plan the batch still
 * holds, send the new create, wait for its operation, then generate and list packing options. The
 * steps share the workflow state, the plan id on the batch row, the notes kept by UnknownCreates,
 * and m_planFound, which says that a created plan has no operation to wait for. The order matters:
 * a create sent before the earlier ones are settled could leave the workflow with two open plans.
 */
#include "sta/PlanCreationStep.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "spapi/PageWalker.h"
#include "sta/LostPlanWatch.h"
#include "sta/PlanCancellation.h"
#include "sta/STAUtilities.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"
#include "sta/WorkflowState.h"

#include <exception>

namespace {

const QString kPlanErrorTitle = QStringLiteral("Error");
const QString kCreateFailure = QStringLiteral("There is an error when create a new STA.\nPlease try again later.");

// The first address line is copied as it is; the other fields are optional and fall back to a
// string that is empty but not null. buildRequest passes a default ShipFromAddressInput when no
// address is chosen, so a source address is built in that case too.
AddressInput addressInputOf(const ShipFromAddressInput& a) {
    AddressInput input;
    input.addressLine1 = a.addressLine1;
    input.addressLine2 = a.addressLine2.value_or(QStringLiteral(""));
    input.city = a.city.value_or(QStringLiteral(""));
    input.companyName = a.companyName.value_or(QStringLiteral(""));
    input.countryCode = a.countryCode.value_or(QStringLiteral(""));
    input.name = a.name.value_or(QStringLiteral(""));
    input.postalCode = a.postalCode.value_or(QStringLiteral(""));
    input.stateOrProvinceCode = a.stateOrProvinceCode.value_or(QStringLiteral(""));
    input.email = a.email.value_or(QStringLiteral(""));
    input.phoneNumber = a.phoneNumber.value_or(QStringLiteral(""));
    return input;
}

}  // namespace

QString PlanCreationStep::optionLabel(int position, const PackingOption& option) {
    // An option without a list of packing groups is labelled with 0 groups.
    const qsizetype groups = option.packingGroups ? option.packingGroups->size() : 0;
    // Both amounts are printed with two decimals: position 2 with 3 groups, a fee of 12.5 and no
    // discount gives "Option 2 (3 groups, 12.50 fees, 0.00 discounts)".
    return QStringLiteral("Option %1 (%2 groups, %3 fees, %4 discounts)")
        .arg(position)
        .arg(groups)
        .arg(QString::asprintf("%.02f", double(option.totalFee())))
        .arg(QString::asprintf("%.02f", double(option.totalDiscount())));
}

CreateInboundPlanRequest PlanCreationStep::buildRequest(const QString& marketplaceId,
                                                        const std::optional<ShipFromAddressInput>& address) const {
    CreateInboundPlanRequest request;
    request.destinationMarketplaces = QStringList{marketplaceId};
    request.sourceAddress = addressInputOf(address.value_or(ShipFromAddressInput{}));
    request.name = Utilities::TrimString(m_state.workflowName);
    for (const BatchDetails* line : m_state.full_data) {
        // Inactive lines and lines without a positive quantity are left out: active lines with
        // quantities 5, 0 and 3 give two items.
        const qint32 qty = qint32(line->qty());
        if (!line->active() || qty <= 0) continue;
        ItemInput item;
        item.msku = line->sku();
        item.labelOwner = line->labelowner();
        item.prepOwner = line->prepowner();
        item.quantity = qty;
        // A date that does not read is left out (the marketplace takes "yyyy-MM-dd" only).
        const QString expiration = m_expiry.wireText(line->exp());
        if (!expiration.isEmpty()) item.expiration = expiration;
        request.items.append(item);
    }
    return request;
}

bool PlanCreationStep::createNewWorkflow(const std::optional<ShipFromAddressInput>& address,
                                         const std::function<void(const QString&)>& showPackingOptions) {
    bool result = false;
    // From now on this window looks for its workflow's lost plans itself.
    if (!m_state.lostPlanHold) m_state.lostPlanHold = LostPlanWatch::hold(workflowId());
    try {
        // The steps run in a lambda so that each can give up with a plain return and still reach
        // the controlStatus call at the end. The result stays false unless the lambda gets to its
        // last line.
        [&] {
            if (!findPlanOfUnknownCreate()) return;
            if (!cancelEarlierPlan()) return;
            // Cleared before each create, because createShippingPlan sets it but does not reset
            // it. A true left from an earlier confirmation would skip the wait for the new plan's
            // operation.
            m_planFound = false;
            const std::optional<CreateInboundPlanResponse> created = createShippingPlan(address);
            if (!created) return;
            const QString planId = created->inboundPlanId.value_or(QString());
            // Tested before the operation id, because the reply built for a found plan carries
            // none: the next branch would otherwise report a missing operation and end the run.
            if (m_planFound) {
                // Found among the listed plans: the marketplace lists a plan
                // only once its creation has run.
                Log::write(
                    QStringLiteral("The plan %1 of batch %2 goes on as the creation's own").arg(planId, m_state.staid));
            } else if (!created->operationId || created->operationId->isEmpty()) {
                // The plan is stored on the batch: the next confirmation finds it there.
                Utilities::ShowMessage_title_isError(noOperationText(planId), kPlanErrorTitle, true);
                return;
            } else if (!WorkflowPacing::waitForOperation(m_host, *created->operationId,
                                                         QStringLiteral("Create Workflow"))) {
                return;
            }
            const std::optional<GeneralResponse> generated = generatePackingOptions(planId);
            // When generatePackingOptions gives nothing it has already shown why, so the run ends
            // here without a second message.
            if (!generated || !generated->operationId || generated->operationId->isEmpty()) return;
            if (!WorkflowPacing::waitForOperation(m_host, *generated->operationId,
                                                  QStringLiteral("Generate packing options"))) {
                return;
            }
            listPackingOptions(planId);
            // An empty callback is allowed. Calling one would throw std::bad_function_call, and
            // the catch below would turn a finished run into a failed one.
            if (showPackingOptions) showPackingOptions(planId);
            result = true;
        }();
    } catch (const std::exception& e) {
        m_host.showException(e);
        result = false;
    }
    // Reached after success, after an early return from the lambda and after a caught exception,
    // so the busy status does not outlive the run in any of these cases.
    m_host.controlStatus(false);
    return result;
}

QString PlanCreationStep::noOperationText(const QString& planId) {
    return QStringLiteral("Amazon made the plan %1 but did not answer with the operation that creates it, so its "
                          "packing options cannot be asked for yet.\nThe plan is kept with this workflow. Please "
                          "try again.")
        .arg(planId);
}

// A reply that names a plan is a known outcome whatever the status. Without a plan id, 404 gives
// false (refused) and 0 gives false (not sent), while 503 gives true, and so does 200, since a
// success that names no plan may still have made one.
bool PlanCreationStep::outcomeUnknown(int status, const CreateInboundPlanResponse& reply) {
    if (!reply.hasError() && reply.inboundPlanId && !reply.inboundPlanId->isEmpty()) return false;
    return status != 0 && !(status >= 400 && status <= 499);
}

// Without a workflow id the batch id takes its place, so notes are written and looked up under the
// same key in both cases.
QString PlanCreationStep::workflowId() const { return m_state.workflowId.isEmpty() ? m_state.staid : m_state.workflowId; }

// True lets the run go on: no create was standing, no plan was found, or each plan found was
// stored, cancelled or turned down by the seller. False ends the run before a new create is sent,
// and the reason has been put to the seller by then.
bool PlanCreationStep::findPlanOfUnknownCreate() {
    const QStringList unreadable =
        UnknownCreates::takeUnreadable(workflowId(), {}, [](const QStringList& told) {
            Utilities::ShowMessage_title_isError(unreadableText(told), kPlanErrorTitle, true);
        });
    // The run stops once even though the seller has just been told, so that the account can be
    // checked before another plan is made. The message asks for a second confirmation to go on.
    if (!unreadable.isEmpty()) return false;
    const QList<UnknownCreate> standing = UnknownCreates::standing(workflowId());
    if (standing.isEmpty()) return true;
    m_host.setProcessStatus(QStringLiteral("Check the earlier plan of this workflow ..."));
    m_host.controlStatus(true);
    m_host.runLoopSlice(kSliceMs);
    QString error;
    const QList<UnknownCreates::Match> found = findLostPlans(standing, &error);
    // The error has to be tested before the matches: findLostPlans also returns an empty list when
    // a page could not be read, and taking that for "no plan was made" could lead to a second open
    // plan.
    if (!error.isEmpty()) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The plan that the last creation of this workflow may have made could not be looked for: "
                           "%1\nNothing new was created. Please try again.")
                .arg(error),
            kPlanErrorTitle, true);
        return false;
    }
    for (const UnknownCreates::Match& lost : found) {
        // Read again for each match, because the round before may have stored a plan. If the batch
        // holds none and two lost plans are found, the first is stored, the second then sees it as
        // held and is cancelled.
        const std::optional<QString> held = storedPlanId(&error);
        if (!held) {
            Utilities::LogError_showMsg(error, true);
            return false;
        }
        // Found by name and time only, with a doubt: the seller decides.
        if (!UnknownCreates::askSeller(lost, *held)) continue;
        if (held->isEmpty()) {
            Log::write(QStringLiteral("The plan %1 of batch %2 was made by an earlier creation, whose reply was lost")
                           .arg(lost.planId, m_state.staid));
            // Saved before the note is removed: if the save fails, the note still stands and the
            // plan can be found again. The saved id is also what cancelEarlierPlan reads next, so
            // on a batch that is not ready this plan is then checked and, if still active,
            // cancelled like any other held plan.
            if (!saveInboundPlanId(lost.planId)) return false;
            UnknownCreates::remove(lost.create);
            continue;
        }
        // The batch holds a plan made since: this one is a second plan.
        Log::write(QStringLiteral("The plan %1 of workflow %2 came after batch %3 got plan %4; it is cancelled")
                       .arg(lost.planId, workflowId(), m_state.staid, *held));
        // The create stands until the cancellation has landed, past its ten
        // minutes too: noted before the request leaves.
        if (lost.create.cancelling != lost.planId && !UnknownCreates::markCancelling(lost.create, lost.planId)) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The cancellation of the plan %1 cannot be noted: the settings file cannot be written. "
                               "Nothing new was created. Please try again.")
                    .arg(lost.planId),
                kPlanErrorTitle, true);
            return false;
        }
        if (!PlanCancellation::doCancelSTA(m_host, lost.planId)) {
            // The create stands: the next confirmation tries again.
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The plan %1 that an earlier creation of this workflow made could not be cancelled, so "
                               "no new plan was created. Please try again.")
                    .arg(lost.planId),
                kPlanErrorTitle, true);
            return false;
        }
        // Removed only after doCancelSTA has reported success. Removing the note earlier would
        // lose track of a plan that may still be open.
        UnknownCreates::remove(lost.create);
        Utilities::ShowMessage_title_isError(LostPlanWatch::cancelledText(lost.planId, lost.create.name),
                                             QStringLiteral("Cancel Workflow"), false);
    }
    return true;
}

QString PlanCreationStep::unreadableText(const QStringList& unreadable) {
    return QStringLiteral("The note of an earlier creation of this workflow could not be read (%1), so the plan that "
                          "creation may have made cannot be looked for.\nPlease check your Amazon Account for an "
                          "extra open plan of this workflow. Nothing new was created; confirm again to go on.")
        .arg(unreadable.join(QStringLiteral("; ")));
}

std::optional<QString> PlanCreationStep::storedPlanId(QString* error) const {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) {
        if (error) *error = QStringLiteral("The store is not open");
        return std::nullopt;
    }
    StoreError readError;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &readError);
    if (!readError.isNull()) {
        if (error) *error = readError.toString();
        return std::nullopt;
    }
    // A missing batch and a batch without a plan both give an empty id. Only a store that is
    // closed or cannot be read gives nothing, which the caller must not take for "holds no plan".
    return rows.isEmpty() ? QString() : rows.first()->inboundplanid();
}

// True means that the create may be sent, not that something was cancelled: it also covers a
// missing batch, a batch without a plan, a ready batch and a plan that is no longer active.
bool PlanCreationStep::cancelEarlierPlan() {
    // A batch that cannot be read holds a plan as far as anyone knows: the
    // error is shown and nothing is created or cancelled.
    const std::optional<Batch*> batch = STAUtilities::readBatch(m_state.staid);
    // Two levels are told apart here: an empty optional is a failed read and stops the run, while
    // a null pointer inside it means that there is no such batch and nothing to cancel.
    if (!batch) return false;
    if (!*batch) return true;
    const QString earlier = (*batch)->inboundplanid();
    if (earlier.isEmpty()) return true;
    const std::optional<bool> ready = STAUtilities::readBatchReady(m_state.staid);
    if (!ready) return false;
    if (*ready) return true;
    m_host.setProcessStatus(QStringLiteral("Check the earlier plan of this workflow ..."));
    m_host.controlStatus(true);
    m_host.runLoopSlice(kSliceMs);
    QString error;
    // The marketplace is asked before a cancellation is sent. A plan that has left the active list
    // needs no request, and an answer that could not be completed stops the run instead of
    // counting as "not active".
    const std::optional<bool> active = PlanCancellation::isListedActive(earlier, &error);
    if (!active) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The earlier plan %1 of this workflow could not be checked: %2\nNothing new was created. "
                           "Please try again.")
                .arg(earlier, error),
            kPlanErrorTitle, true);
        return false;
    }
    if (!*active) {
        Log::write(QStringLiteral("The earlier plan %1 of batch %2 is no longer open").arg(earlier, m_state.staid));
        return true;
    }
    Log::write(QStringLiteral("Cancelling the earlier plan %1 of batch %2").arg(earlier, m_state.staid));
    if (!PlanCancellation::doCancelSTA(m_host, earlier)) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The earlier plan %1 of this workflow could not be cancelled, so no new plan was created. "
                           "Please try again.")
                .arg(earlier),
            kPlanErrorTitle, true);
        return false;
    }
    // The cancelled id stays on the batch until saveInboundPlanId overwrites it. If the create
    // fails in between, the next confirmation reads the old id again and checks it against the
    // active list once more.
    return true;
}

// Gives a reply only when its plan id has been saved on the batch. A saved plan or a refusal
// removes the note of the create; a plan that could not be saved, or a search that found none,
// leaves it standing, and the next confirmation starts from it in findPlanOfUnknownCreate.
std::optional<CreateInboundPlanResponse> PlanCreationStep::createShippingPlan(
    const std::optional<ShipFromAddressInput>& address) {
    std::optional<CreateInboundPlanResponse> result;
    try {
        // A create whose outcome is unknown may still stand with this name:
        // the new one is told apart by a suffix, which the seller sees.
        const QString typed = Utilities::TrimString(m_state.workflowName);
        const QString name = UnknownCreates::distinctName(typed, kNameLimit);
        if (name != typed) {
            Log::write(QStringLiteral("The plan of batch %1 is named \"%2\": a creation of \"%3\" whose outcome is "
                                      "unknown still stands")
                           .arg(m_state.staid, name, typed));
            // Must happen before buildRequest, which takes the name from the state. The request
            // and the note have to carry the same name, since a lost plan is looked for by the
            // name in the note.
            m_state.workflowName = name;
            m_host.showWorkflowName(name);
        }
        m_host.setProcessStatus(
            (m_state.isUpdateSTA ? QStringLiteral("Update workflow: %1") : QStringLiteral("Create workflow: %1")).arg(name));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const QString marketplaceId = client.credential ? client.credential->marketplaceid : QString();
        const CreateInboundPlanRequest request = buildRequest(marketplaceId, address);
        // Written down before it leaves: a crash or a kill during the request
        // leaves the create standing, and its plan is looked for. A create
        // that cannot be written down is not sent.
        const UnknownCreate create{workflowId(), name, Clock::instance().now(), m_state.staid};
        QString unwritten;
        if (!UnknownCreates::add(create, &unwritten)) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The workflow could not note the creation it is about to send: %1\nNothing was sent to "
                               "Amazon. Please try again.")
                    .arg(unwritten),
                kPlanErrorTitle, true);
            // This return skips the controlStatus call at the end of the method, so the status is
            // cleared here.
            m_host.controlStatus(false);
            return result;
        }
        const CreateInboundPlanResponse reply = client.createInboundPlan(request);
        // An error outweighs a plan id: a reply that carries both is not taken as naming the plan
        // and goes on to the status check below.
        const bool named = !reply.hasError() && reply.inboundPlanId && !reply.inboundPlanId->isEmpty();
        if (named) {
            // A plan that cannot be stored stays a create of unknown outcome:
            // held by no batch, it is found and dealt with as a lost one.
            if (saveInboundPlanId(*reply.inboundPlanId)) {
                UnknownCreates::remove(create);
                result = reply;
            }
        } else if (!outcomeUnknown(client.lastStatus(), reply)) {
            UnknownCreates::remove(create);  // refused: nothing was made
            Utilities::ShowMessage_title_isError(reply.hasError() ? reply.errorText() : kCreateFailure, kPlanErrorTitle,
                                                 true);
        } else {
            // The marketplace may have made the plan although no reply named
            // it: a plan found is the create's own, as if the reply had named
            // it, and the step goes on with it.
            const QString lost = waitForLostPlan(create);
            if (lost.isEmpty()) {
                Utilities::ShowMessage_title_isError(reply.hasError() ? reply.errorText() : kCreateFailure,
                                                     kPlanErrorTitle, true);
            } else {
                Log::write(QStringLiteral("The plan %1 was made although its reply named none: %2")
                               .arg(lost, reply.hasError() ? reply.errorText() : QStringLiteral("no plan id")));
                if (saveInboundPlanId(lost)) {
                    UnknownCreates::remove(create);
                    // Only the plan id is filled in. There is no operation id to give, which is
                    // why m_planFound has to be set along with the result.
                    CreateInboundPlanResponse found;
                    found.inboundPlanId = lost;
                    result = found;
                    m_planFound = true;
                }
            }
        }
    } catch (const std::exception& e) {
        // An exception thrown by the request passes over the removals above, so the note stands
        // and the plan it may have made is searched for at the next confirmation.
        m_host.showException(e);
        result.reset();
    }
    m_host.controlStatus(false);
    return result;
}

// Reads the active plans once, matches them against all standing creates and returns the matches
// that belong to the creates asked for. An empty list means "none found" only while the error is
// empty, so callers have to look at both.
QList<UnknownCreates::Match> PlanCreationStep::findLostPlans(const QList<UnknownCreate>& creates, QString* error) const {
    if (creates.isEmpty()) return {};
    // Every standing create of every workflow is matched at once, so that no
    // workflow takes the plan of another; the window keeps the plans of `creates`.
    QList<UnknownCreate> all = UnknownCreates::standing();
    // A create already among the standing ones is not added again, so that it does not compete
    // with itself for a plan.
    for (const UnknownCreate& c : creates) {
        if (!all.contains(c)) all.append(c);
    }
    QDateTime since = creates.first().sentAt;
    // The listing has to reach back to the oldest send of all creates matched, not just those
    // asked for: with sends at 10:00 and 9:55 it starts from 9:55.
    for (const UnknownCreate& c : all) since = std::min(since, c.sentAt);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    QList<InboundPlan2026> plans;
    std::optional<qint64> offset;
    if (!UnknownCreates::readActivePlans(client, since, [] { return WorkflowPacing::pause(kPagePauseMs); }, &plans,
                                         &offset, error)) {
        return {};
    }
    // A plan being cancelled that is no longer active: its create is settled.
    UnknownCreates::dropCancelledGone(plans);
    QList<UnknownCreates::Match> mine;
    for (const UnknownCreates::Match& m : UnknownCreates::match(all, plans, offset)) {
        // Matches of other workflows are dropped only now. They had to take part in the matching
        // so that their plans were not given to the creates asked for here.
        if (creates.contains(m.create)) mine << m;
    }
    return mine;
}

// Searches at once, then again after each pause. An empty result leaves the caller's note in
// place, because the plan may still show up in the list later.
QString PlanCreationStep::waitForLostPlan(const UnknownCreate& create) const {
    const QDateTime failedAt = Clock::instance().now();
    while (!AppState::shared().isAppExiting()) {
        // Fresh for each round: a failed read is logged and the search goes on, so one bad page
        // does not end it, and its text is not carried into the next round.
        QString error;
        const QList<UnknownCreates::Match> found = findLostPlans({create}, &error);
        // A plan found with a doubt is the seller's call; refused, it is
        // not offered again and the search goes on.
        if (!found.isEmpty() && UnknownCreates::askSeller(found.first(), QString())) return found.first().planId;
        if (!error.isEmpty()) {
            Log::write(QStringLiteral("The active plans could not be read after a failed creation: %1").arg(error));
        }
        // The pause is counted before it is taken, so that it does not run past the limit: 27,500
        // ms after the failure, 29,500 is within 30,000 and another round follows; at 28,500 the
        // sum is 30,500 and the search ends.
        if (failedAt.msecsTo(Clock::instance().now()) + kLostPlanSearchPauseMs > kLostPlanSearchMs) break;
        // A pause that returns false ends the search early, with the same empty result as running
        // out of time.
        if (!WorkflowPacing::pause(kLostPlanSearchPauseMs)) break;
    }
    return QString();
}

bool PlanCreationStep::saveInboundPlanId(const QString& planId) {
    QString error;
    if (storePlanId(m_state.staid, planId, &error)) return true;
    // An empty error means that the store is not open or the batch is gone. Both give false
    // without a message.
    if (!error.isEmpty()) Utilities::LogError_showMsg(error, true);
    return false;
}

bool PlanCreationStep::storePlanId(const QString& batchId, const QString& planId, QString* error) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return false;
    StoreError readError;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchId)), &readError);
    // Checked before the empty list, so that a failed read is not logged as a batch that is gone.
    if (!readError.isNull()) {
        Log::write(QStringLiteral("Save error, %1").arg(readError.toString()));
        if (error) *error = readError.toString();
        return false;
    }
    if (rows.isEmpty()) {
        Log::write(QStringLiteral("The batch %1 is gone; its plan %2 was not stored").arg(batchId, planId));
        // The error is left as it was: the missing batch is logged, and callers see only false.
        return false;
    }
    Batch* batch = rows.first();
    // Changes the row in memory only. The id counts as stored once the save below succeeds, and a
    // failed save takes the change back.
    batch->setInboundplanid(planId);
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
        // The row keeps what the store holds, so no later save stores the id behind the seller's back.
        context->rollbackObjects({batch});
        if (error) *error = saveError.toString();
        return false;
    }
    return true;
}

std::optional<GeneralResponse> PlanCreationStep::generatePackingOptions(const QString& planId) {
    std::optional<GeneralResponse> result;
    try {
        m_host.setProcessStatus(QStringLiteral("Generate packing options ..."));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GeneralResponse reply = client.generatePackingOptions(planId);
        // The operation id decides, since it is what the caller waits on. A reply without one is a
        // failure even when it reports no error, and then gets the general message.
        if (reply.operationId && !reply.operationId->isEmpty()) {
            result = reply;
        } else {
            Utilities::ShowMessage_title_isError(
                reply.hasError() ? reply.errorText()
                                 : QStringLiteral("There is an error when generating packing options.\nPlease try again later"),
                kPlanErrorTitle, true);
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
        result.reset();
    }
    m_host.controlStatus(false);
    return result;
}

void PlanCreationStep::listPackingOptions(const QString& planId) {
    try {
        m_host.setProcessStatus(QStringLiteral("Get packing options ..."));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        // A page that fails is shown: the options are not all known, so
        // none is offered.
        const PagesRead<ListPackingOptionsResponse> read = readEveryPage<ListPackingOptionsResponse>({
            .read = [&](const QString& token) { return std::optional(client.listPackingOptions_nextToken(planId, token)); },
            .failure = [](const ListPackingOptionsResponse& page) { return page.errorText(); },
            .nextToken = paginationNextToken<ListPackingOptionsResponse>,
            .beforePage = [](int) { WorkflowPacing::pause(kPagePauseMs); },
            .what = QStringLiteral("Packing options of %1").arg(planId),
        });
        if (!read.whole()) Utilities::ShowMessage_title_isError(read.error, kPlanErrorTitle, true);
        for (const ListPackingOptionsResponse& page : read.pages) {
            for (const PackingOption& option : page.packingOptions) {
                // An option without a status is kept. The comparison ignores case, so "Expired" is
                // left out just as "EXPIRED" is.
                if (option.status && option.status->compare(QLatin1String("EXPIRED"), Qt::CaseInsensitive) == 0) continue;
                m_state.PackingOptions.append(option);
            }
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
    }
    m_host.controlStatus(false);
}
