#pragma once
#include "app/UtilitiesMessages.h"

#include <QApplication>

// The application object. Exceptions that escape an event handler end here
// and go to the exception hook instead of tearing the process down.
class OVApplication : public QApplication {
    Q_OBJECT
public:
    OVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Sends the exception to the crash reporter as an exception report, then
    // writes the default record of it to the system log.
    static void reportException(const ExceptionInfo& exception);
};
