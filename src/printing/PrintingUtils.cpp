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
        reportIfRefused(job);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool PrintingUtils::reportIfRefused(const Printing::Job& job) {
    if (!job.accepted()) {
        const QString message = QStringLiteral("The printer did not accept the job: %1").arg(job.error);
        Log::write(QStringLiteral("%1 (printer %2)").arg(message, job.printer));
        Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
        return false;
    }
    const Printing::Timings& t = job.timings;
    const QString steps = QStringLiteral("drawn in %1 ms, written in %2 ms, handed over in %3 ms")
                              .arg(t.drawingMs)
                              .arg(t.writingMs)
                              .arg(t.handingOverMs);
    Log::write(job.file.isEmpty() ? QStringLiteral("Job %1 sent to %2 (%3)").arg(job.id).arg(job.printer, steps)
                                  : QStringLiteral("Document written to %1 (%2)").arg(job.file, steps));
    return true;
}

namespace {

// `direct`: a job sent without the dialog on the direct path, whose printer
// the application's print settings then take.
PrintingUtils::Outcome printPages(QSizeF pagesize, qint64 count, const Printing::PagesPainter& paint,
                                  const QString& printerName, QWidget* window, bool preview, int orientation,
                                  bool handlePaper, bool direct) {
    try {
        if (!Printing::hasPrinter(printerName)) {
            PrintingUtils::reportPrinterNotFound();
            return PrintingUtils::Outcome::NotSent;
        }
        if (direct && !preview) lastDirectPrinter() = printerName;
        const std::optional<Printing::Job> job =
            Printing::printDocument(printerName, pagesize, count, labelPaper(pagesize, orientation, handlePaper),
                                    preview, window, QStringLiteral("Orvanta labels"), paint);
        if (!job) return PrintingUtils::Outcome::Cancelled;
        return PrintingUtils::reportIfRefused(*job) ? PrintingUtils::Outcome::Sent : PrintingUtils::Outcome::NotSent;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return PrintingUtils::Outcome::NotSent;
    }
}

}  // namespace

PrintingUtils::Outcome PrintingUtils::PrintPages_pagesize_count_printerName_window_preview_orientation_handlePaper(
    QSizeF pagesize, qint64 count, const Printing::PagesPainter& paint, const QString& printerName, QWidget* window,
    bool preview, int orientation, bool handlePaper) {
    return printPages(pagesize, count, paint, printerName, window, preview, orientation, handlePaper, true);
}

PrintingUtils::Outcome
PrintingUtils::Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
    LabelView& label, QSizeF pagesize, const QString& printerName, QWidget* window, bool preview, int orientation,
    const QPageLayout*, const QString&, bool handlePaper) {
    return printPages(
        pagesize, 1, [&label](QPainter& painter, qint64) { LabelRenderer::draw(painter, label); }, printerName,
        window, preview, orientation, handlePaper, false);
}
