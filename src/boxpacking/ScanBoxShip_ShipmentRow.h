#pragma once
// One pack group in the packing window: its name on its colour, scanned and
// planned units, planned weight, the box-ID and remaining-items buttons, and
// its strip of box tiles (the add tile included). Clicks on tiles select a
// box, make the next one, or open the box dialog; box-ID labels, deletions
// and remaining items are asked of the window through its delegates.
// GUI thread.
#include "boxpacking/ScanBoxShipDelegates.h"
#include "boxpacking/records/ShipmentRowData.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class ScanBoxShip_BoxItem;

class ScanBoxShip_ShipmentRow : public QFrame, public ScanBoxShip_BoxItemClickDelegate {
    Q_OBJECT
public:
    explicit ScanBoxShip_ShipmentRow(QWidget* parent = nullptr);

    ShipmentRowDataPtr Data;
    QLabel* txtShipmentName = nullptr;
    QLabel* txtItems = nullptr;
    QLabel* lblWeight = nullptr;
    QPushButton* cmdPrintBoxId = nullptr;
    QPushButton* cmdRemaining = nullptr;
    QLineEdit* txtBoxNoTmp = nullptr;
    QWidget* lstBoxes = nullptr;
    ScanBoxShip_ShowMessageDelegate* showmessagedelegate = nullptr;
    ScanBoxShip_ExternalFunctionDelegate* external_function_delegate = nullptr;

    void awakeFromNib();
    void showData(const ShipmentRowDataPtr& data);
    void showScan();
    bool hasAddBtt() const;
    void addAddBox();
    void refreshBtt();
    void ButtonClick_clickcount(qint64 boxNumber, qint64 clickCount) override;
    void CompleteBox(qint64 boxNumber);
    void cmdPrintBoxIdClick();
    void cmdRemainingClick();
    void cmdAddBoxTemp();
    void cmdSelectTmp();
    void showMessage(const QString& text);
    void setSelected(bool selected);

    QList<ScanBoxShip_BoxItem*> tiles() const { return m_tiles; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

signals:
    void rowClicked(ScanBoxShip_ShipmentRow* row);

private:
    void layoutTiles();
    QList<ScanBoxShip_BoxItem*> m_tiles;
    // The box the add tile made last, and when.
    std::weak_ptr<BoxItemData> m_boxFromAddTile;
    QElapsedTimer m_addTileClicked;
};
