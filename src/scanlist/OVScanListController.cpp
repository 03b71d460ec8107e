#include "scanlist/OVScanListController.h"

OVScanListController::OVScanListController(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("OVScanListController"));
}
