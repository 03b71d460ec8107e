#include "printing/LabelLayout.h"

QRectF LabelField::covered() const {
    if (!turned) return frame;
    return QRectF(frame.x(), frame.y() - frame.width(), frame.height(), frame.width());
}

QTransform LabelField::toPage(qreal labelHeight) const {
    if (!turned) return QTransform::fromTranslate(frame.x(), labelHeight - frame.y() - frame.height());
    // Along the text (x) runs down the page; the tops of the letters (y = 0)
    // face the right-hand edge.
    return QTransform(0, 1, -1, 0, frame.x() + frame.height(), labelHeight - frame.y());
}

QRectF LabelField::pageRect(qreal labelHeight) const {
    const QRectF c = covered();
    return QRectF(c.x(), labelHeight - c.y() - c.height(), c.width(), c.height());
}

const LabelField* LabelLayout::field(const QString& outlet) const {
    for (const LabelField& f : fields) {
        if (f.outlet == outlet) return &f;
    }
    return nullptr;
}
