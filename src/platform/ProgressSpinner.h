#pragma once
#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

// The spinning progress indicator: twelve spokes round a centre, the
// brightest one stepping on a spoke every 1/12 s while it is animated. It
// draws nothing while stopped. Its frames are drawn once per size and colour
// and kept, so a turning spinner costs a picture copy per step; it steps only
// while it is on screen.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 12;
    static constexpr int kStepMs = 1000 / kFrames;

    explicit ProgressSpinner(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animating; }
    // The frame shown now, 0 to kFrames - 1.
    int frame() const { return m_frame; }

    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return {16, 16}; }

    // One frame: a square of `side` device-independent pixels with the
    // spokes in `colour`, at `devicePixelRatio`.
    static QImage drawFrame(int frame, int side, const QColor& colour, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int side() const { return qMin(width(), height()); }
    QColor spokeColour() const;
    void updateTimer();

    QBasicTimer m_timer;
    bool m_animating = false;
    int m_frame = 0;
    // The kept frames and what they were drawn for.
    QList<QPixmap> m_frames;
    int m_framesSide = 0;
    qreal m_framesRatio = 0;
    QColor m_framesColour;
};
