#pragma once
// Cancelling an inbound plan from the Create Workflow window, and asking the
// marketplace whether a plan is still open. GUI thread.
#include <QString>

#include <optional>

class WorkflowHost;

class PlanCancellation {
public:
    PlanCancellation() = delete;

    static constexpr int kSliceMs = 200;
    static constexpr int kPagePauseMs = 1000;

    // Cancels the plan and waits for the cancellation ("Cancel Workflow");
    // true when it succeeded. A refused request is shown ("Error").
    static bool doCancelSTA(WorkflowHost& host, const QString& planId);

    // Whether the marketplace lists the plan among the seller's ACTIVE plans
    // (every page, newest first, 1 s apart). Nothing, with `*error` set,
    // when a page could not be read.
    static std::optional<bool> isListedActive(const QString& planId, QString* error);
    // The same for the plans of another status ("VOIDED", "SHIPPED").
    static std::optional<bool> isListedWithStatus(const QString& planId, const QString& status, QString* error);
};
