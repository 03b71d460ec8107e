#pragma once
#include <QMainWindow>

class StoreContext;

// The main screen: the scan list and everything that drives it.
class OVScanListController : public QMainWindow {
    Q_OBJECT
public:
    explicit OVScanListController(QWidget* parent = nullptr);

    // The main store context the main screen holds (opened when the screen loads).
    StoreContext* getManagedObject() const { return m_context; }

private:
    void buildMenus();

    StoreContext* m_context = nullptr;
};
