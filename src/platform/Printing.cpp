#include "platform/Printing.h"

#include "platform/Dispatch.h"
#include "platform/Modal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cups/cups.h>

namespace {

QByteArray pointsText(qreal value) { return QLocale::c().toString(value, 'g', 10).toLatin1(); }

// The paper upright: a landscape label's paper is its size turned.
QSizeF uprightPaper(const Printing::Paper& paper) {
    return paper.orientation == Printing::Orientation::Landscape ? paper.size.transposed() : paper.size;
}

struct Destinations {
    cups_dest_t* dests = nullptr;
    int count = 0;
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~Destinations() { cupsFreeDests(count, dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
};

}  // namespace

QList<QPair<QByteArray, QByteArray>> Printing::paperOptions(const std::optional<Paper>& paper) {
    if (!paper) return {};
    const QSizeF upright = uprightPaper(*paper);
    return {{QByteArrayLiteral("media"),
             QByteArrayLiteral("Custom.") + pointsText(upright.width()) + 'x' + pointsText(upright.height())},
            {QByteArrayLiteral("orientation-requested"),
             paper->orientation == Orientation::Landscape ? QByteArrayLiteral("4") : QByteArrayLiteral("3")}};
}

QStringList Printing::printerNames() {
    Destinations d;
    QStringList names;
    for (int i = 0; i < d.count; ++i) {
        if (d.dests[i].instance) continue;  // a saved set of options, not a printer
        names << QString::fromUtf8(d.dests[i].name);
    }
    return names;
}

QString Printing::defaultPrinterName() {
    Destinations d;
    for (int i = 0; i < d.count; ++i) {
        if (d.dests[i].is_default) return QString::fromUtf8(d.dests[i].name);
    }
    return QString();
}

bool Printing::hasPrinter(const QString& name) { return !name.isEmpty() && printerNames().contains(name); }

namespace {

// A connection of its own to CUPS, so that a document handed over in pieces
// never shares the default connection with a call made between the pieces.
struct Connection {
    http_t* http = nullptr;
    Connection() {
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    }
    ~Connection() {
        if (http) httpClose(http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

QString cupsError() {
    const QString error = QString::fromUtf8(cupsLastErrorString());
    return error.isEmpty() ? QStringLiteral("CUPS gave no reason") : error;
}

}  // namespace

Printing::Turns::Turns() : m_pumping(Dispatch::isMainThread() && QCoreApplication::instance()) { m_slice.start(); }

void Printing::Turns::giveWhenDue() {
    if (!m_pumping || m_slice.elapsed() < kDrawingSliceMs) return;
    Dispatch::pumpFor(0);
    m_slice.restart();
}

Printing::Job Printing::printPdf(const QString& printer, const QByteArray& pdf, const QString& title,
                                 const std::optional<Paper>& paper, int copies) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    return printPdf(printer, buffer, title, paper, copies);
}

Printing::Job Printing::printPdf(const QString& printer, QIODevice& document, const QString& title,
                                 const std::optional<Paper>& paper, int copies) {
    Job job;
    job.printer = printer;
    QElapsedTimer handingOver;
    handingOver.start();
    Connection cups;
    if (!cups.http) {
        job.error = QStringLiteral("CUPS cannot be reached");
        return job;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& option : paperOptions(paper))
        count = cupsAddOption(option.first.constData(), option.second.constData(), count, &options);
    if (copies > 1) count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
    const QByteArray queue = printer.toUtf8();
    const int id = cupsCreateJob(cups.http, queue.constData(), title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0) {
        job.error = cupsError();
        return job;
    }
    bool whole = cupsStartDocument(cups.http, queue.constData(), id, title.toUtf8().constData(), CUPS_FORMAT_PDF, 1) ==
                 HTTP_STATUS_CONTINUE;
    if (!whole) job.error = cupsError();
    Turns turns;
    QByteArray piece;
    while (whole && !document.atEnd()) {
        piece = document.read(kHandOverPieceBytes);
        if (piece.isEmpty()) {
            job.error =
                QStringLiteral("The document could not be read for the printer: %1").arg(document.errorString());
            whole = false;
            break;
        }
        if (cupsWriteRequestData(cups.http, piece.constData(), size_t(piece.size())) != HTTP_STATUS_CONTINUE) {
            job.error = cupsError();
            whole = false;
            break;
        }
        turns.giveWhenDue();
    }
    if (whole) {
        if (cupsFinishDocument(cups.http, queue.constData()) > IPP_STATUS_OK_CONFLICTING) {
            job.error = cupsError();
            whole = false;
        }
    }
    if (whole) {
        job.id = id;
    } else {
        // Nothing of a document handed over in part is printed.
        cupsCancelJob2(cups.http, queue.constData(), id, 0);
    }
    job.timings.handingOverMs = handingOver.elapsed();
    return job;
}

bool Printing::writePdf(QIODevice& device, QSizeF page, qint64 count, const PagesPainter& paint, Timings* timings) {
    if (count <= 0) return false;
    QElapsedTimer step;
    step.start();
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setCreator(QString());
    writer.setTitle(QString());
    writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    Turns turns;
    for (qint64 i = 0; i < count; ++i) {
        if (i > 0) writer.newPage();
        paint(painter, i);
        turns.giveWhenDue();
    }
    if (timings) timings->drawingMs = step.restart();
    painter.end();
    bool written = true;
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        written = file->flush() && file->error() == QFileDevice::NoError;
    if (timings) timings->writingMs = step.elapsed();
    return written;
}

QByteArray Printing::pdfDocument(QSizeF page, qint64 count, const PagesPainter& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writePdf(buffer, page, count, paint)) return QByteArray();
    return bytes;
}

Printing::Job Printing::printPages(const QString& printer, QSizeF page, qint64 count,
                                   const std::optional<Paper>& paper, const QString& title, const PagesPainter& paint,
                                   int copies) {
    Job job;
    job.printer = printer;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvanta-print-XXXXXX.pdf"));
    Timings timings;
    if (!file.open() || !writePdf(file, page, count, paint, &timings) || !file.seek(0)) {
        job.error = file.error() != QFileDevice::NoError
                        ? QStringLiteral("The document could not be written for the printer: %1")
                              .arg(file.errorString())
                        : QStringLiteral("The pages could not be drawn for the printer");
        job.timings = timings;
        return job;
    }
    job = printPdf(printer, file, title, paper, copies);
    job.timings.drawingMs = timings.drawingMs;
    job.timings.writingMs = timings.writingMs;
    return job;
}

std::optional<Printing::Job> Printing::printDocument(const QString& printer, QSizeF page, qint64 count,
                                                     const std::optional<Paper>& paper, bool showDialog,
                                                     QWidget* parent, const QString& title,
                                                     const PagesPainter& paint) {
    QString target = printer;
    QString file;
    int copies = 1;
    if (showDialog) {
        QPrinter device(QPrinter::HighResolution);
        device.setPrinterName(printer);
        device.setFullPage(true);
        device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        if (paper) {
            device.setPageOrientation(paper->orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
            device.setPageSize(QPageSize(uprightPaper(*paper), QPageSize::Point, QString(), QPageSize::ExactMatch));
        }
        if (count == 1) {
            device.setPrintRange(QPrinter::PageRange);
            device.setFromTo(1, 1);
        }
        QPrintDialog dialog(&device, parent);
        dialog.setObjectName(QStringLiteral("printDialog"));
        // Every page of the document is printed.
        if (count > 1) dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (Modal::run(dialog) != QDialog::Accepted) return std::nullopt;
        // The dialog puts the printer's default paper in place of a label's
        // own size when it is accepted: the job keeps the label's paper.
        target = device.printerName();
        copies = device.copyCount();
        if (device.outputFormat() == QPrinter::PdfFormat) file = device.outputFileName();
    }
    if (file.isEmpty()) return printPages(target, page, count, paper, title, paint, copies);
    Job job;
    job.file = file;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !writePdf(out, page, count, paint, &job.timings) || !out.commit())
        job.error = QStringLiteral("The document could not be written to %1: %2").arg(file, out.errorString());
    return job;
}
