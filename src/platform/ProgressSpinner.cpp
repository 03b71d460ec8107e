/*
 * Shows a turning spinner by stepping through a small set of kept pictures. Starting, stopping,
 * showing and hiding all go through updateTimer(), which decides whether the timer runs. Each tick
 * moves m_frame on and asks for a repaint, and paintEvent() copies that frame to the widget,
 * drawing the whole set again first when size, pixel ratio or colour has changed.
 */
#include "platform/ProgressSpinner.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressSpinner::startAnimation() {
    // m_frame is not reset, so a restarted spinner goes on from the frame where it stopped.
    if (m_animating) return;
    m_animating = true;
    updateTimer();
    update();
}

void ProgressSpinner::stopAnimation() {
    if (!m_animating) return;
    m_animating = false;
    updateTimer();
    update();
}

void ProgressSpinner::updateTimer() {
    if (m_animating && isVisible()) {
        // Starting a running QBasicTimer again would begin its interval anew and delay the next
        // step.
        if (!m_timer.isActive()) m_timer.start(kStepMs, this);
    } else {
        m_timer.stop();
    }
}

QColor ProgressSpinner::spokeColour() const {
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

QImage ProgressSpinner::drawFrame(int frame, int side, const QColor& colour, qreal devicePixelRatio) {
    const int pixels = qMax(1, int(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = side / 2.0;
    const qreal width = qMax(1.5, side / 11.0);
    painter.translate(radius, radius);
    for (int spoke = 0; spoke < kFrames; ++spoke) {
        // The spoke `frame` is the brightest; the ones behind it fade.
        const int behind = (frame - spoke + kFrames) % kFrames;
        QColor c = colour;
        // Opacity falls evenly from full to a quarter: for frame 2, spoke 2 is 0 behind (100 %),
        // and spoke 3 is 11 behind (25 %).
        c.setAlphaF(colour.alphaF() * (1.0 - 0.75 * behind / (kFrames - 1)));
        painter.save();
        painter.rotate(spoke * 360.0 / kFrames);
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        // The outer end stops short by half the pen width, for the round cap, and half a pixel
        // more, so the spoke is not clipped at the image's edge.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + width / 2 + 0.5));
        painter.restore();
    }
    painter.end();
    return image;
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    if (!m_animating || side() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const QColor colour = spokeColour();
    if (m_framesSide != side() || m_framesRatio != ratio || m_framesColour != colour) {
        m_frames.clear();
        m_framesSide = side();
        m_framesRatio = ratio;
        m_framesColour = colour;
    }
    if (m_frames.isEmpty()) {
        for (int f = 0; f < kFrames; ++f) m_frames.append(QPixmap::fromImage(drawFrame(f, side(), colour, ratio)));
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint((width() - side()) / 2, (height() - side()) / 2), m_frames.at(m_frame));
}

void ProgressSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_frame = (m_frame + 1) % kFrames;
    update();
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void ProgressSpinner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A repaint is enough, as paintEvent() compares the colour itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) update();
}
