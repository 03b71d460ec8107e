#include "preferences/HintBackupPrice.h"

#include <QLabel>
#include <QVBoxLayout>

HintBackupPrice::HintBackupPrice(QWidget* parent) : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("HintBackupPrice"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* text = new QLabel(
        tr("<b>Backup price</b><br>"
           "Used when the price mode of a scan finds no offer to price from.<br>"
           "<i>Default Price</i>: the item is listed at the amount you enter.<br>"
           "Any other mode: the item is priced from that source, plus or minus the offset you enter."),
        this);
    text->setObjectName(QStringLiteral("lblHint"));
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    layout->addWidget(text);
}
