#pragma once
#include <QFrame>

// The hint shown next to the box-id label size while the mouse pointer is
// over its picture: how a box-id label looks (a sample drawn by the label
// renderer) and what it is for. It closes when the pointer leaves or the
// seller works elsewhere.
class BoxIDHint : public QFrame {
    Q_OBJECT
public:
    explicit BoxIDHint(QWidget* parent = nullptr);

    // Shows the hint above `anchor` (on its top edge), centred on it.
    void showAbove(QWidget* anchor);
};
