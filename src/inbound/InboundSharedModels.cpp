#include "inbound/InboundSharedModels.h"

float Incentive::sum(const QList<Incentive>& incentives) {
    float total = 0;
    for (const Incentive& incentive : incentives) {
        if (incentive.value) total += incentive.value->amount;
    }
    return total;
}

AddressInput AddressInput::withoutEmptyFields() const {
    AddressInput out = *this;
    for (std::optional<QString>* field :
         {&out.name, &out.addressLine1, &out.addressLine2, &out.city, &out.countryCode, &out.postalCode,
          &out.companyName, &out.phoneNumber, &out.email, &out.stateOrProvinceCode}) {
        if (field->has_value() && field->value().isEmpty()) field->reset();
    }
    return out;
}
