#include "inbound/ShipmentModels.h"

QString ShipmentDestination::translate() const {
    if (!address) return QString();
    QString text;
    if (address->addressLine1) text += *address->addressLine1;
    const std::pair<const std::optional<QString>*, const char*> parts[] = {
        {&address->addressLine2, ", "}, {&address->postalCode, ", "},         {&address->city, " - "},
        {&address->stateOrProvinceCode, ", "}, {&address->countryCode, " - "},
    };
    for (const auto& [part, separator] : parts) {
        if (!part->has_value() || part->value().isEmpty()) continue;
        if (!text.isEmpty()) text += QLatin1String(separator);
        text += part->value();
    }
    return text;
}
