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

// The printing system (CUPS): its printers, a finished PDF document sent to a
// printer as one job, and one page printed through Qt's printer, optionally
// after the print dialog. GUI thread only; the calls block until CUPS has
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
        int id = 0;     // CUPS's job id; 0 when the job was not accepted
        QString error;  // CUPS's reason when it was not accepted
        bool accepted() const { return id > 0; }
    };

    // Sends `pdf` to `printer` as one job of type application/pdf, with the
    // options of `paper`. The answer carries the job id, or CUPS's error when
    // the job was not accepted (no such printer, a printer refusing jobs, no
    // CUPS, a document that could not be written for it). What happens to an
    // accepted job is the printing system's.
    static Job printPdf(const QString& printer, const QByteArray& pdf, const QString& title,
                        const std::optional<Paper>& paper);

    using PagePainter = std::function<void(QPainter& painter)>;

    // Prints one page on `printer` through Qt's printer: zero margins, the
    // paper when given (else the printer's own), painted by `paint` in points
    // from the page's top-left corner. With `showDialog` the print dialog is
    // run first (through Modal); its Cancel prints nothing and answers false.
    static bool printPage(const QString& printer, const std::optional<Paper>& paper, bool showDialog, QWidget* parent,
                          const PagePainter& paint);
};
