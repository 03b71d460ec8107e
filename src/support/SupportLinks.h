#pragma once
#include <QString>

class QLabel;

// Turns a label into a link: its text over the whole length, blue and
// underlined, opening `address` in the default browser (Browser) when
// clicked. An empty address leaves plain text.
void showSupportLink(QLabel* label, const QString& text, const QString& address);
