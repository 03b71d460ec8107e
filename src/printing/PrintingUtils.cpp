#include "printing/PrintingUtils.h"

#include "app/Utilities.h"
#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// The printer the application's print settings hold after a direct job.
QString& lastDirectPrinter() {
    static QString printer;
    return printer;
}

std::optional<Printing::Paper> labelPaper(QSizeF pagesize, int orientation, bool handlePaper) {
    if (!handlePaper) return std::nullopt;
    return Printing::Paper{pagesize, orientation == 1 ? Printing::Orientation::Landscape
                                                      : Printing::Orientation::Portrait};
}

// A job CUPS did not accept: shown, logged, never crash-reported. Answers
// whether the job was accepted.
bool reportIfRefused(const Printing::Job& job) {
    if (job.accepted()) return true;
    const QString message = QStringLiteral("The printer did not accept the job: %1").arg(job.error);
    Log::write(QStringLiteral("%1 (printer %2)").arg(message, job.printer));
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
    return false;
}

}  // namespace

ExceptionInfo PrintingUtils::printerNotFound() {
    return {QStringLiteral("PrinterNotFound"), QStringLiteral("Selected Printer is not found")};
}

void PrintingUtils::reportPrinterNotFound() { Utilities::LogException_showMsg(printerNotFound(), true); }

QString PrintingUtils::applicationPrinter() {
    return lastDirectPrinter().isEmpty() ? Printing::defaultPrinterName() : lastDirectPrinter();
}

void PrintingUtils::resetForTests() { lastDirectPrinter().clear(); }

void PrintingUtils::LoadPrinters_printer(QComboBox* comboBox, const QString& printerName) {
    if (!comboBox) return;
    comboBox->clear();
    const QString wanted = printerName.isEmpty() ? applicationPrinter() : printerName;
    const QStringList printers = Printing::printerNames();
    int match = -1;
    for (int i = 0; i < printers.size(); ++i) {
        comboBox->addItem(printers[i]);
        if (!wanted.isEmpty() && printers[i].compare(wanted, Qt::CaseInsensitive) == 0) match = i;
    }
    comboBox->setCurrentIndex(match);
    comboBox->setMaxVisibleItems(std::max(1, int(printers.size())));
}

void PrintingUtils::PrintPDF_pagesize_printerName_orientation_handlePaper(const QByteArray& pdf, QSizeF pagesize,
                                                                          const QString& printerName,
                                                                          int orientation, bool handlePaper) {
    try {
        if (!Printing::hasPrinter(printerName)) {
            reportPrinterNotFound();
            return;
        }
        // The application's print settings take the printer of this job.
        lastDirectPrinter() = printerName;
        const Printing::Job job = Printing::printPdf(printerName, pdf, QStringLiteral("Orvanta labels"),
                                                     labelPaper(pagesize, orientation, handlePaper));
        if (!reportIfRefused(job)) return;
        Log::write(QStringLiteral("Labels sent to %1 as job %2").arg(printerName).arg(job.id));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void PrintingUtils::Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
    LabelView& label, QSizeF pagesize, const QString& printerName, QWidget* window, bool preview, int orientation,
    const QPageLayout*, const QString&, bool handlePaper) {
    try {
        if (!Printing::hasPrinter(printerName)) {
            reportPrinterNotFound();
            return;
        }
        const std::optional<Printing::Job> job =
            Printing::printPage(printerName, pagesize, labelPaper(pagesize, orientation, handlePaper), preview, window,
                                QStringLiteral("Orvanta label"),
                                [&label](QPainter& painter) { LabelRenderer::draw(painter, label); });
        // The print dialog's Cancel sends no job.
        if (!job || !reportIfRefused(*job)) return;
        Log::write(job->file.isEmpty() ? QStringLiteral("Label sent to %1 as job %2").arg(job->printer).arg(job->id)
                                       : QStringLiteral("Label written to %1").arg(job->file));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
