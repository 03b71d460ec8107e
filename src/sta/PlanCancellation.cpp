/*
 * Sends the cancellation of an inbound plan and searches the marketplace's plan lists for a plan
 * id. doCancelSTA shows its progress through the host, sends one request and, when the reply names
 * an operation, lets WorkflowPacing decide the outcome. The two listing checks share one page loop
 * and give three answers: listed, not listed after a complete read, or nothing when that cannot be
 * told.
 */
#include "sta/PlanCancellation.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"

bool PlanCancellation::doCancelSTA(WorkflowHost& host, const QString& planId) {
    host.setProcessStatus(QStringLiteral("Cancel Workflow ..."));
    host.controlStatus(true);
    host.runLoopSlice(kSliceMs);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.cancelInboundPlan(planId);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    // An earlier cancellation of the plan, its answer lost, is found to have landed.
    if (reply.settledFromState) {
        host.setProcessStatus(QString());
        host.controlStatus(false);
        return true;
    }
    if (reply.operationId && !reply.operationId->isEmpty()) {
        return WorkflowPacing::waitForOperation(host, *reply.operationId, QStringLiteral("Cancel Workflow"));
    }
    // With no error, no settled state and no operation id there is nothing to wait on, so the plan
    // counts as not cancelled.
    host.setProcessStatus(QString());
    host.controlStatus(false);
    return false;
}

std::optional<bool> PlanCancellation::isListedActive(const QString& planId, QString* error) {
    return isListedWithStatus(planId, QStringLiteral("ACTIVE"), error);
}

std::optional<bool> PlanCancellation::isListedWithStatus(const QString& planId, const QString& status, QString* error) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    PageTokenGuard guard;
    ListInboundPlansResponse page = client.listInboundPlans_paginationToken(status, QString());
    for (;;) {
        if (page.hasError()) {
            if (error) *error = page.errorText();
            return std::nullopt;
        }
        // Each page is searched before the next is asked for: a plan on page 2 of 5 ends the
        // search after two requests.
        for (const InboundPlan2026& plan : page.inboundPlans) {
            if (plan.inboundPlanId.value_or(QString()) == planId) return true;
        }
        const QString next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
        if (!guard.follow(next)) {
            // A list that stops short does not show the plan is gone.
            if (!guard.stoppedShort()) return false;
            if (error) *error = QStringLiteral("The list of inbound plans could not be read completely");
            return std::nullopt;
        }
        WorkflowPacing::pause(kPagePauseMs);
        page = client.listInboundPlans_paginationToken(status, guard.current());
    }
}
