#pragma once
#include <QWidget>

// The content of the price hint popover of the main screen: what the price
// sources and the offset mean. No behaviour of its own.
class HintPrice : public QWidget {
    Q_OBJECT
public:
    explicit HintPrice(QWidget* parent = nullptr);
};
