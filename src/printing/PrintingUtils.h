#pragma once
#include "app/UtilitiesMessages.h"
#include "platform/Printing.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

class LabelView;
class QComboBox;
class QPageLayout;
class QWidget;

// The way every label reaches a printer: the printer lists, a finished PDF
// document sent straight to a named printer, and pages (many labels, or one
// label view) drawn into a PDF document and sent the same way, after the
// print dialog when asked. GUI thread only.
//
// Orientation: 0 portrait, 1 landscape. A page size is the label's width and
// height in points as the label is read. With the paper flag on, the job
// carries the label's paper and orientation; with it off, it carries neither
// and the printer uses its own paper and orientation.
//
// No print operation fails to its caller: a printer that is not installed
// is reported as "PrinterNotFound" / "Selected Printer is not found" in an
// "Error" alert (never sent to the crash reporter), a job CUPS does not
// accept as "The printer did not accept the job: <CUPS's reason>", and any
// other failure as an exception; nothing is printed then. The page printers
// answer what became of the print, so that a caller printing a run of jobs
// can end it at the first that failed.
class PrintingUtils {
public:
    PrintingUtils() = delete;

    // Fills the combo box with the installed printers, in CUPS's order, and
    // selects `printerName` (when empty: the application's printer), compared
    // without regard to letter case, the last match winning; with no match
    // nothing is selected. Every printer is visible without scrolling.
    static void LoadPrinters_printer(QComboBox* comboBox, const QString& printerName);

    // Sends `pdf` to the printer as one job, without a dialog. A job that
    // CUPS does not accept is shown as "The printer did not accept the job:
    // <CUPS's reason>" (title "Error"), logged, and not crash-reported.
    static void PrintPDF_pagesize_printerName_orientation_handlePaper(const QByteArray& pdf, QSizeF pagesize,
                                                                      const QString& printerName, int orientation,
                                                                      bool handlePaper);

    // What became of a print: a job sent (accepted by CUPS, or the file the
    // dialog chose written), the print dialog cancelled, or nothing sent
    // because of a failure that was shown to the seller.
    enum class Outcome { Sent, Cancelled, NotSent };

    // Prints `count` pages of `pagesize` points, page i drawn by
    // `paint(painter, i)`, as one job: straight to the printer, or with
    // `preview` after the print dialog (its Cancel prints nothing) on the
    // printer it settled on. The printer is looked up first. The pages are
    // drawn into a document written as they are finished and handed over in
    // pieces, with turns for the windows between the slices of both. A job
    // CUPS does not accept is shown as the direct path shows it. Without
    // the dialog this is the direct path: the application's print settings
    // take the printer.
    static Outcome PrintPages_pagesize_count_printerName_window_preview_orientation_handlePaper(
        QSizeF pagesize, qint64 count, const Printing::PagesPainter& paint, const QString& printerName,
        QWidget* window, bool preview, int orientation, bool handlePaper);

    // Prints one page of the label, as PrintPages_... prints one page, on a
    // copy of the application's print settings (their printer stays). The
    // window is the dialog's parent; the print settings and expected paper
    // name are accepted and not used.
    static Outcome Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
        LabelView& label, QSizeF pagesize, const QString& printerName, QWidget* window, bool preview,
        int orientation, const QPageLayout* printInfo, const QString& expectedPaperName, bool handlePaper);

    // A job CUPS did not accept is shown as "The printer did not accept the
    // job: <CUPS's reason>" (title "Error"), logged and not crash-reported;
    // an accepted job is logged. Answers whether the job was accepted.
    static bool reportIfRefused(const Printing::Job& job);

    // The printer of the application's print settings: the system's default
    // printer until a direct job went to another, then that printer.
    static QString applicationPrinter();

    // The failure of a printer that is not installed.
    static ExceptionInfo printerNotFound();
    // Logs and shows it (not sent to the crash reporter).
    static void reportPrinterNotFound();

    // Tests: forget the printer of the last direct job.
    static void resetForTests();
};
