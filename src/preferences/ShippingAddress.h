#pragma once
#include <QString>

// The current ship-from address, built from the ten ship-from settings on
// demand and never stored. Its validity test is the gate box packing passes
// before it starts: looser than the form's check, it tests the values as
// stored (a value of blanks counts as present; a country code with a blank
// around it has more than two characters).
class ShippingAddress {
public:
    // A record filled from the settings (a missing key gives the empty text):
    // the country code and the ship-to country (of the selected marketplace)
    // in upper case, nothing trimmed.
    static ShippingAddress initData();

    // True when the name, first line, city, postal code, state and phone are
    // not empty and the country code has exactly two characters (tested in
    // that order; nothing is shown).
    bool isAddressValid() const;

    QString Name;
    QString AddressLine1;
    QString AddressLine2;
    QString City;
    QString StateOrProvinceCode;
    QString CountryCode;
    QString PostalCode;
    QString tocountry;
    QString CompanyName;
    QString phone;
    QString email;
};
