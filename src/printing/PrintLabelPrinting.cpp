// Printing the shown or selected rows on the FNSKU label printer.
#include "printing/PrintLabel.h"

#include "app/Utilities.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"

#include <QCheckBox>

namespace {
const QString kNoDataToPrint = QStringLiteral("No data to print. You must enter # of labels to print");
}

void PrintLabel::cmdPrintLabel_Click() {
    if (hasDataToPrint(false)) {
        PrintMe(false);
    } else {
        Utilities::ShowMessage_title_isError(kNoDataToPrint, QStringLiteral("Invalid"), true);
    }
}

void PrintLabel::cmdPrintSelectedRows() {
    // Tested apart from the quantities, so that a missing selection and a selection whose
    // quantities are all 0 give different messages.
    if (selectedShownRows().isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select a row you want to print."),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    if (hasDataToPrint(true)) {
        PrintMe(true);
    } else {
        Utilities::ShowMessage_title_isError(kNoDataToPrint, QStringLiteral("Invalid"), true);
    }
}

bool PrintLabel::hasDataToPrint(bool selectedOnly) const {
    // PrintMe picks its rows by the same choice, so the rows tested here are the rows it prints.
    return m_rows.hasDataToPrint(selectedOnly ? selectedShownRows() : m_rows.allShownRows());
}

void PrintLabel::PrintMe(bool selectedOnly) {
    const bool preview = chkPreview->isChecked();
    // Both settings are read at each print, so a changed printer or label size applies from the
    // next one.
    const QString printer = PrintingSettings().lablePrinter();
    const QString size = PrintingSettings().fnskuLabel();
    // Preview needs the printer and the size as well; chkPreview does not skip this test.
    if (printer.isEmpty() || size.isEmpty()) {
        // Nothing is printed, and the seller learns why.
        Utilities::warningPrinterNotReady();
        return;
    }
    // Rows are taken from the shown list, so a row hidden by a search is not printed even if its
    // quantity is above 0. The labels follow the shown order, sorted or not.
    const LabelList labels = m_rows.labels(selectedOnly ? selectedShownRows() : m_rows.allShownRows());
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(preview, size, printer, labels,
                                                                                      this);
}
