#pragma once
#include <QFrame>

class ProgressSpinner;
class QLabel;

// The busy panel of a warehouse window ("boxInprogress"): a spinning
// indicator ("progressIcon") and the status text ("lblCurrentProcessStatus").
// Hidden while the window is idle.
class WarehouseBusyPanel : public QFrame {
public:
    explicit WarehouseBusyPanel(QWidget* parent);

    void setStatus(const QString& text);
    // Busy: shown with the indicator turning; not busy: hidden and still.
    void setBusy(bool busy);

    ProgressSpinner* progressIcon = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
};
