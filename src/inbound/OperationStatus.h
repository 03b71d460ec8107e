#pragma once
// Waits for an asynchronous inbound-plan operation on the GUI thread: polls
// getInboundOperationStatus until the operation succeeds or fails, keeps the
// calling window drawn (run-loop slices that swallow input), reports to its
// delegate and shows the operation's problems in the message window, titled
// with the step's title.
//
//   OperationStatus wait;
//   wait.setDelegate(this);
//   if (!wait.getOperationStatus_stepTitle(reply.operationId.value_or(""), "Create Workflow")) return false;
//
// Answers yes when the operation succeeded and the seller did not go back on
// its warnings; no when its status could not be read, it failed, the seller
// went back, the wait met an exception, or it was still not finished after
// kTimeLimit.
#include "inbound/InboundOperationModels.h"
#include "inbound/OperationStatusDelegate.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class OperationStatus {
public:
    static constexpr int kSliceMs = 500;          // before every poll
    static constexpr int kAfterMessageMs = 100;   // after a message window
    static constexpr std::chrono::milliseconds kInProgressPause{2000};
    static constexpr std::chrono::minutes kTimeLimit{30};

    // The texts of the wait.
    static QString awaitingText();  // "Awaiting Amazon response ...."
    static QString doneText();      // "DONE"
    // A FAILED operation whose reply gives no problem.
    static QString failedWithoutProblemsText(const QString& stepTitle);
    static QString timeLimitText(const QString& stepTitle);
    // The warnings of a succeeded operation worth showing; empty for none.
    static QString warningText(const InboundOperationStatus& status);
    // The problems of a failed operation; empty when it gave none.
    static QString failureText(const InboundOperationStatus& status);

    bool getOperationStatus_stepTitle_showwarning(const QString& operationId, const QString& stepTitle,
                                                  bool showwarning);
    bool getOperationStatus_stepTitle(const QString& operationId, const QString& stepTitle) {
        return getOperationStatus_stepTitle_showwarning(operationId, stepTitle, true);
    }

    OperationStatusDelegate* delegate() const;
    void setDelegate(OperationStatusDelegate* delegate);

    // The run-loop slice (Dispatch::pumpFor unless set): a test that waits
    // through half an hour on its test clock moves the clock here instead.
    std::function<void(int ms)> pump;

private:
    void report(const QString& title);
    void slice(int ms);
    // The message window; answers whether the seller chose Go back.
    bool showMessage(const QString& stepTitle, const QString& text, bool allowGoBack);
    bool wait(const QString& operationId, const QString& stepTitle, bool showwarning);

    std::weak_ptr<OperationStatusDelegate*> m_delegate;
};
