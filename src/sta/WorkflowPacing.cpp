/*
 * Gives the window's steps one call for a timed pause and one for waiting on an operation.
 */
#include "sta/WorkflowPacing.h"

#include "sta/WorkflowHost.h"

#include "inbound/OperationStatus.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <chrono>

bool WorkflowPacing::pause(int ms) {
    return Dispatch::sleepFor(std::chrono::milliseconds(ms));
}

bool WorkflowPacing::waitForOperation(WorkflowHost& host, const QString& operationId, const QString& stepTitle) {
    OperationStatus wait;
    wait.setDelegate(host.operationStatusDelegate());
    // The lambda may hold host by reference because its poller is local to this call.
    wait.pump = [&host](int ms) { host.runLoopSlice(ms); };
    return wait.getOperationStatus_stepTitle(operationId, stepTitle);
}
