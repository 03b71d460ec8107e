#pragma once
// Checking windows on a small laptop screen (1366 x 768). A test reruns
// itself in a second run of its program whose offscreen screen has that size,
// and there checks each window it opens.
#include <QSize>

class QWidget;

namespace laptopscreen {

inline const QSize kSize(1366, 768);

// Whether the calling test checks its windows in this run. In the first run
// the test is run again on the small screen, its result there counted as
// this run's, and the answer is no; in that rerun the answer is yes once the
// screen is the small one (a screen of another size fails the test).
bool checksHere();

// The window (frame included) within the screen's available area, and each
// of its own buttons within the window (those of scrolled content excepted:
// scrolling reaches them).
void expectFits(QWidget& window);
// Each of the window's own buttons within it (those of scrolled content excepted).
void expectButtonsWithin(QWidget& window);

}  // namespace laptopscreen
