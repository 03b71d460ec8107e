#pragma once
// One box tile of a pack-group row: the box picture with its number, units
// and weight, or the add tile (box 0) that makes the next box. A click tells
// the row (click count 1), a double click too (count 2). GUI thread.
#include "boxpacking/records/BoxItemData.h"

#include <QFrame>
#include <QPixmap>

class QLabel;
class QToolButton;
class ScanBoxShip_BoxItemClickDelegate;

class ScanBoxShip_BoxItem : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 47;
    static constexpr int kHeight = 95;

    explicit ScanBoxShip_BoxItem(QWidget* parent = nullptr);

    BoxItemDataPtr Data;
    ScanBoxShip_BoxItemClickDelegate* delegate = nullptr;
    QToolButton* img = nullptr;
    QLabel* lblBox = nullptr;
    QLabel* lblProductCount = nullptr;
    QLabel* lblWeight = nullptr;
    bool isEU = false;
    bool isDark = false;

    // Draws the tile from Data.
    void refreshState();
    void cmdBttClick();
    void buttonDoubleClicked();
    // The picture's opaque pixels in the colour.
    static QPixmap tintedImage_withColor(const QPixmap& image, const QColor& colour);
    // The tile pictures by name: "add.png", "boxactive.png",
    // "boxactive_complete.png", "boxdeactive.png".
    static QPixmap picture(const QString& name);
    // The name of the picture the tile shows now.
    QString pictureName() const { return m_pictureName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_pictureName;
};
