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

Printing::Job Printing::printPdf(const QString& printer, const QByteArray& pdf, const QString& title,
                                 const std::optional<Paper>& paper, int copies) {
    Job job;
    job.printer = printer;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvanta-print-XXXXXX.pdf"));
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        job.error = QStringLiteral("The document could not be written for the printer: %1").arg(file.errorString());
        return job;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& option : paperOptions(paper))
        count = cupsAddOption(option.first.constData(), option.second.constData(), count, &options);
    if (copies > 1) count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, &options);
    const QByteArray path = QFile::encodeName(file.fileName());
    job.id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), path.constData(),
                            title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job.id <= 0) {
        job.id = 0;
        job.error = QString::fromUtf8(cupsLastErrorString());
        if (job.error.isEmpty()) job.error = QStringLiteral("CUPS gave no reason");
    }
    return job;
}

QByteArray Printing::pdfDocument(QSizeF page, qint64 count, const PagesPainter& paint) {
    if (count <= 0) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QString());
        writer.setTitle(QString());
        writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) return QByteArray();
        const bool pumping = Dispatch::isMainThread() && QCoreApplication::instance();
        QElapsedTimer slice;
        slice.start();
        for (qint64 i = 0; i < count; ++i) {
            if (i > 0) writer.newPage();
            paint(painter, i);
            if (pumping && slice.elapsed() >= kDrawingSliceMs) {
                Dispatch::pumpFor(0);
                slice.restart();
            }
        }
        painter.end();
    }
    return bytes;
}

std::optional<Printing::Job> Printing::printPage(const QString& printer, QSizeF page, const std::optional<Paper>& paper,
                                                 bool showDialog, QWidget* parent, const QString& title,
                                                 const PagePainter& paint) {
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
        device.setPrintRange(QPrinter::PageRange);
        device.setFromTo(1, 1);
        QPrintDialog dialog(&device, parent);
        dialog.setObjectName(QStringLiteral("printDialog"));
        if (Modal::run(dialog) != QDialog::Accepted) return std::nullopt;
        // The dialog puts the printer's default paper in place of a label's
        // own size when it is accepted: the job keeps the label's paper.
        target = device.printerName();
        copies = device.copyCount();
        if (device.outputFormat() == QPrinter::PdfFormat) file = device.outputFileName();
    }
    const QByteArray pdf = pdfDocument(page, 1, [&paint](QPainter& painter, qint64) { paint(painter); });
    if (pdf.isEmpty()) {
        Job job;
        job.printer = target;
        job.error = QStringLiteral("The page could not be drawn for the printer");
        return job;
    }
    if (file.isEmpty()) return printPdf(target, pdf, title, paper, copies);
    Job job;
    job.file = file;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.flush())
        job.error = QStringLiteral("The document could not be written to %1: %2").arg(file, out.errorString());
    return job;
}
