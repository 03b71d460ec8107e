#pragma once
// The narrow interfaces between the packing window, its pack-group rows and
// their box tiles. GUI thread.
#include <QString>
#include <QtGlobal>

// The main screen, told when the packing window closes.
class ScanBoxShip_Delegate {
public:
    virtual ~ScanBoxShip_Delegate() = default;
    virtual void ScanBoxWindowExit() = 0;
};

// The window, asked by a pack-group row to act on one of its boxes:
// "boxid", "boxid_all", "delete_box" or "remaining".
class ScanBoxShip_ExternalFunctionDelegate {
public:
    virtual ~ScanBoxShip_ExternalFunctionDelegate() = default;
    virtual void doShipmentAction_boxnumber_shipmentid(const QString& action, qint64 boxNumber,
                                                       const QString& shipmentId) = 0;
};

// The window, asked by a pack-group row to show a message.
class ScanBoxShip_ShowMessageDelegate {
public:
    virtual ~ScanBoxShip_ShowMessageDelegate() = default;
    virtual void showMessage(const QString& text) = 0;
};

// A pack-group row, told of a click on one of its tiles.
class ScanBoxShip_BoxItemClickDelegate {
public:
    virtual ~ScanBoxShip_BoxItemClickDelegate() = default;
    virtual void ButtonClick_clickcount(qint64 boxNumber, qint64 clickCount) = 0;
};
