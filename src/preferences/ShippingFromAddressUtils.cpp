#include "preferences/ShippingFromAddressUtils.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/InboundPlanModels.h"
#include "preferences/ShipFromSettings.h"

namespace {

StoreContext* addressBookContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// Logged; shown when `show` (a failed save, which the seller's action is told of).
void logAddressStoreError(const StoreError& error, bool show = false) {
    const QString description = error.toString();
    Utilities::LogError_showMsg(&description, show);
}

// Every entry matching `predicate`, in the order they were added; nothing
// after a failed fetch (logged when `log` is set).
std::optional<QList<ShipFromAddress*>> fetchAddressEntries(const Predicate& predicate, bool log) {
    StoreContext* context = addressBookContext();
    if (!context) return std::nullopt;
    StoreError error;
    QList<ShipFromAddress*> entries = context->fetchObjects<ShipFromAddress>(FetchRequest().where(predicate), &error);
    if (!error.isNull()) {
        if (log) logAddressStoreError(error);
        return std::nullopt;
    }
    return entries;
}

QVariant addressStoredText(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }
QString addressTextOrEmpty(const std::optional<QString>& value) { return value.value_or(QStringLiteral("")); }

std::optional<QString> addressOptionalOf(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) return std::nullopt;
    return stored.toString();
}

QString addressDisplayName(const QString& name, const QString& line1, const QString& city, const QString& state,
                    const QString& postalCode, const QString& country) {
    QString text = name + QStringLiteral(" - ") + line1;
    if (!city.isEmpty()) text += QStringLiteral(", ") + city;
    if (!state.isEmpty()) text += QStringLiteral(", ") + state;
    if (!postalCode.isEmpty()) text += QLatin1Char(' ') + postalCode;
    if (!country.isEmpty()) text += QStringLiteral(", ") + country;
    return text;
}

}  // namespace

std::optional<QList<ShipFromAddress*>> ShippingFromAddressUtils::getList() { return fetchAddressEntries(Predicate(), false); }

bool ShippingFromAddressUtils::hasDefault() {
    const auto marked = fetchAddressEntries(Predicate::equal(QStringLiteral("isdefault"), true), true);
    return marked && !marked->isEmpty();
}

qint64 ShippingFromAddressUtils::countShippingAddress(bool all) {
    const Predicate predicate = all ? Predicate() : Predicate::notEqual(QStringLiteral("isdefault"), true);
    const auto entries = fetchAddressEntries(predicate, true);
    return entries ? entries->size() : 0;
}

ShipFromAddressInput ShippingFromAddressUtils::settingsAddress() {
    const ShipFromSettings settings;
    ShipFromAddressInput address;
    address.name = settings.shipAddressName();
    address.addressLine1 = settings.shipAddress1();
    address.addressLine2 = settings.shipAddress2();
    address.city = settings.shipCity();
    address.stateOrProvinceCode = settings.shipState();
    address.postalCode = settings.shipPostalCode();
    address.countryCode = settings.shipCountry();
    address.companyName = settings.shipCompanyName();
    address.phoneNumber = settings.shipPhone();
    address.email = settings.shipEmail();
    return address;
}

std::optional<ShipFromPlanSummary> ShippingFromAddressUtils::getDefaultAdd() {
    if (ShipFromSettings().shipAddress1().isEmpty()) return std::nullopt;
    ShipFromPlanSummary summary;
    summary.sourceAddress = settingsAddress();
    return summary;
}

