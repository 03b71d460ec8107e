#pragma once
// Chooses among product lines that a scanned code matches in several pack
// groups. Set Products, run it modally, read selected (null when cancelled,
// closed from the title bar, or "use selected" pressed with no row chosen,
// which leaves the dialog open). GUI thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

class MultiMatch : public QDialog {
    Q_OBJECT
public:
    explicit MultiMatch(QWidget* parent = nullptr);

    QTableWidget* tbProducts = nullptr;
    QPushButton* cmdUseSelected = nullptr;
    QPushButton* cmdCancel = nullptr;
    QList<ShipmentItemPtr> Products;
    ShipmentItemPtr selected;

    void windowDidLoad();
    void reloadData();
    void cmdUseSelectedClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    bool m_loaded = false;
};
