#pragma once
// The pauses and waits of the Create Workflow window's steps. GUI thread.
#include <QString>

class WorkflowHost;

namespace WorkflowPacing {

// The pause between requests: the clock's sleep on a worker while the
// windows stay drawn (input swallowed). False when it ended early because
// the program quits.
bool pause(int ms);
// Waits for an asynchronous inbound-plan operation with the window as the
// poller's delegate and its run-loop slices; true when it succeeded.
bool waitForOperation(WorkflowHost& host, const QString& operationId, const QString& stepTitle);

}  // namespace WorkflowPacing
