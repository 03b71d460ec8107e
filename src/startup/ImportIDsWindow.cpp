/*
 * Registers a callback that copies a batch import request into a new import window and runs it
 * modally.
 */
#include "startup/ImportIDsWindow.h"

#include "importids/ImportIDController.h"
#include "platform/Modal.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"

void ImportIDsWindow::install() {
    MainScreenServices::shared().showImportIDs = [](OVScanListController& screen,
                                                    const MainScreenServices::ImportIDsRequest& request) {
        // The window lives on the stack for one call, so each request starts with a fresh one. All
        // values must be set before Modal::run().
        ImportIDController window(&screen);
        window.setMCondition(request.condition);
        window.setMSelectedNote(request.note);
        window.setShelfLocation(request.location);
        window.setMMainScreen(&screen);
        window.setIsFBA(request.isFBA);
        Modal::run(window);
    };
}

void ImportIDsWindow::uninstall() { MainScreenServices::shared().showImportIDs = nullptr; }
