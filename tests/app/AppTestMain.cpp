// The app tests run under the program's own application object, so the
// exception hook of its notify() is the one under test.
#include "app/ExceptionDelegate.h"
#include "app/OVApplication.h"

QApplication* orvCreateTestApplication(int& argc, char** argv) {
    ExceptionDelegate::install();
    return new OVApplication(argc, argv);
}
