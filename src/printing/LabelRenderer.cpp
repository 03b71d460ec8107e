#include "printing/LabelRenderer.h"

#include "platform/Barcode.h"
#include "printing/LabelView.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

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
QFont deviceFont(const LabelField& field, const QPainter& painter) {
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    return fieldFont(field, field.fontSize * 72.0 / (dpi > 0 ? dpi : 72));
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
    if (field.elide) {
        const QFontMetricsF metrics(fieldFont(field, field.fontSize), &pointDevice());
        shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    }
    painter.setFont(deviceFont(field, painter));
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

QByteArray LabelRenderer::pdf(LabelView& view, QSizeF pageSize, int count, const std::function<void(int)>& fill) {
    if (count <= 0) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QString());
        writer.setTitle(QString());
        writer.setPageLayout(QPageLayout(QPageSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter(&writer);
        for (int i = 0; i < count; ++i) {
            if (i > 0) writer.newPage();
            fill(i);
            draw(painter, view);
        }
        painter.end();
    }
    return bytes;
}
