#pragma once
// One shipment tile of the wizard: name button, shipment id, destination,
// box, SKU and unit counts, weight, the delivery-date picker (only when the
// carrier needs a delivery window) and the details button. The tile tells
// its delegate (the wizard) when its buttons are pressed. GUI thread.
#include "shipping/ScanBoxShipShipment.h"

#include <QFrame>

class QDateEdit;
class QLabel;
class QPushButton;

class OVShipmentView_Delegate {
public:
    virtual ~OVShipmentView_Delegate() = default;
    virtual void ShipmentViewClick(const ScanBoxShipShipmentPtr& shipment) = 0;
    virtual void ShipmentViewDetailClick(const ScanBoxShipShipmentPtr& shipment) = 0;
};

class OVShipmentView : public QFrame {
    Q_OBJECT
public:
    explicit OVShipmentView(QWidget* parent = nullptr);

    ScanBoxShipShipmentPtr shipment;
    OVShipmentView_Delegate* delegate = nullptr;

    // Fills the tile from `shipment`; the picker shows only with the flag.
    void showdata(bool showDeliveryWindow);
    void dtDeliveryWindowDateChanged();
    void cmdShipmentClicked();
    void cmdViewDetailClicked();

    QPushButton* cmdShipmentName = nullptr;
    QLabel* lblShipmentId = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblBox = nullptr;
    QLabel* lblSKU = nullptr;
    QLabel* lblUnits = nullptr;
    QLabel* lblWeight = nullptr;
    QDateEdit* dtDeliveryWindow = nullptr;
    QLabel* lblDeliveryWindow = nullptr;
    QPushButton* cmdViewDetails = nullptr;

private:
    bool m_filling = false;
};
