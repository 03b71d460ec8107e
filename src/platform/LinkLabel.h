#pragma once
#include <QString>

class QLabel;

// Turns `label` into a link: `text` over its whole length, blue and
// underlined, selectable, opening `address` in the default browser (Browser)
// when clicked. An empty address leaves the text plain and inert. The address
// is kept in the label's "linkAddress" property.
void showLinkLabel(QLabel* label, const QString& text, const QString& address);
