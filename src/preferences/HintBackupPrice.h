#pragma once
#include <QFrame>

// The hint shown next to the backup-price picture while the mouse pointer
// is over it: what the backup price is for.
class HintBackupPrice : public QFrame {
    Q_OBJECT
public:
    explicit HintBackupPrice(QWidget* parent = nullptr);
};
