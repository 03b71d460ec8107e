#include "printing/BoxIDHint.h"

#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

BoxIDHint::BoxIDHint(QWidget* parent) : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("BoxIDHint"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* text = new QLabel(tr("<b>Box ID labels</b><br>"
                               "One label per box of a shipment, naming its pack group and box: "
                               "<i>P1 / B1</i> is box 1 of pack group 1. "
                               "Stick it on the box while you pack, so each box can be told apart."),
                            this);
    text->setObjectName(QStringLiteral("lblHint"));
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    layout->addWidget(text);

    std::unique_ptr<LabelView> sample = LabelView::create(QStringLiteral("BoxId_262by100"));
    sample->setBoxid(QStringLiteral("P1 / B1"));
    QImage image = LabelRenderer::image(*sample, 144);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgSample"));
    picture->setFrameShape(QFrame::Box);
    picture->setPixmap(QPixmap::fromImage(image.scaledToWidth(280, Qt::SmoothTransformation)));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
}

void BoxIDHint::showAbove(QWidget* anchor) {
    adjustSize();
    if (anchor) {
        const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
        move(top.x() - width() / 2, top.y() - height() - 4);
    }
    show();
}
