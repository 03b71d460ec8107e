#include "platform/Log.h"
#include "scanlist/OVScanListController.h"

#include <QApplication>

int main(int argc, char** argv) {
    Log::install();
    QApplication app(argc, argv);
    OVScanListController window;
    window.show();
    return app.exec();
}
