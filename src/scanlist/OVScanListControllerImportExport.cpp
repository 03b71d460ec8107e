// The main screen's Import and Export commands: a list file read into the
// scan list, a batch of product identifiers handed to the Import IDs window,
// the scan list written out through the export dialog.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "mftickets/PrintTicketUtils.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "scanlist/ImportSelection.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVExportController.h"
#include "scanlist/ScanListSettings.h"

#include <QDir>
#include <QPointer>

#include <exception>

void OVScanListController::didClickImportList() {
    if (!Utilities::isMWSReady()) {
        Utilities::warningMWSAccount();
        return;
    }
    qint64 mode = ImportSelection::Cancelled;
    {
        ImportSelection dialog(this);
        mImportSelection = &dialog;
        Modal::run(dialog);
        mode = dialog.selectedMode();
        mImportSelection = nullptr;
    }
    if (mode == ImportSelection::FromListFile) {
        showImportFromFile();
    } else if (mode == ImportSelection::Batch) {
        showBatchLising();
    }
}

void OVScanListController::showImportFromFile() {
    const QString path = FileDialogs::openFile(this, tr("Import"), QDir::homePath(), QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty()) return;
    Log::write(QStringLiteral("selectedFile = %1").arg(path));
    const MainScreenServices& services = MainScreenServices::shared();
    if (services.importListFile) {
        QList<ScanListObject*> arranged;
        if (scanListArrayController) {
            for (StoreObject* object : scanListArrayController->objects()) {
                if (auto* row = object->as<ScanListObject>()) arranged.append(row);
            }
        }
        services.importListFile(path, &arranged);
    }
    checkShowSummary();
}

void OVScanListController::showBatchLising() {
    try {
        // 1. The list condition the screen has chosen; a stored position
        // outside the list chooses none.
        Condition* condition = nullptr;
        const int count = conditionArrayController ? conditionArrayController->rowCount() : 0;
        if (count > 0) {
            const qint64 index = ScanListSettings().conditionIndex();
            if (index >= 0 && index < count) {
                StoreObject* object = conditionArrayController->objectAt(int(index));
                condition = object ? object->as<Condition>() : nullptr;
            }
        }
        if (!condition) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please select a list condition"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // 2. Tickets need a shelf: printed automatically, or their numbers in
        // the SKUs. Simple ticket mode numbers tickets without a shelf.
        ShelfLocation* location = getSelectedLocation();
        const bool ticketsNeedShelf = PrintTicketUtils::isAutoPrintTicket() || Utilities::hasTicketNumberInSKU();
        if (ticketsNeedShelf && !location && !PrintTicketUtils::isSingleMode()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please select a shelf location"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // 3. The condition note chosen on the screen.
        MainScreenServices::ImportIDsRequest request;
        request.condition = condition;
        request.note = ScanListSettings().selectedConditionNote();
        request.location = location;
        request.isFBA = isScanLabelMode();
        // 4. The Import IDs window, then the summary.
        const MainScreenServices& services = MainScreenServices::shared();
        if (!services.showImportIDs) return;
        services.showImportIDs(*this, request);
        checkShowSummary();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::didClickExportList() {
    try {
        if (!mExportController) {
            mExportController = new OVExportController(this);
        }
        mExportController->setMMainScreen(this);
        mExportController->Reset();
        Modal::run(*mExportController);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
