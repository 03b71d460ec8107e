#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

// The printing system (CUPS): its printers, PDF documents drawn and sent to a
// printer as one job each, and one page printed the same way, optionally after
// the print dialog. GUI thread only; the calls block until CUPS has
// answered (a local socket, normally well under a second).
//
// libcups reads CUPS_SERVER (and the client configuration) once per thread:
// tests and `make run` point it at a private daemon before the first call.
class Printing {
public:
    Printing() = delete;

    enum class Orientation { Portrait, Landscape };

    // The paper a label is printed on: the label's size in points as it is
    // read (a landscape label wider than tall) and how it lies on the paper.
    // Label stock is fed upright, so a landscape label's paper is its size
    // turned, and the page is turned onto it.
    struct Paper {
        QSizeF size;
        Orientation orientation = Orientation::Portrait;
    };

    // The CUPS job options of a paper: "media" as "Custom.<width>x<height>"
    // in points, the paper upright, and "orientation-requested" (3 portrait,
    // 4 landscape). No paper gives no options: the printer's own paper and
    // orientation are used.
    static QList<QPair<QByteArray, QByteArray>> paperOptions(const std::optional<Paper>& paper);

    // The installed printers (queues), in the order CUPS lists them; empty
    // when none is installed or CUPS cannot be reached.
    static QStringList printerNames();
    // The default printer, or "" when there is none.
    static QString defaultPrinterName();
    // Whether a printer of exactly this name is installed.
    static bool hasPrinter(const QString& name);

    struct Job {
        int id = 0;       // CUPS's job id; 0 when the job was not accepted
        QString error;    // CUPS's reason when it was not accepted
        QString printer;  // the printer the job went to
        QString file;     // the PDF file the print dialog chose instead of a printer
        bool accepted() const { return id > 0 || (!file.isEmpty() && error.isEmpty()); }
    };

    // Sends `pdf` to `printer` as one job of type application/pdf, with the
    // options of `paper` (and "copies" when more than one). The answer carries
    // the job id, or CUPS's error when the job was not accepted (no such
    // printer, a printer refusing jobs, no CUPS, a document that could not be
    // written for it). What happens to an accepted job is the printing system's.
    static Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title,
                        const std::optional<Paper>& paper, int copies = 1);

    // Draws `count` pages of `page` points (as a label is read) into one PDF
    // document: `paint(painter, i)` draws page i in points from its top-left
    // corner. On the GUI thread the drawing gives the windows a turn (input
    // swallowed, Dispatch::pumpFor) at least every kDrawingSliceMs, so a
    // document of many thousand pages never holds a window for long. Answers
    // the document's bytes; empty for no pages or when no document could be
    // begun.
    using PagesPainter = std::function<void(QPainter& painter, qint64 page)>;
    static QByteArray pdfDocument(QSizeF page, qint64 count, const PagesPainter& paint);
    static constexpr int kDrawingSliceMs = 100;

    using PagePainter = std::function<void(QPainter& painter)>;

    // Prints one page of `page` points on `printer`: `paint` draws it into a
    // PDF document (as pdfDocument()), which goes to the printer as printPdf()
    // sends it, with the options of `paper` (none: the printer's own paper).
    // With `showDialog` the print dialog is run first (through Modal) on Qt's
    // printer, set up with zero margins and the paper; the job then goes to
    // the printer and with the number of copies the dialog settled on, on the
    // page's own paper (the dialog answers the printer's default paper for a
    // label size it does not list), or to the PDF file it chose instead of a
    // printer. The dialog's Cancel prints nothing and
    // answers no job; otherwise the answer is the job's, refused or accepted.
    static std::optional<Job> printPage(const QString& printer, QSizeF page, const std::optional<Paper>& paper,
                                        bool showDialog, QWidget* parent, const QString& title,
                                        const PagePainter& paint);
};
