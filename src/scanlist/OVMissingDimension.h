#pragma once
#include "catalog/Item.h"
#include "catalog/OVProductDetails.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// The missing-dimensions dialog. In FBA mode a scanned product whose catalog
// item has no package dimensions stops here: the seller types the package's
// weight, length, width and height (kilograms and centimetres on the EU
// marketplaces, else pounds and inches). OK keeps them as the ASIN's
// MissingDimension row (the check loop of the main screen follows it) and
// sends them at once as a one-message dimensions feed; the dialog closes only
// when both succeeded. Cancel closes it and stores nothing.
//
//   OVMissingDimension dialog(mainWindow);
//   dialog.setProduct(product);   // the looked-up product (its ASIN and package sizes)
//   dialog.setItem(item);         // the chosen catalog item (kept, not read)
//   dialog.runModal();            // nothing is read back
class OVMissingDimension : public QDialog {
    Q_OBJECT
public:
    explicit OVMissingDimension(QWidget* parent = nullptr);

    void setProduct(std::shared_ptr<OVProductDetails> value) { product = std::move(value); }
    void setProduct(const OVProductDetails& value) { product = std::make_shared<OVProductDetails>(value); }
    void setItem(const Item& value) { item = value; }

    // Fills the window (windowDidLoad) and runs it modally through the Modal
    // seam; answers the dialog's result (Accepted after a stored and sent OK).
    int runModal();

    // Centres the window and fills the labels and fields for the marketplace.
    void windowDidLoad();
    // Validates, stores the row, sends the feed; closes on success.
    void cmdOKClick();
    // Closes without storing or sending.
    void cmdCancelClicked();
    // Focus to `field`, insertion point at the end of its text.
    void focusField(QLineEdit* field);
    // An "Error" message.
    void showMsg(const QString& message);
    // Writes and submits the dimensions feed; true when it was submitted
    // without an error.
    bool updateAmazon();

    std::shared_ptr<OVProductDetails> product;
    Item item;

    QLineEdit* txtWeight = nullptr;
    QLineEdit* txtLength = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* lblWeight = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
};
