#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct OVProductDetails;
class ScanListObject;

// The price correction dialog: shows price, markup, minimum and maximum of a
// product or of a scan-list row, checks them at every keystroke, and writes
// them back only when they agree. The caller sets `product` or `product1`
// (the other stays null), runs the dialog modally and reads isOK().
class InlineChangePrice : public QDialog {
    Q_OBJECT
public:
    explicit InlineChangePrice(QWidget* parent = nullptr);

    OVProductDetails* product = nullptr;
    ScanListObject* product1 = nullptr;

    bool isOK() const { return m_isOK; }

    QLineEdit* txtPrice() const { return m_txtPrice; }
    QLineEdit* txtMarkup() const { return m_txtMarkup; }
    QLineEdit* txtMin() const { return m_txtMin; }
    QLineEdit* txtMax() const { return m_txtMax; }
    QLabel* txtTotal() const { return m_txtTotal; }
    QLabel* lblMsg() const { return m_lblMsg; }

    // Checks the four fields; shows the sell price and the verdict.
    bool testPrice();

public slots:
    void controlTextDidChange();
    void PriceChanged() { testPrice(); }
    void MarkupChanged() { testPrice(); }
    void MinChanged() { testPrice(); }
    void MaxChanged() { testPrice(); }
    void cmdOKClicked();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void windowDidLoad();

    QLineEdit* m_txtPrice = nullptr;
    QLineEdit* m_txtMarkup = nullptr;
    QLineEdit* m_txtMin = nullptr;
    QLineEdit* m_txtMax = nullptr;
    QLabel* m_txtTotal = nullptr;
    QLabel* m_lblMsg = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    bool m_isOK = false;
    bool m_loaded = false;
};
