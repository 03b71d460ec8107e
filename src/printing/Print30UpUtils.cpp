#include "printing/Print30UpUtils.h"

#include "app/Utilities.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QUrl>

#include <exception>

namespace {

constexpr qreal kTopMargin = 36;
constexpr qreal kLeftMargin = 13.5;
constexpr qreal kCellWidth = 189;
constexpr qreal kCellHeight = 72;
constexpr qreal kColumnGap = 9;
constexpr qreal kRowGap = 0;

void tellSheetNotWritten(const QString& path, const QString& reason) {
    const QString message = QStringLiteral("Cannot write the label sheet %1: %2").arg(path, reason);
    Log::write(message);
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
}

}  // namespace

QRectF Print30UpUtils::cellFrame(int j) {
    const int column = j / kRowsPerColumn;
    const int row = j % kRowsPerColumn;
    return QRectF(column * (kCellWidth + kColumnGap) + kLeftMargin,
                  kPageHeight - kTopMargin - (row + 1) * kCellHeight - row * kRowGap, kCellWidth, kCellHeight);
}

QString Print30UpUtils::fileNameFor(const QDateTime& utc) {
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000.pdf");
}

void Print30UpUtils::drawView_intoPDFContext_atFrame(LabelView& view, QPainter& context, const QRectF& frame) {
    context.save();
    // The frame's top-left corner, in the painter's top-down page coordinates.
    context.translate(frame.x(), kPageHeight - (frame.y() + frame.height()));
    LabelRenderer::draw(context, view);
    context.restore();
}

void Print30UpUtils::print() {
    if (m_skus.isEmpty()) return;
    const qint64 n = m_skus.count();
    const qint64 pages = (n + kLabelsPerPage - 1) / kLabelsPerPage;
    const QString fileName = fileNameFor(Clock::instance().now());
    try {
        const QString folder = Utilities::getOrvantaTemp();
        if (folder.isEmpty()) {
            tellSheetNotWritten(fileName, QStringLiteral("the temporary folder could not be created"));
            return;
        }
        const QString path = folder + QLatin1Char('/') + fileName;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            tellSheetNotWritten(path, file.errorString());
            return;
        }
        const bool written = Printing::writePdf(
            file, QSizeF(kPageWidth, kPageHeight), pages, [this, n](QPainter& context, qint64 p) {
                const qint64 first = kLabelsPerPage * p;
                const qint64 last = std::min(first + kLabelsPerPage, n);
                for (qint64 j = first; j < last; ++j) {
                    // A fresh cell for every label.
                    std::unique_ptr<LabelView> cell = LabelView::create(QStringLiteral("M30UpLabel"));
                    cell->setBarcodedata(m_skus.at(j));
                    cell->initme();
                    drawView_intoPDFContext_atFrame(*cell, context, cellFrame(int(j - first)));
                }
            });
        if (!written || !file.commit()) {
            tellSheetNotWritten(path, file.errorString());
            return;
        }
        m_lastWritten = path;
        Log::write(QStringLiteral("Label sheet of %1 labels written to %2").arg(n).arg(path));
        Browser::openFile(path);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
