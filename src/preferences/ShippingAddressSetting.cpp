#include "preferences/ShippingAddressSetting.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "platform/Alerts.h"
#include "preferences/GoogleAddressValidation.h"
#include "app/OVFormatter.h"
#include "preferences/ShipFromSettings.h"
#include "preferences/ShippingFromAddressUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString shipFormTrimmed(const QString& text) { return Utilities::TrimString(text); }

QString shipFormCompact(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace()) out += c;
    }
    return out;
}

}  // namespace

ShippingAddressSetting::ShippingAddressSetting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shippingAddressSetting"));
    buildForm();
    lblStatus->hide();
    auto* formatter = new OVFormatter(txtState);
    formatter->setMaximumLength(10);
    txtState->setValidator(formatter);
}

void ShippingAddressSetting::buildForm() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    customView = new QWidget(this);
    customView->setObjectName(QStringLiteral("customView"));
    outer->addWidget(customView);

    auto* grid = new QGridLayout(customView);
    grid->setContentsMargins(0, 0, 0, 0);
    cboAddress = new QComboBox(customView);
    cboAddress->setObjectName(QStringLiteral("cboAddress"));
    cboAddress->setEditable(true);
    cboAddress->setInsertPolicy(QComboBox::NoInsert);
    cboAddress->lineEdit()->setReadOnly(true);
    cmdRefreshAddress = new QPushButton(tr("Refresh from shipped plans"), customView);
    cmdRefreshAddress->setObjectName(QStringLiteral("cmdRefreshAddress"));
    cmdRefreshAddress->setAutoDefault(false);
    grid->addWidget(new QLabel(tr("Address book:"), customView), 0, 0);
    grid->addWidget(cboAddress, 0, 1, 1, 2);
    grid->addWidget(cmdRefreshAddress, 0, 3);

    struct FieldRow {
        const char* name;
        const char* title;
        QLineEdit** outlet;
    };
    const FieldRow fields[] = {
        {"txtAddressName", "Name:", &txtAddressName}, {"txtCompanyName", "Company:", &txtCompanyName},
        {"txtAddress1", "Address 1:", &txtAddress1},  {"txtAddress2", "Address 2:", &txtAddress2},
        {"txtCity", "City:", &txtCity},               {"txtState", "State:", &txtState},
        {"txtPostalCode", "Postal code:", &txtPostalCode}, {"txtPhone", "Phone:", &txtPhone},
        {"txtEmail", "E-mail:", &txtEmail},
    };
    int row = 1;
    int col = 0;
    auto place = [&](const char* title, QWidget* control) {
        auto* label = new QLabel(tr(title), customView);
        grid->addWidget(label, row, col);
        grid->addWidget(control, row, col + 1);
        m_addressFields << label << control;
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
    };
    for (const FieldRow& f : fields) {
        *f.outlet = new QLineEdit(customView);
        (*f.outlet)->setObjectName(QLatin1String(f.name));
        place(f.title, *f.outlet);
    }
    cboCountry = new QComboBox(customView);
    cboCountry->setObjectName(QStringLiteral("cboCountry"));
    cboCountry->setEditable(true);
    cboCountry->setInsertPolicy(QComboBox::NoInsert);
    place("Country:", cboCountry);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    lblStatus = new QLabel(tr("Reading the ship-from addresses of your shipped plans..."), customView);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblStatus, 1, 0, row + 1, 4);

    connect(cboAddress, &QComboBox::activated, this, [this] { cboAddressChanged(); });
    // The address combo never names an address the fields no longer show.
    for (QLineEdit* edited : {txtAddressName, txtCompanyName, txtAddress1, txtAddress2, txtCity, txtState,
                              txtPostalCode, txtPhone, txtEmail, cboCountry->lineEdit()}) {
        connect(edited, &QLineEdit::textEdited, this, [this] { addressBookFollowsFields(); });
    }
    connect(cboCountry, &QComboBox::activated, this, [this] { addressBookFollowsFields(); });
    connect(cmdRefreshAddress, &QPushButton::clicked, this, [this] { cmdRefreshAddressClicked(); });
}

