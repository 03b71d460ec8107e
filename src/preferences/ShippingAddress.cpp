#include "preferences/ShippingAddress.h"

#include "app/Utilities.h"
#include "preferences/ShipFromSettings.h"

ShippingAddress ShippingAddress::initData() {
    const ShipFromSettings settings;
    ShippingAddress record;
    record.Name = settings.shipAddressName();
    record.AddressLine1 = settings.shipAddress1();
    record.AddressLine2 = settings.shipAddress2();
    record.City = settings.shipCity();
    record.CompanyName = settings.shipCompanyName();
    record.PostalCode = settings.shipPostalCode();
    record.CountryCode = settings.shipCountry().toUpper();
    record.tocountry = Utilities::getShip2Country().toUpper();
    record.StateOrProvinceCode = settings.shipState();
    record.phone = settings.shipPhone();
    record.email = settings.shipEmail();
    return record;
}

bool ShippingAddress::isAddressValid() const {
    for (const QString* required : {&Name, &AddressLine1, &City, &PostalCode, &StateOrProvinceCode, &phone}) {
        if (required->isEmpty()) return false;
    }
    return CountryCode.size() == 2;
}
