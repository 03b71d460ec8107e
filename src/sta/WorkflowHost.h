#pragma once
// What the steps of the Create Workflow window need of the window: its
// status line and busy display, its run-loop slices, the delegate of the
// operation poller, its exception window and its summary line. The window
// (OVStartNewBatch) is the one implementation; each step takes this and the
// window's plain state, never the window itself. GUI thread.
#include <QString>

#include <exception>

class OperationStatusDelegate;

class WorkflowHost {
public:
    virtual ~WorkflowHost() = default;

    // The status line shown while the window is busy.
    virtual void setProcessStatus(const QString& text) = 0;
    // The busy display: spinner, busy panel, the controls disabled.
    virtual void controlStatus(bool busy) = 0;
    // Lets the window's event loop run for `ms` (drawn, input swallowed).
    virtual void runLoopSlice(int ms) = 0;
    // The window as the poller's delegate.
    virtual OperationStatusDelegate* operationStatusDelegate() = 0;
    // The window's "Error" message window with the exception's description.
    virtual void showException(const std::exception& exception) = 0;
    // Refreshes the summary line of the SKU lines.
    virtual void showSummary() = 0;
    // Shows the name the plan is sent under when it differs from the one typed.
    virtual void showWorkflowName(const QString& name) { (void)name; }
};