StoreContext* ShippingAddressSetting::getContext() const {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- load and save

void ShippingAddressSetting::loadSetting(Settings& store) {
    Utilities::loadCountry(cboCountry);
    const ShipFromSettings settings(store);
    txtAddressName->setText(settings.shipAddressName());
    txtAddress1->setText(settings.shipAddress1());
    txtAddress2->setText(settings.shipAddress2());
    txtCity->setText(settings.shipCity());
    txtState->setText(settings.shipState());
    txtPostalCode->setText(settings.shipPostalCode());
    cboCountry->setCurrentIndex(-1);
    cboCountry->setEditText(settings.shipCountry());
    txtCompanyName->setText(settings.shipCompanyName());
    txtPhone->setText(settings.shipPhone());
    txtEmail->setText(settings.shipEmail());
    ShippingFromAddressUtils::addDefaultAddress();
    bindAddress(false);
}

void ShippingAddressSetting::saveSetting(Settings& store) {
    ShipFromSettings settings(store);
    settings.setShipAddressName(shipFormTrimmed(txtAddressName->text()));
    settings.setShipAddress1(shipFormTrimmed(txtAddress1->text()));
    settings.setShipAddress2(shipFormTrimmed(txtAddress2->text()));
    settings.setShipCity(shipFormTrimmed(txtCity->text()));
    settings.setShipState(shipFormTrimmed(txtState->text()));
    settings.setShipPostalCode(shipFormTrimmed(txtPostalCode->text()));
    settings.setShipCountry(cboCountry->currentText());
    settings.setShipCompanyName(shipFormTrimmed(txtCompanyName->text()));
    settings.setShipPhone(shipFormTrimmed(txtPhone->text()));
    settings.setShipEmail(shipFormTrimmed(txtEmail->text()));
}

bool ShippingAddressSetting::differsFrom(Settings& store) const {
    const ShipFromSettings settings(store);
    return settings.shipAddressName() != shipFormTrimmed(txtAddressName->text()) ||
           settings.shipAddress1() != shipFormTrimmed(txtAddress1->text()) ||
           settings.shipAddress2() != shipFormTrimmed(txtAddress2->text()) ||
           settings.shipCity() != shipFormTrimmed(txtCity->text()) ||
           settings.shipState() != shipFormTrimmed(txtState->text()) ||
           settings.shipPostalCode() != shipFormTrimmed(txtPostalCode->text()) ||
           settings.shipCountry() != cboCountry->currentText() ||
           settings.shipCompanyName() != shipFormTrimmed(txtCompanyName->text()) ||
           settings.shipPhone() != shipFormTrimmed(txtPhone->text()) ||
           settings.shipEmail() != shipFormTrimmed(txtEmail->text());
}

// ---------------------------------------------------------------- completeness

void ShippingAddressSetting::showErrror(const QString& message) {
    Utilities::ShowMessage_title_isError(message, tr("Invalid"), true);
}

bool ShippingAddressSetting::isValid() {
    auto fail = [this](QWidget* control, const QString& message) {
        control->setFocus();
        showErrror(message);
        return false;
    };
    // The raw texts: blanks pass these three.
    if (txtAddressName->text().isEmpty()) return fail(txtAddressName, tr("Please enter Address Name"));
    if (txtAddress1->text().isEmpty()) return fail(txtAddress1, tr("Please enter Address 1"));
    if (txtPhone->text().isEmpty()) return fail(txtPhone, tr("Please enter phone"));

    const QString country = shipFormTrimmed(cboCountry->currentText());
    if (country.isEmpty()) return fail(cboCountry, tr("Please select a country"));
    if (country.size() != 2) return fail(cboCountry, tr("Country Code must be 2 characters"));
    cboCountry->setEditText(country);
    const bool us = country.compare(QLatin1String("US"), Qt::CaseInsensitive) == 0;
    const bool ca = country.compare(QLatin1String("CA"), Qt::CaseInsensitive) == 0;

    const QString city = shipFormTrimmed(txtCity->text());
    if (city.isEmpty()) return fail(txtCity, tr("Please enter City"));
    txtCity->setText(city);

    const QString state = shipFormTrimmed(txtState->text());
    if (state.isEmpty()) return fail(txtState, tr("Please enter State"));
    txtState->setText(state);
    if ((us || ca) && state.size() != 2) return fail(txtState, tr("State code must be 2 characters"));

    const QString postal = shipFormTrimmed(txtPostalCode->text());
    if (postal.isEmpty()) return fail(txtPostalCode, tr("Please enter postal code"));
    const QString compact = shipFormCompact(postal);
    if (ca && compact.size() != 6) return fail(txtPostalCode, tr("Postal code must be 6 characters"));
    txtPostalCode->setText(ca ? compact.left(3) + QLatin1Char(' ') + compact.mid(3) : postal);
    return true;
}

// ---------------------------------------------------------------- validation service

bool ShippingAddressSetting::validateAddressOnGoogle() {
    GoogleAddressValidation::Address address;
    address.addressLine1 = shipFormTrimmed(txtAddress1->text());
    address.addressLine2 = shipFormTrimmed(txtAddress2->text());
    address.city = shipFormTrimmed(txtCity->text());
    address.state = shipFormTrimmed(txtState->text());
    address.postalCode = shipFormTrimmed(txtPostalCode->text());
    address.countryCode = shipFormTrimmed(cboCountry->currentText());
    const GoogleAddressValidation::Result result = GoogleAddressValidation::validate(address);
    const QString title = tr("Address Validation");
    if (!result.checked()) {
        Utilities::ShowMessage_title_isError(tr("The address could not be validated: %1").arg(result.failure), title,
                                             true);
        return true;
    }
    if (result.unconfirmed.isEmpty()) {
        Utilities::ShowMessage_title_isError(tr("Address is validated successfully!"), title, false);
        return true;
    }
    QString question = QStringLiteral("Some of parts in your address cannot be confirmed:");
    for (const auto& [kind, text] : result.unconfirmed) question += QStringLiteral("\n - ") + kind + QStringLiteral(": ") + text;
    question += QStringLiteral("\n\nWould you like to fix your address?");
    question += QStringLiteral("\n - Yes: close this message and fix the address");
    question += QStringLiteral("\n - No: you confirm that your address is correct");
    return Utilities::AskYesNo_title_isWarning(question, title, true) != kAlertFirstButton;
}

// ---------------------------------------------------------------- address book

void ShippingAddressSetting::bindAddress(bool) {
    try {
        const QSignalBlocker blocker(cboAddress);
        cboAddress->clear();
        allAddresses.clear();
        const auto entries = ShippingFromAddressUtils::getList();
        if (entries) {
            for (ShipFromAddress* entry : *entries) {
                cboAddress->addItem(ShippingFromAddressUtils::buildAddressName(entry));
                allAddresses << ShippingFromAddressUtils::addressInputOf(*entry);
            }
        }
        cboAddress->setCurrentIndex(-1);
        if (allAddresses.isEmpty()) return;
        if (const auto settingsAddress = ShippingFromAddressUtils::getDefaultAdd()) {
            cboAddress->setEditText(ShippingFromAddressUtils::buidAddressNameFromInputAdd(settingsAddress->sourceAddress));
        } else {
            cboAddress->setCurrentIndex(0);
            applyAddress(allAddresses.first());
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

std::optional<ShipFromAddressInput> ShippingAddressSetting::findAddress(const QString& displayName) const {
    for (const ShipFromAddressInput& entry : allAddresses) {
        if (ShippingFromAddressUtils::buidAddressNameFromInputAdd(entry) == displayName) return entry;
    }
    return std::nullopt;
}

void ShippingAddressSetting::applyAddress(const ShipFromAddressInput& entry) {
    auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    txtAddressName->setText(text(entry.name));
    txtAddress1->setText(text(entry.addressLine1));
    txtAddress2->setText(text(entry.addressLine2));
    txtCity->setText(text(entry.city));
    cboCountry->setEditText(text(entry.countryCode));
    txtState->setText(text(entry.stateOrProvinceCode));
    txtPostalCode->setText(text(entry.postalCode));
    txtCompanyName->setText(text(entry.companyName));
    txtPhone->setText(text(entry.phoneNumber));
    txtEmail->setText(text(entry.email));
}

void ShippingAddressSetting::cboAddressChanged() {
    if (const auto entry = findAddress(cboAddress->currentText())) applyAddress(*entry);
}

void ShippingAddressSetting::addressBookFollowsFields() {
    ShipFromAddressInput shown;
    shown.name = shipFormTrimmed(txtAddressName->text());
    shown.addressLine1 = shipFormTrimmed(txtAddress1->text());
    shown.city = shipFormTrimmed(txtCity->text());
    shown.stateOrProvinceCode = shipFormTrimmed(txtState->text());
    shown.postalCode = shipFormTrimmed(txtPostalCode->text());
    shown.countryCode = shipFormTrimmed(cboCountry->currentText());
    const QString name = ShippingFromAddressUtils::buidAddressNameFromInputAdd(shown);
    if (cboAddress->currentText() == name) return;
    const QSignalBlocker blocker(cboAddress);
    const int entry = cboAddress->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboAddress->setCurrentIndex(entry);
    if (entry < 0) cboAddress->setEditText(QString());
}

void ShippingAddressSetting::controlStatus(bool busy) {
    lblStatus->setVisible(busy);
    for (QWidget* control : std::as_const(m_addressFields)) control->setVisible(!busy);
}
