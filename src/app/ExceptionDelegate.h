#pragma once
#include "app/UtilitiesMessages.h"
#include "platform/Alerts.h"

#include <exception>

// The exception hook. Every exception that would otherwise escape (an event
// handler through OVApplication::notify, a worker entry, std::terminate) is
// logged, reported to the crash reporter and shown in an "Error" alert.
class ExceptionDelegate {
public:
    static constexpr unsigned kExceptionMask = 1023;

    // Creates the process's one delegate and installs the hook: the worker
    // guard of Dispatch and the terminate handler.
    static void install();
    static ExceptionDelegate* shared();

    // Logs, reports and shows the exception; answers yes.
    bool exceptionHandler_shouldLogException_mask(const ExceptionInfo& exception, unsigned mask);
    // Never takes over the handling.
    bool exceptionHandler_shouldHandleException_mask(const ExceptionInfo& exception, unsigned mask) { return false; }
    // Runs the alert and stores its response in the process-wide alert result.
    void runAlert(const AlertRequest& alert);

    // What the hook sees of a caught exception.
    static ExceptionInfo describe(const std::exception& e);
    static ExceptionInfo describeCurrent();  // inside a catch block, or from std::terminate

private:
    ExceptionDelegate() = default;
};

// The modal response of the last alert run through a runAlert operation.
class AlertResult {
public:
    static long long value();
    static void set(long long response);
};
