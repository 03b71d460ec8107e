#pragma once
// Checking windows on a small laptop screen (1366 x 768). A test reruns
// itself in a second run of its program whose offscreen screen has that size,
// and there checks each window it opens.
#include <QSize>

class QWidget;

namespace laptopscreen {

inline const QSize kSize(1366, 768);

// Whether this run is the rerun on the small screen.
bool isRerun();

// Whether this run's screen is the small one.
bool onLaptopScreen();

// Runs the test `filter` (a --gtest_filter pattern) again in this program on
// the small screen; the current test fails unless it passes there.
void rerun(const QString& filter);

// The window (frame included) within the screen's available area, and each
// of its own buttons within the window (those of scrolled content excepted:
// scrolling reaches them).
void expectFits(QWidget& window);

}  // namespace laptopscreen
