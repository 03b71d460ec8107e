#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of the ship-from address and of its validation, one typed
// accessor per key, each key spelt as it is stored.
//
// Read rule (every accessor): text or default (SettingsGroup): the stored
// text; a key that is missing reads as its default in the settings registry,
// which is the empty text for every key here but the service's base address.
// The base address reads as an endpoint: the stored text when it is not
// empty, else the real service.
//
// The API key is never written to a log line (nor is any request address
// that would carry it).
class ShipFromSettings : public SettingsGroup {
public:
    // The ten keys of the settings address, in the order of the form.
    static constexpr const char* kShipAddressName = "ShipAddressName";
    static constexpr const char* kShipAddress1 = "ShipAddress1";
    static constexpr const char* kShipAddress2 = "ShipAddress2";
    static constexpr const char* kShipCity = "ShipCity";
    static constexpr const char* kShipState = "ShipState";
    static constexpr const char* kShipPostalCode = "ShipPostalCode";
    static constexpr const char* kShipCountry = "ShipCountry";
    static constexpr const char* kShipCompanyName = "ShipCompanyName";
    static constexpr const char* kShipPhone = "ShipPhone";
    static constexpr const char* kShipEmail = "ShipEmail";

    // The settings store read and written (the program's own by default).
    explicit ShipFromSettings(Settings& store);
    ShipFromSettings();

    QString shipAddressName() const;
    QString shipAddress1() const;
    QString shipAddress2() const;
    QString shipCity() const;
    QString shipState() const;
    QString shipPostalCode() const;
    QString shipCountry() const;
    QString shipCompanyName() const;
    QString shipPhone() const;
    QString shipEmail() const;

    void setShipAddressName(const QString& value);
    void setShipAddress1(const QString& value);
    void setShipAddress2(const QString& value);
    void setShipCity(const QString& value);
    void setShipState(const QString& value);
    void setShipPostalCode(const QString& value);
    void setShipCountry(const QString& value);
    void setShipCompanyName(const QString& value);
    void setShipPhone(const QString& value);
    void setShipEmail(const QString& value);

    // The Google address validation service: its API key (empty until
    // supplied with the build) and its base address, without a trailing "/".
    QString googleAddressValidationAPIKey() const;
    QString googleAddressValidationURL() const;

private:
    QString read(const char* key) const { return textOrDefault(key); }
    void write(const char* key, const QString& value) { writeText(key, value); }
};
