#pragma once
#include "preferences/ShipFromAddressInput.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Settings;
class ShipFromAddress;
class StoreContext;

// The ship-from form of the preferences window's account tab: shows and
// edits the settings address (the ten ship-from keys), picks an address from
// the address book through the address combo, refreshes the book from the
// seller's shipped inbound plans, checks the address for completeness before
// the window saves it, and asks the Google Address
// Validation API whether every part of it can be confirmed. The settings
// change only through saveSetting(). GUI thread.
class ShippingAddressSetting : public QWidget {
    Q_OBJECT
public:
    // The form, built and laid out (initWithFrame).
    explicit ShippingAddressSetting(QWidget* parent = nullptr);

    // Fills the fields from the settings, adds the default entry to the
    // book when it has none, and fills the address combo.
    void loadSetting(Settings& store);
    // Writes the ten fields under the ship-from keys, each trimmed of white
    // space and line breaks except the country, which is written as typed.
    void saveSetting(Settings& store);
    // Whether saveSetting would change the stored address.
    bool differsFrom(Settings& store) const;
    // The completeness check: true when the fields are complete; otherwise
    // the first problem is shown ("Invalid"), its field takes the focus and
    // the answer is false. Writes back the trimmed country, city and state as
    // each step passes, and the postal code when all pass (a Canadian one as
    // "A1A 1A1").
    bool isValid();
    // The address check against the validation service: true when the
    // address may be kept (confirmed, accepted by the seller, or not
    // checkable: then the reason is shown and the address is kept); false
    // when the seller wants to fix it.
    bool validateAddressOnGoogle();
    // After an account was connected: when the account is ready and the book
    // is empty, the refresh runs silently.
    void rebuildAddress();

    // ---- inner operations
    // The refresh of the book from the seller's shipped inbound plans. Not
    // silent (the Refresh button): asks first, then reads the plans at once;
    // silent: reads them 2 s later on the GUI thread. Either way the default
    // entry is added when missing and the combo filled again at once.
    void buildAddress(bool silent);
    // Reads the shipped plans page by page, then replaces the book with
    // their addresses. The book changes only once every page has been read:
    // a failed page, the first or a later one (its error shown, "Error"),
    // leaves the book as it was. Answers whether every page was read. Does
    // nothing while a reading is under way.
    bool loadAddressFromSTA();
    // Fills the address combo from the book (silent: the same, for the
    // delayed refresh).
    void bindAddress(bool silent);
    // The book entry behind a combo text (exact comparison of display names).
    std::optional<ShipFromAddressInput> findAddress(const QString& displayName) const;
    // Sets the ten fields from a book entry (a missing value as the empty text).
    void applyAddress(const ShipFromAddressInput& entry);
    // Busy: the busy notice shows and the ten fields hide; idle: the reverse.
    void controlStatus(bool busy);
    void showErrror(const QString& message);
    StoreContext* getContext() const;

    // A pick in the address combo.
    void cboAddressChanged();
    // After the seller edited a field: the address combo names the book
    // entry the fields now show, or nothing when they show none.
    void addressBookFollowsFields();
    // The Refresh button.
    void cmdRefreshAddressClicked();

    // The book entries in the order of the combo's items.
    QList<ShipFromAddressInput> allAddresses;

private:
    QLineEdit* field(const char* name) const;
    void buildForm();

    QWidget* customView = nullptr;
    QLineEdit* txtAddressName = nullptr;
    QLineEdit* txtAddress1 = nullptr;
    QLineEdit* txtAddress2 = nullptr;
    QLineEdit* txtCity = nullptr;
    QLineEdit* txtState = nullptr;
    QLineEdit* txtPostalCode = nullptr;
    QComboBox* cboCountry = nullptr;
    QLineEdit* txtCompanyName = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtEmail = nullptr;
    QComboBox* cboAddress = nullptr;
    QPushButton* cmdRefreshAddress = nullptr;
    QLabel* lblStatus = nullptr;
    QList<QWidget*> m_addressFields;  // the ten fields with their labels
    bool m_readingPlans = false;      // loadAddressFromSTA is under way
};
