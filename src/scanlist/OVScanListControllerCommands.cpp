// The main screen's small commands: the offer pages of the last product in
// the browser, the replenishment switches, the European number warning, and
// label printing from the grid (the printer checks; the labels themselves go
// to the label printer).
#include "scanlist/OVScanListController.h"
#include "platform/CountText.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/SupportTicketService.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/WarningNumericNumberEU.h"
#include "platform/Browser.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "scanlist/DetailedListingSites.h"
#include "scanlist/LabelPrinter.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTable.h"
#include "spapi/SPAPIUtils.h"

#include <QItemSelectionModel>
#include <QUrl>

#include <exception>

namespace {

// Serves the small buttons of the main screen, each command checking what it needs and giving up
// early when something is missing. The offer commands build a browser address from the product
// shown last. The print commands share one path: pick the grid row, find the registered label
// printer, check that its chosen printer and label size are both set, then hand over label data.
// Most of the work sits in the helpers at the top, while the click handlers catch exceptions and
// show them. A label printer has to be handed in through setLabelPrinter before printing can do
// more than log a line.
enum class OfferPage { Prime, All };

// Builds the address as site, "/gp/offer-listing/", encoded ASIN and a suffix that differs by
// page. Without a last product it returns quietly and no browser opens.
void openOfferPage(const OVScanListController& screen, OfferPage page) {
    try {
        const std::shared_ptr<OVProductDetails> product = screen.amazonDetails();
        if (!product) return;
        const QString site = DetailedListingSites::retailSite(AppSettings().marketplaceIndex());
        const QString suffix =
            page == OfferPage::Prime
                ? QStringLiteral("/ref=olp_prime_all?ie=UTF8&shipPromoFilter=1")
                : QStringLiteral("/ref=olp_page_1?ie=UTF8&f_new=true&f_used=true&f_usedAcceptable=true"
                                 "&f_usedGood=true&f_usedLikeNew=true&f_usedVeryGood=true&startIndex=1");
        // The ASIN is percent-encoded before it is joined in, because StrictMode makes QUrl reject
        // a malformed address instead of repairing it.
        Browser::open(QUrl(site + QStringLiteral("/gp/offer-listing/") + SPAPIUtils::encodeValue(product->ASIN) + suffix,
                           QUrl::StrictMode));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The grid row the print buttons act on: with several rows selected, the
// one selected last; null when none is selected.
ScanListObject* rowToPrint(const QAbstractItemView* grid, StoreTableModel* rowsModel) {
    // A view has no selection model until a model is set on it, so both the grid and its selection
    // are checked before use.
    QItemSelectionModel* selection = grid ? grid->selectionModel() : nullptr;
    if (!selection || !rowsModel) return nullptr;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) return nullptr;
    const QModelIndex current = selection->currentIndex();
    // The current index can rest on a row that is no longer selected. With rows 2 and 5 selected
    // and the current index on 5, row 5 is taken; if a Ctrl-click then deselects row 5, the
    // current index stays there, and the fallback takes row 2 from the remaining selection.
    const int row = current.isValid() && selection->isRowSelected(current.row(), current.parent()) ? current.row()
                                                                                                   : rows.last().row();
    // The grid's row number is used directly as the model's row number, so this holds only while
    // the grid shows rowsModel itself, in the same order. A sorting proxy between them would make
    // the wrong row print.
    StoreObject* object = rowsModel->objectAt(row);
    return object ? object->as<ScanListObject>() : nullptr;
}

// Returns null when no printer is registered and leaves only a log line, so callers must test the
// result and stop.
LabelPrinter* requireLabelPrinter(const OVScanListController& screen) {
    LabelPrinter* printer = screen.labelPrinter();
    if (!printer) Log::write(QStringLiteral("No label printer is registered with the main screen; nothing was printed"));
    return printer;
}

void tellSelectAProduct() {
    Utilities::ShowMessage_title_isError(QStringLiteral("Please select an product you want to print"),
                                         QStringLiteral("Invalid"), true);
}

}  // namespace

// ============================================================================ offer pages

void OVScanListController::cmdShowPrimeClick() { openOfferPage(*this, OfferPage::Prime); }

void OVScanListController::cmdShowAllOfferClick() { openOfferPage(*this, OfferPage::All); }

// ============================================================================ help

// ============================================================================ replenishment switches

bool OVScanListController::isUseReplishment() { return ScanListSettings().replenishment(); }

// The support-ticket window is served by its own subsystem, which registers it at start-up.
void OVScanListController::cmdHelpClick() {
    try {
        SupportTicketService::open(this);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVScanListController::isUseReplishment_auto() const { return ScanListSettings().replenishmentAuto(); }

bool OVScanListController::isUseReplishment_allowSeachByFNSKU() const {
    return ScanListSettings().replenishmentSearchFNSKU();
}

// ============================================================================ European number warning

void OVScanListController::showWarningEUNumberFormat() {
    // The acknowledgement is tested first, so once it is set the window stays away whatever the
    // marketplace.
    if (isEUNumberWarningAcknowledged() || !Utilities::isEU()) return;
    {
        // The inner block destroys the window before the setting is read again below.
        WarningNumericNumberEU window(this);
        window.InitMe();
        Modal::run(window);
    }
    // The flag takes whatever the setting holds after the window has closed. If it is still false,
    // the next call shows the warning again.
    setEUNumberWarningAcknowledged(CatalogSettings().numericEUWarning());
}

// ============================================================================ label printing

bool OVScanListController::isAutoPrintFNSKU() const {
    // Both switches must be on: the FNSKU print switch counts for nothing while replenishment
    // itself is off.
    const ScanListSettings settings;
    return settings.replenishment() && settings.replenishmentPrintFNSKU();
}

// Prints count copies of one row's FNSKU label. It has no exception handler of its own, so a
// caller has to catch what the printer throws, as cmdPrintFNSKULabel does.
void OVScanListController::Print_printQty(ScanListObject* row, int count) {
    if (!row) return;
    LabelPrinter* labelPrinter = requireLabelPrinter(*this);
    if (!labelPrinter) return;
    // 1. The FNSKU printer and label size.
    const LabelPrinter::Choice choice = labelPrinter->fnskuChoice();
    // This check comes before the count check, so a missing printer or label size is reported even
    // for a row with a count of 0.
    if (choice.labelSize.isEmpty() || choice.printer.isEmpty()) {
        Utilities::warningPrinterNotReady();
        return;
    }
    // A row without units has no label to print.
    if (count < 1) return;
    // 2., 3. Count labels, all alike, made one by one as the job is drawn:
    // one job, no preview.
    const BarcodeData label = BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        row->fnsku(), row->title(), row->conditionMessage(), QString(QLatin1String("")));
    // The one label goes over together with the count, so 40 units need one BarcodeData and not a
    // list of 40.
    labelPrinter->printFNSKULabels(false, choice.labelSize, choice.printer, label, count, this);
}

// Gives other code the same row choice that the print buttons use, so both act on the same row.
ScanListObject* OVScanListController::selectedRowToPrint() const { return rowToPrint(theTable, scanListArrayController); }

void OVScanListController::cmdPrintFNSKULabel() {
    try {
        ScanListObject* row = rowToPrint(theTable, scanListArrayController);
        if (!row) {
            tellSelectAProduct();
            return;
        }
        // A row without an FNSKU has nothing to encode in the barcode, so it is refused with an
        // explanation before the quantity or the printer is looked at.
        if (row->fnsku().isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The FNSKU label can only be printed for replenished SKUs on this screen.  If you "
                               "need to print the FBA labels for new SKUs, you can do so later on in the workflow"),
                QStringLiteral("Invalid"), true);
            return;
        }
        // One label per unit: a row quantity that is no count is refused with its reason.
        const std::optional<qint64> quantity = CountText::typed(row->quantity(), CountText::kLargestCount);
        // An empty result means the quantity was refused, and then nothing prints; no default
        // count is put in its place.
        if (quantity) Print_printQty(row, int(*quantity));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Follows the same steps as the FNSKU button but asks for the printer and label size chosen for
// product ids, so the two kinds of label can use different printers.
void OVScanListController::cmdPrintProductIdClicked() {
    try {
        ScanListObject* row = rowToPrint(theTable, scanListArrayController);
        if (!row) {
            tellSelectAProduct();
            return;
        }
        LabelPrinter* labelPrinter = requireLabelPrinter(*this);
        if (!labelPrinter) return;
        const LabelPrinter::Choice choice = labelPrinter->productIdChoice();
        if (choice.labelSize.isEmpty() || choice.printer.isEmpty()) {
            Utilities::warningPrinterNotReady();
            return;
        }
        // One label, whatever the row's quantity.
        const QList<BarcodeData> labels{BarcodeData::InitWithData_productname_ProductCondition_warehouse(
            row->productID(), row->title(), row->conditionMessage(), QString(QLatin1String("")))};
        labelPrinter->printProductIdLabels(false, choice.labelSize, choice.printer, labels, this);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::didClickPrintLabelButton() {
    try {
        // The account is checked before the printer is looked up, so a seller without one sees the
        // account warning first.
        if (!Utilities::isMWSReady()) {
            Utilities::warningMWSAccount();
            return;
        }
        if (LabelPrinter* labelPrinter = requireLabelPrinter(*this)) labelPrinter->showPrintLabelsWindow(this);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Shares ownership of the printer with the caller. Passing null unregisters it, after which the
// print commands log a line and stop.
void OVScanListController::setLabelPrinter(std::shared_ptr<LabelPrinter> printer) {
    m_labelPrinter = std::move(printer);
}
