#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;
class QPainter;
class QWidget;

// The printing system (CUPS): its printers, and PDF documents drawn and sent
// to a printer as one job each, optionally after the print dialog. GUI
// thread only; the calls return when CUPS has answered (a local socket),
// and a long document is drawn and handed over in slices between which the
// windows get their turns.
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

    // How long the steps of a job took, in milliseconds: drawing its pages
    // (each page written out as it is finished), finishing the document
    // (its tail written and flushed) and handing it to CUPS.
    struct Timings {
        qint64 drawingMs = 0;
        qint64 writingMs = 0;
        qint64 handingOverMs = 0;
    };

    struct Job {
        int id = 0;       // CUPS's job id; 0 when the job was not accepted
        QString error;    // CUPS's reason when it was not accepted
        QString printer;  // the printer the job went to
        QString file;     // the PDF file the print dialog chose instead of a printer
        Timings timings;
        bool accepted() const { return id > 0 || (!file.isEmpty() && error.isEmpty()); }
    };

    // Sends `pdf` to `printer` as one job of type application/pdf, with the
    // options of `paper` (and "copies" when more than one). The answer carries
    // the job id, or CUPS's error when the job was not accepted (no such
    // printer, a printer refusing jobs, no CUPS). What happens to an accepted
    // job is the printing system's.
    static Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title,
                        const std::optional<Paper>& paper, int copies = 1);
    // As printPdf(), the document read from `document` (from where it
    // stands to its end). It goes to CUPS in pieces of kHandOverPieceBytes
    // on a connection of its own; on the GUI thread the windows get a turn
    // (input swallowed) at least every kDrawingSliceMs, so a document of
    // some hundred megabytes never holds a window for long. A job whose
    // document could not be handed over whole is cancelled.
    static Job printPdf(const QString& printer, QIODevice& document, const QString& title,
                        const std::optional<Paper>& paper, int copies = 1);
    static constexpr qint64 kHandOverPieceBytes = qint64(1) << 20;

    // Draws `count` pages of `page` points (as a label is read) into one PDF
    // document written to `device` (open for writing) as the pages are
    // finished: `paint(painter, i)` draws page i in points from its top-left
    // corner. On the GUI thread the drawing gives the windows a turn (input
    // swallowed, Dispatch::pumpFor) at least every kDrawingSliceMs, so a
    // document of many thousand pages never holds a window for long.
    // Answers whether the whole document was written (false for no pages,
    // when no document could be begun or the device failed); `timings`
    // receives the drawing and writing times.
    using PagesPainter = std::function<void(QPainter& painter, qint64 page)>;
    static bool writePdf(QIODevice& device, QSizeF page, qint64 count, const PagesPainter& paint,
                         Timings* timings = nullptr);
    static constexpr int kDrawingSliceMs = 100;

    // Between the steps of a long print (pages drawn, pieces handed over,
    // labels of a run): on the GUI thread the windows get a turn (input
    // swallowed, Dispatch::pumpFor) once kDrawingSliceMs have passed since
    // the last, so no run of steps holds a window for long.
    class Turns {
    public:
        Turns();
        void giveWhenDue();

    private:
        bool m_pumping = false;
        QElapsedTimer m_slice;
    };
    // As writePdf(), into memory: the document's bytes, empty when none was written.
    static QByteArray pdfDocument(QSizeF page, qint64 count, const PagesPainter& paint);

    // Prints `count` pages of `page` points as one job: drawn into a PDF
    // document in a temporary file (writePdf) and handed to `printer` from
    // there (printPdf), with the options of `paper` (none: the printer's own
    // paper). The answer is the job's, refused or accepted, with its timings.
    static Job printPages(const QString& printer, QSizeF page, qint64 count, const std::optional<Paper>& paper,
                          const QString& title, const PagesPainter& paint, int copies = 1);

    // As printPages(), and with `showDialog` the print dialog is run first
    // (through Modal) on Qt's printer, set up with zero margins and the
    // paper (a single page as its page range; a document of several pages
    // always prints whole); the job then goes to the printer and with the
    // number of copies the dialog settled on, on the page's own paper (the
    // dialog answers the printer's default paper for a label size it does
    // not list), or to the PDF file it chose instead of a printer. The
    // dialog's Cancel prints nothing and answers no job; otherwise the
    // answer is the job's, refused or accepted.
    static std::optional<Job> printDocument(const QString& printer, QSizeF page, qint64 count,
                                            const std::optional<Paper>& paper, bool showDialog, QWidget* parent,
                                            const QString& title, const PagesPainter& paint);
};
