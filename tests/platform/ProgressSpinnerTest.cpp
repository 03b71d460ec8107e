// The spinning progress indicator: which spoke is brightest in each frame,
// that it turns only while animated and on screen, and that it draws its
// kept frames where an uncached drawing would be, and nothing while stopped.
#include "platform/ProgressSpinner.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The alpha at the outer end of each spoke (spoke 0 points up, the others
// follow clockwise), in a frame drawn `side` pixels wide.
QList<int> tipAlphas(const QImage& frame, int side) {
    QList<int> alphas;
    const double r = side / 2.0;
    for (int spoke = 0; spoke < ProgressSpinner::kFrames; ++spoke) {
        const double angle = spoke * 2 * M_PI / ProgressSpinner::kFrames;
        const int x = int(std::floor(r + std::sin(angle) * r * 0.8));
        const int y = int(std::floor(r - std::cos(angle) * r * 0.8));
        alphas << qAlpha(frame.pixel(x, y));
    }
    return alphas;
}

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(ProgressSpinner, EachFrameLightsTheNextSpokeAndFadesTheOnesBehind) {
    const int side = 48;
    for (int frame = 0; frame < ProgressSpinner::kFrames; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image = ProgressSpinner::drawFrame(frame, side, Qt::black, 1.0);
        ASSERT_EQ(image.size(), QSize(side, side));
        const QList<int> alphas = tipAlphas(image, side);
        // Brightest at the frame's spoke, dimmer step by step behind it.
        for (int behind = 1; behind < ProgressSpinner::kFrames; ++behind) {
            const int spoke = (frame - behind + ProgressSpinner::kFrames) % ProgressSpinner::kFrames;
            const int ahead = (spoke + 1) % ProgressSpinner::kFrames;
            EXPECT_LT(alphas[spoke], alphas[ahead]) << "spoke " << spoke;
        }
        EXPECT_GT(alphas[(frame + ProgressSpinner::kFrames - 1) % ProgressSpinner::kFrames], 0);
        // Nothing at the centre or in the corners.
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 0);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
    // Twice the pixels at a device pixel ratio of 2.
    EXPECT_EQ(ProgressSpinner::drawFrame(0, side, Qt::black, 2.0).size(), QSize(2 * side, 2 * side));
}

TEST(ProgressSpinner, DrawsItsKeptFrameCentredAndNothingWhileStopped) {
    ProgressSpinner spinner;
    spinner.resize(60, 40);
    EXPECT_EQ(rendered(spinner), [] {
        QImage empty(60, 40, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());

    spinner.startAnimation();
    for (int i = 0; i < 2; ++i) {  // the second time from the kept frames
        QImage expected(60, 40, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.drawImage(QPoint(10, 0),
                          ProgressSpinner::drawFrame(spinner.frame(), 40,
                                                     spinner.palette().color(QPalette::Active, QPalette::WindowText), 1.0));
        painter.end();
        EXPECT_EQ(rendered(spinner), expected);
    }

    // A new colour is drawn afresh.
    QPalette red = spinner.palette();
    red.setColor(QPalette::WindowText, Qt::red);
    spinner.setPalette(red);
    const QImage redFrame = rendered(spinner);
    EXPECT_EQ(qRed(redFrame.pixel(30, 3)), qAlpha(redFrame.pixel(30, 3)));
    EXPECT_GT(qAlpha(redFrame.pixel(30, 3)), 0);
    EXPECT_EQ(qGreen(redFrame.pixel(30, 3)), 0);
}

TEST(ProgressSpinner, TurnsOnlyWhileAnimatedAndOnScreen) {
    ProgressSpinner spinner;
    spinner.resize(32, 32);
    spinner.startAnimation();
    QTest::qWait(3 * ProgressSpinner::kStepMs);
    EXPECT_EQ(spinner.frame(), 0);  // never shown: no steps

    spinner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spinner));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner.frame() >= 2; }, 3000));

    spinner.hide();
    int frame = spinner.frame();
    QTest::qWait(4 * ProgressSpinner::kStepMs);
    EXPECT_EQ(spinner.frame(), frame);

    spinner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner.frame() != frame; }, 3000));

    spinner.stopAnimation();
    EXPECT_FALSE(spinner.isAnimating());
    frame = spinner.frame();
    QTest::qWait(4 * ProgressSpinner::kStepMs);
    EXPECT_EQ(spinner.frame(), frame);
}
