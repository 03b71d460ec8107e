/*
 * Builds a fixed-width panel around one word-wrapped label of rich text, all of it set up in the
 * constructor.
 */
#include "catalog/HintPrice.h"

#include <QLabel>
#include <QVBoxLayout>

HintPrice::HintPrice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HintPrice"));
    // The panel is the label's parent and deletes it with itself.
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("lblHint"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<b>Default Price</b>: every item gets the price you type.<br>"
        "<b>USED / NEW - Lowest MF</b>: the lowest offer fulfilled by a merchant.<br>"
        "<b>USED / NEW - Lowest FBA</b>: the lowest offer fulfilled by Amazon.<br>"
        "<b>USED / NEW - Buy Box</b>: the Buy Box price.<br>"
        "<b>USED / NEW - Lowest All</b>: the lowest offer of that condition.<br>"
        "<b>ALL - Lowest</b>: the lowest offer of any condition.<br><br>"
        "With a market price, the offset moves the price by an amount (plus $, minus $) or by a "
        "percentage (plus %, minus %). When no such offer exists, the backup price rule of the "
        "preferences is used."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    // With the width fixed, the wrapped text can only grow downwards, so a longer hint needs more
    // height, not more width.
    setFixedWidth(360);
}
