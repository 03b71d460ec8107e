#include "app/ExceptionDelegate.h"

#include "app/Utilities.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {
ExceptionDelegate* g_delegate = nullptr;
std::atomic<long long> g_alertResult{0};

[[noreturn]] void onTerminate() {
    const ExceptionInfo info = ExceptionDelegate::describeCurrent();
    // No alert here: the process is going down and the GUI thread may be the
    // one that is terminating. Log and report only.
    Utilities::LogException_showMsg(info, false);
    std::abort();
}
}  // namespace

long long AlertResult::value() { return g_alertResult.load(); }
void AlertResult::set(long long response) { g_alertResult.store(response); }

void ExceptionDelegate::install() {
    if (!g_delegate) g_delegate = new ExceptionDelegate;  // held for the life of the process
    Dispatch::setExceptionHandler([](const QString& name, const QString& reason) {
        g_delegate->exceptionHandler_shouldLogException_mask({name, reason}, kExceptionMask);
    });
    std::set_terminate(onTerminate);
}

ExceptionDelegate* ExceptionDelegate::shared() { return g_delegate; }

bool ExceptionDelegate::exceptionHandler_shouldLogException_mask(const ExceptionInfo& exception, unsigned) {
    Utilities::LogException_showMsg(exception, true);
    return true;
}

void ExceptionDelegate::runAlert(const AlertRequest& alert) { AlertResult::set(Alerts::run(alert)); }

ExceptionInfo ExceptionDelegate::describe(const std::exception& e) {
    return {Dispatch::readableTypeName(typeid(e).name()), QString::fromUtf8(e.what())};
}

ExceptionInfo ExceptionDelegate::describeCurrent() {
    std::exception_ptr current = std::current_exception();
    if (!current) return {QStringLiteral("Terminate"), QStringLiteral("std::terminate was called without an exception")};
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        std::type_info* type = abi::__cxa_current_exception_type();
        return {type ? Dispatch::readableTypeName(type->name()) : QStringLiteral("UnknownException"),
                QStringLiteral("An exception of an unknown kind was raised")};
    }
}
