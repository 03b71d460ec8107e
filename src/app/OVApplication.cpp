#include "app/OVApplication.h"

#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "platform/CrashReporter.h"
#include "platform/Log.h"

OVApplication::OVApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OVApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const ExceptionInfo info = ExceptionDelegate::describeCurrent();
        if (ExceptionDelegate* hook = ExceptionDelegate::shared()) {
            hook->exceptionHandler_shouldLogException_mask(info, ExceptionDelegate::kExceptionMask);
        } else {
            Utilities::LogException_showMsg(info, true);
        }
    }
    return false;
}

void OVApplication::reportException(const ExceptionInfo& exception) {
    CrashReporter::notifyException(exception.name, exception.reason);
    Log::write(QStringLiteral("*** Uncaught exception %1: %2").arg(exception.name, exception.reason));
}
