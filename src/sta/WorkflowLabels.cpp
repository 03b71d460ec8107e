/*
 * Turns batch lines into a counted label list and sends it to a label printer or a 30-up sheet
 * once the seller has agreed. Both paths build the list with getPendingData() before asking, and
 * an empty list ends them without a question. Run-loop slices between the dialogs and the printing
 * give the window time to redraw.
 */
#include "sta/WorkflowLabels.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "platform/Alerts.h"
#include "platform/Modal.h"
#include "printing/BoxIDHint.h"  // OVPrinterSettings.h hands its hint out as a widget
#include "printing/OVPrinterSettings.h"
#include "printing/Print30UpUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"
#include "sta/WorkflowHost.h"

#include <exception>

LabelList WorkflowLabels::getPendingData(const QList<BatchDetails*>& shown) {
    LabelList labels;
    for (const BatchDetails* line : shown) {
        if (!line->active() || line->fnsku().isEmpty()) continue;
        // A line with quantity 12 is added as one record with count 12, not as twelve records.
        labels.append(BarcodeData::InitWithData_productname_ProductCondition_warehouse(
                          line->fnsku(), line->name(), line->condition(), QStringLiteral("")),
                      line->qty());
    }
    return labels;
}

void WorkflowLabels::doPrintFNSKULabel(const QList<BatchDetails*>& shown, QWidget* window) {
    const QString printer = PrintingSettings().lablePrinter();
    const QString size = PrintingSettings().fnskuLabel();
    // One missing setting is enough to stop. The settings are not read again after the dialog
    // closes, so the seller has to start the print anew.
    if (printer.isEmpty() || size.isEmpty()) {
        Utilities::warningPrinterNotReady();
        OVPrinterSettings settings(window);
        Modal::run(settings);
        m_host.runLoopSlice(kAfterDialogMs);
        return;
    }
    const LabelList labels = getPendingData(shown);
    if (labels.isEmpty()) return;
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to print %1 labels?").arg(labels.count()),
                                            QStringLiteral("Print Confirm"), true) != kAlertFirstButton) {
        return;
    }
    m_host.runLoopSlice(kBeforePrintMs);
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(false, size, printer, labels, window,
                                                                                     labels.count());
}

void WorkflowLabels::generate30UpLabelsPDF(const QList<BatchDetails*>& shown) {
    try {
        const LabelList labels = getPendingData(shown);
        if (!labels.isEmpty() &&
            Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Are you sure want to print %1 labels using '30up Labels'?").arg(labels.count()),
                QStringLiteral("Print Confirm"), true) == kAlertFirstButton) {
            m_host.runLoopSlice(kBeforePrintMs);
            m_host.controlStatus(true);
            m_host.setProcessStatus(QStringLiteral("Print 30 up labels ...."));
            // This slice follows the busy state and the status text so that both can be drawn
            // before print() starts.
            m_host.runLoopSlice(kBeforePrintMs);
            Print30UpUtils sheet;
            sheet.setSKUS(labels);
            sheet.print();
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Placed after the try block, so it is reached after a print, a refusal, an empty list and a
    // caught exception alike.
    m_host.controlStatus(false);
}
