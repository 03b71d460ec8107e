/*
 * Draws one box tile: a picture button above labels for number, unit count and weight. The owner
 * sets Data and calls refreshState(), which derives the whole look from it; number 0 makes it the
 * tile for adding a box. Clicks and double clicks on the picture go to the delegate with the box
 * number, and the tile changes no data itself. The pictures are painted in code once per name and
 * shared by all tiles.
 */
#include "boxpacking/ScanBoxShip_BoxItem.h"

#include "app/Utilities.h"
#include "boxpacking/ScanBoxShipDelegates.h"
#include "platform/Log.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Turns the units' weight, held in pounds, into kilograms for display.
constexpr double kKilogramsPerPound = 0.453592;

// Any name other than the three tested here gets the plain brown carton, which is how
// "boxactive.png" is drawn.
QPixmap drawTilePicture(const QString& name) {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("add.png")) {
        p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(20, 8, 20, 32);
        p.drawLine(8, 20, 32, 20);
        return pixmap;
    }
    // A carton: front face and lid.
    QColor face = QColor(196, 150, 98);
    if (name == QLatin1String("boxdeactive.png")) face = QColor(190, 190, 190);
    QPainterPath lid;
    lid.moveTo(4, 12);
    lid.lineTo(14, 4);
    lid.lineTo(36, 4);
    lid.lineTo(36, 30);
    lid.lineTo(28, 36);
    p.setPen(QPen(QColor(90, 70, 50), 1.5));
    // The lid is drawn first and darker, so the front face painted next covers the edge where they
    // meet.
    p.setBrush(face.darker(115));
    p.drawPath(lid);
    p.setBrush(face);
    p.drawRect(QRectF(4, 12, 24, 24));
    if (name == QLatin1String("boxactive_complete.png")) {
        p.setPen(QPen(QColor(20, 140, 60), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 24), QPointF(15, 30));
        p.drawLine(QPointF(15, 30), QPointF(25, 16));
    }
    return pixmap;
}

}  // namespace

ScanBoxShip_BoxItem::ScanBoxShip_BoxItem(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("BoxItem"));
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    img = new QToolButton(this);
    img->setObjectName(QStringLiteral("img"));
    img->setAutoRaise(true);
    img->setIconSize(QSize(40, 40));
    img->setFixedSize(kWidth, 44);
    // The button has no signal for a double click, so eventFilter() picks it out of the button's
    // events.
    img->installEventFilter(this);
    lblBox = new QLabel(this);
    lblBox->setObjectName(QStringLiteral("lblBox"));
    lblProductCount = new QLabel(this);
    lblProductCount->setObjectName(QStringLiteral("lblProductCount"));
    lblWeight = new QLabel(this);
    lblWeight->setObjectName(QStringLiteral("lblWeight"));
    for (QLabel* label : {lblBox, lblProductCount, lblWeight}) {
        label->setAlignment(Qt::AlignCenter);
        QFont small = label->font();
        // Two points smaller, but at least 6: 13 becomes 11 and 7 becomes 6. A font sized in
        // pixels reports -1 and also ends at 6.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
        label->setFont(small);
    }
    // Without this the label would not paint its Window colour, and refreshState() marks the
    // selected box with exactly that colour.
    lblBox->setAutoFillBackground(true);
    column->addWidget(img);
    column->addWidget(lblBox);
    column->addWidget(lblProductCount);
    column->addWidget(lblWeight);
    isEU = Utilities::isEUMetric();
    // Lightness runs from 0 to 255, so below 128 is the darker half. Like the unit, it is read
    // once, and a later theme change does not reach existing tiles.
    isDark = palette().color(QPalette::Window).lightness() < 128;
    connect(img, &QToolButton::clicked, this, [this] { cmdBttClick(); });
}

bool ScanBoxShip_BoxItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == img && event->type() == QEvent::MouseButtonDblClick) {
        buttonDoubleClicked();
        // Consuming the event keeps the button from taking it as another press. A double click
        // therefore reports count 1 for its first click and then count 2.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The cache holds untinted pictures, so tinting must happen on a copy.
QPixmap ScanBoxShip_BoxItem::picture(const QString& name) {
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, drawTilePicture(name));
    return *it;
}

QPixmap ScanBoxShip_BoxItem::tintedImage_withColor(const QPixmap& image, const QColor& colour) {
    QPixmap copy = image;
    QPainter p(&copy);
    // Paints only where the picture already has pixels, so the transparent surroundings stay
    // transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(QRect(QPoint(0, 0), image.size()), colour);
    return copy;
}

void ScanBoxShip_BoxItem::refreshState() {
    // Without data the tile keeps its last look.
    if (!Data) return;
    const qint64 number = Data->BoxNumber();
    if (number == 0) {
        m_pictureName = QStringLiteral("add.png");
        QPixmap add = picture(m_pictureName);
        if (isDark) add = tintedImage_withColor(add, Qt::white);
        img->setIcon(add);
        lblBox->hide();
        lblProductCount->hide();
        lblWeight->hide();
        return;
    }
    // The labels may be hidden from an earlier pass in which this tile was the one for adding.
    lblBox->show();
    lblProductCount->show();
    lblWeight->show();
    lblBox->setText(QString::number(number));
    lblProductCount->setText(QString::number(Data->productCount()));
    // The box weight once typed (in the marketplace's unit); until then the units' weight.
    if (const std::optional<double> typed = Data->boxWeight()) {
        lblWeight->setText(QString::asprintf(isEU ? "%.2f KG" : "%.2f LB", *typed));
    } else {
        // Only this weight is converted: units of 10 pounds show as 4.54 KG. The typed weight
        // above is printed as it stands.
        lblWeight->setText(isEU ? QString::asprintf("%.2f KG", double(Data->weight()) * kKilogramsPerPound)
                                : QString::asprintf("%.2f LB", double(Data->weight())));
    }
    // The unit count is tested first, so an empty box looks inactive even when it is marked
    // completed.
    if (Data->productCount() < 1) {
        m_pictureName = QStringLiteral("boxdeactive.png");
    } else if (Data->iscompleted()) {
        m_pictureName = QStringLiteral("boxactive_complete.png");
    } else {
        m_pictureName = QStringLiteral("boxactive.png");
    }
    QPixmap shown = picture(m_pictureName);
    // In a dark theme only the empty carton is tinted; filled cartons keep their colours and show
    // selection through the number label alone.
    if (isDark && Data->productCount() < 1) {
        shown = tintedImage_withColor(shown, Data->isSelected() ? palette().color(QPalette::Link) : QColor(Qt::white));
    }
    img->setIcon(shown);
    QPalette labelPalette = lblBox->palette();
    // Both branches set both colours, so a tile that loses its selection returns to the normal
    // look.
    if (Data->isSelected()) {
        labelPalette.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        labelPalette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    } else {
        labelPalette.setColor(QPalette::Window, palette().color(QPalette::Base));
        labelPalette.setColor(QPalette::WindowText, palette().color(QPalette::Text));
    }
    lblBox->setPalette(labelPalette);
}

void ScanBoxShip_BoxItem::cmdBttClick() {
    Log::write(QStringLiteral("Box clicked"));
    // The add tile reports box number 0. Without a delegate or data the click is logged and goes
    // no further.
    if (delegate && Data) delegate->ButtonClick_clickcount(Data->BoxNumber(), 1);
}

void ScanBoxShip_BoxItem::buttonDoubleClicked() {
    Log::write(QStringLiteral("Button double-clicked inside collection view item!"));
    if (delegate && Data) delegate->ButtonClick_clickcount(Data->BoxNumber(), 2);
}
