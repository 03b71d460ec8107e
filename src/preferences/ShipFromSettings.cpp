#include "preferences/ShipFromSettings.h"

#include "app/SettingsRegistry.h"

ShipFromSettings::ShipFromSettings(Settings& store) : SettingsGroup(store) {}

ShipFromSettings::ShipFromSettings() = default;

QString ShipFromSettings::shipAddressName() const { return read(kShipAddressName); }
QString ShipFromSettings::shipAddress1() const { return read(kShipAddress1); }
QString ShipFromSettings::shipAddress2() const { return read(kShipAddress2); }
QString ShipFromSettings::shipCity() const { return read(kShipCity); }
QString ShipFromSettings::shipState() const { return read(kShipState); }
QString ShipFromSettings::shipPostalCode() const { return read(kShipPostalCode); }
QString ShipFromSettings::shipCountry() const { return read(kShipCountry); }
QString ShipFromSettings::shipCompanyName() const { return read(kShipCompanyName); }
QString ShipFromSettings::shipPhone() const { return read(kShipPhone); }
QString ShipFromSettings::shipEmail() const { return read(kShipEmail); }

void ShipFromSettings::setShipAddressName(const QString& value) { write(kShipAddressName, value); }
void ShipFromSettings::setShipAddress1(const QString& value) { write(kShipAddress1, value); }
void ShipFromSettings::setShipAddress2(const QString& value) { write(kShipAddress2, value); }
void ShipFromSettings::setShipCity(const QString& value) { write(kShipCity, value); }
void ShipFromSettings::setShipState(const QString& value) { write(kShipState, value); }
void ShipFromSettings::setShipPostalCode(const QString& value) { write(kShipPostalCode, value); }
void ShipFromSettings::setShipCountry(const QString& value) { write(kShipCountry, value); }
void ShipFromSettings::setShipCompanyName(const QString& value) { write(kShipCompanyName, value); }
void ShipFromSettings::setShipPhone(const QString& value) { write(kShipPhone, value); }
void ShipFromSettings::setShipEmail(const QString& value) { write(kShipEmail, value); }

QString ShipFromSettings::googleAddressValidationAPIKey() const {
    return read(SettingKeys::GoogleAddressValidationAPIKey);
}

QString ShipFromSettings::googleAddressValidationURL() const {
    QString base = endpoint(SettingKeys::GoogleAddressValidationURL);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}
