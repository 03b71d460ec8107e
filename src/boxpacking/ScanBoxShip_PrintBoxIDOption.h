#pragma once
// Asks whether to print the box-ID label of the selected box or the labels
// of every box of a pack group. Set SelectedBoxNo, TotalBox and ShipmentNo,
// run it modally, then read selectedOption: 0 the selected box, 1 all boxes,
// -1 cancelled (also by the title bar's close). GUI thread.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

class ScanBoxShip_PrintBoxIDOption : public QDialog {
    Q_OBJECT
public:
    explicit ScanBoxShip_PrintBoxIDOption(QWidget* parent = nullptr);

    QRadioButton* optSelectedBox = nullptr;
    QRadioButton* optAllBox = nullptr;
    QLabel* lblHeader = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    qint64 selectedOption = 0;
    qint64 SelectedBoxNo = 0;
    qint64 TotalBox = 0;
    QString ShipmentNo;

    void windowDidLoad();
    void PrintSelected();
    void PrintAllClick();
    void cmdOKClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    bool m_loaded = false;
};
