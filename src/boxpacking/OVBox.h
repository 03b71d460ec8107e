#pragma once
// The box dialog: completes one box of a pack group with its length, width,
// height and weight (in the marketplace's units: kilograms and centimetres
// where Utilities::isEUMetric, else pounds and inches), warns when the
// weight is below the catalog weight of its units, and stores one Boxes row
// per pack group and box (two decimals), marked completed. It also offers to
// delete the box (the opener deletes it). Numbers are shown and typed in the
// user's locale; settings and the store keep them in the C locale.
//
// Set packingGroupId and box, run it modally (Modal::run), then read action
// (0 cancelled, 1 completed, 2 deletion confirmed) and isPrintBoxId. A close
// from the title bar is Cancel. GUI thread.
#include "boxpacking/records/BoxItemData.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class OVBox : public QDialog {
    Q_OBJECT
public:
    explicit OVBox(QWidget* parent = nullptr);

    QString packingGroupId;
    BoxItemDataPtr box;
    qint32 action = 0;
    bool isPrintBoxId = false;
    bool isExist = false;

    QLabel* lblBoxId = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblWidth = nullptr;
    QLabel* lblheight = nullptr;
    QLabel* lblWeight = nullptr;
    QLineEdit* txtLength = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLineEdit* txtWeight = nullptr;
    QCheckBox* chkRemember = nullptr;
    QCheckBox* chkPrintBox = nullptr;
    QPushButton* cmdComplete = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdCancel = nullptr;

    void windowDidLoad();
    void showPackingGroup();
    void showData();
    void cmdCompleteBoxClicked();
    void cmdDeleteBoxComplete();
    void cmdCancelClicked();
    bool Add();
    bool UpdateBox();

    // A field's number: the leading number of its text in the user's
    // locale (0 when it starts with none).
    static double fieldNumber(const QString& text);
    // Two decimals in the user's locale (what a field shows).
    static QString shownNumber(double value);
    // The stored form: "%.02f" in the C locale.
    static QString storedNumber(double value);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_loaded = false;
    void writeMeasures(class Boxes* row);
    void closeWith(qint32 result);
};
