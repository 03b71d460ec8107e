#pragma once
#include <QMainWindow>

// The main screen: the scan list and everything that drives it.
class OVScanListController : public QMainWindow {
    Q_OBJECT
public:
    explicit OVScanListController(QWidget* parent = nullptr);

private:
    void buildMenus();
};
