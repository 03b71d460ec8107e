#include "printing/LabelRenderer.h"

#include "platform/Barcode.h"
#include "platform/Printing.h"
#include "printing/LabelView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A text shrunk to fit its field gets no smaller than this (points).
constexpr qreal kSmallestFontSize = 1;

QFont fieldFont(const LabelField& field, qreal pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(field.bold);
    font.setPointSizeF(pointSize);
    return font;
}

// Texts are measured in points: a device of 72 dots per inch.
const QPaintDevice& pointDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return device;
}

// The painter draws in points (its world transform scales them to the
// device), so a font of `size` points is asked for at the size that comes out
// as `size` user units on that device.
QFont deviceFont(const LabelField& field, qreal pointSize, const QPainter& painter) {
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    return fieldFont(field, pointSize * 72.0 / (dpi > 0 ? dpi : 72));
}

// The field's font size, made smaller for a text wider than the field when
// the field shrinks its text to fit.
qreal fittedFontSize(const LabelField& field, const QString& text, qreal width) {
    if (!field.shrinkToFit || width <= 0) return field.fontSize;
    qreal size = field.fontSize;
    // Widths grow with the size almost in proportion (no hinting); a second
    // step takes up what rounding left over.
    for (int step = 0; step < 2; ++step) {
        const qreal textWidth = QFontMetricsF(fieldFont(field, size), &pointDevice()).horizontalAdvance(text);
        if (textWidth <= width) break;
        size = std::max(kSmallestFontSize, size * width / textWidth * 0.995);
    }
    return size;
}

QRectF fittedPicture(QSizeF picture, const QRectF& frame) {
    if (picture.isEmpty() || frame.isEmpty()) return QRectF();
    const qreal scale = std::min(frame.width() / picture.width(), frame.height() / picture.height());
    const QSizeF size = picture * scale;
    return QRectF(frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2,
                  size.width(), size.height());
}

void drawFieldText(QPainter& painter, const LabelField& field, const QString& text, const QRectF& area) {
    if (text.isEmpty()) return;
    QString shown = text;
    const qreal size = fittedFontSize(field, text, area.width());
    if (field.elide) {
        const QFontMetricsF metrics(fieldFont(field, size), &pointDevice());
        shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    }
    painter.setFont(deviceFont(field, size, painter));
    painter.setPen(Qt::black);
    painter.drawText(area, int(field.alignment) | Qt::TextSingleLine, shown);
}

}  // namespace

void LabelRenderer::draw(QPainter& painter, LabelView& view) {
    view.view();
    const LabelLayout& layout = view.layout();
    const qreal height = layout.size.height();
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), layout.size), Qt::IntersectClip);
    for (const LabelField& field : layout.fields) {
        painter.save();
        painter.setTransform(field.toPage(height), true);
        const QRectF area(QPointF(0, 0), field.contentSize());
        painter.setClipRect(area, Qt::IntersectClip);
        if (field.kind == LabelField::Kind::Text) {
            drawFieldText(painter, field, view.text(field.outlet), area);
        } else {
            const LabelView::Picture picture = view.picture(field.outlet);
            if (!picture.isNull()) Barcode::paint(painter, picture.matrix, fittedPicture(picture.size, area));
        }
        painter.restore();
    }
    painter.restore();
}

QImage LabelRenderer::image(LabelView& view, qreal dpi) {
    const QSizeF size = view.layout().size * (dpi / 72.0);
    QImage image(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(dpi / 72.0, dpi / 72.0);
    draw(painter, view);
    painter.end();
    return image;
}

QByteArray LabelRenderer::pdf(LabelView& view, QSizeF pageSize, qint64 count,
                              const std::function<void(qint64)>& fill) {
    return Printing::pdfDocument(pageSize, count, [&view, &fill](QPainter& painter, qint64 index) {
        fill(index);
        draw(painter, view);
    });
}
