#pragma once
#include <QFrame>

class ProgressSpinner;
class QLabel;

// A window's busy panel ("boxInprogress"): a spinning indicator
// ("progressIcon") and the status text ("lblCurrentProcessStatus"). Made
// hidden; a window that lays it over its content gives it a background.
class BusyPanel : public QFrame {
public:
    explicit BusyPanel(QWidget* parent);

    void setStatus(const QString& text);
    // Busy: shown with the indicator turning; not busy: hidden and still.
    void setBusy(bool busy);

    ProgressSpinner* progressIcon = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
};