ShipFromAddress* ShippingFromAddressUtils::getAddress(const ShipFromPlanSummary& summary) {
    if (!summary.sourceAddress) return nullptr;
    const ShipFromAddressInput& address = *summary.sourceAddress;
    const auto found =
        fetchAddressEntries(Predicate::equal(QStringLiteral("name"), addressStoredText(address.name)) &&
                         Predicate::equal(QStringLiteral("line1"), addressStoredText(address.addressLine1)),
                     true);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

void ShippingFromAddressUtils::saveAddress_isDefault(const std::optional<ShipFromPlanSummary>& summary,
                                                     bool isDefault) {
    if (!summary || !summary->sourceAddress) return;
    if (getAddress(*summary)) return;
    StoreContext* context = addressBookContext();
    if (!context) return;
    const ShipFromAddressInput& address = *summary->sourceAddress;
    auto* entry = context->insertNewObject<ShipFromAddress>();
    entry->setId(Utilities::getNewId());
    entry->setValue(QStringLiteral("name"), addressStoredText(address.name));
    entry->setValue(QStringLiteral("line1"), addressStoredText(address.addressLine1));
    entry->setLine2(addressTextOrEmpty(address.addressLine2));
    entry->setCity(addressTextOrEmpty(address.city));
    entry->setState(addressTextOrEmpty(address.stateOrProvinceCode));
    entry->setPostalcode(addressTextOrEmpty(address.postalCode));
    entry->setCountry(addressTextOrEmpty(address.countryCode));
    entry->setCompany(addressTextOrEmpty(address.companyName));
    entry->setPhone(addressTextOrEmpty(address.phoneNumber));
    entry->setEmail(addressTextOrEmpty(address.email));
    entry->setIsdefault(isDefault);
}

void ShippingFromAddressUtils::saveAddress_isDefault(const InboundPlan2026& plan, bool isDefault) {
    const AddressInput& source = plan.sourceAddress;
    ShipFromAddressInput address;
    address.name = source.name;
    address.addressLine1 = source.addressLine1;
    address.addressLine2 = source.addressLine2;
    address.city = source.city;
    address.countryCode = source.countryCode;
    address.postalCode = source.postalCode;
    address.companyName = source.companyName;
    address.phoneNumber = source.phoneNumber;
    address.email = source.email;
    address.stateOrProvinceCode = source.stateOrProvinceCode;
    saveAddress_isDefault(ShipFromPlanSummary{address}, isDefault);
}

void ShippingFromAddressUtils::addDefaultAddress() {
    if (hasDefault()) return;
    const std::optional<ShipFromPlanSummary> settingsAddress = getDefaultAdd();
    if (!settingsAddress) return;
    saveAddress_isDefault(settingsAddress, true);
    StoreContext* context = addressBookContext();
    if (!context) return;
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) logAddressStoreError(error, true);
}

void ShippingFromAddressUtils::resetAddress() {
    StoreContext* context = addressBookContext();
    if (!context) return;
    const auto entries = fetchAddressEntries(Predicate(), true);
    if (!entries) return;
    for (ShipFromAddress* entry : *entries) context->deleteObject(entry);
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) logAddressStoreError(error, true);
}

QString ShippingFromAddressUtils::buildAddressName(const ShipFromAddress* entry) {
    if (!entry) return QString();
    return addressDisplayName(entry->name(), entry->line1(), entry->city(), entry->state(), entry->postalcode(),
                       entry->country());
}

QString ShippingFromAddressUtils::buidAddressNameFromInputAdd(const std::optional<ShipFromAddressInput>& address) {
    if (!address) return QString();
    return addressDisplayName(addressTextOrEmpty(address->name), addressTextOrEmpty(address->addressLine1), addressTextOrEmpty(address->city),
                       addressTextOrEmpty(address->stateOrProvinceCode), addressTextOrEmpty(address->postalCode),
                       addressTextOrEmpty(address->countryCode));
}

ShipFromAddressInput ShippingFromAddressUtils::addressInputOf(const ShipFromAddress& entry) {
    ShipFromAddressInput address;
    address.addressLine1 = addressOptionalOf(entry.value(QStringLiteral("line1")));
    address.name = entry.name();
    address.addressLine2 = entry.line2();
    address.city = entry.city();
    address.stateOrProvinceCode = entry.state();
    address.postalCode = entry.postalcode();
    address.countryCode = entry.country();
    address.companyName = entry.company();
    address.phoneNumber = entry.phone();
    address.email = entry.email();
    // Missing texts read as null: each becomes the empty text.
    for (std::optional<QString>* field :
         {&address.name, &address.addressLine2, &address.city, &address.stateOrProvinceCode, &address.postalCode,
          &address.countryCode, &address.companyName, &address.phoneNumber, &address.email}) {
        if ((*field)->isNull()) *field = QStringLiteral("");
    }
    return address;
}
