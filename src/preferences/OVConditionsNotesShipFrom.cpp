// The ship-from form's place in the preferences window.
#include "app/Settings.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/ShippingAddressSetting.h"

#include <QGroupBox>
#include <QLayout>

void OVConditionsNotesController::placeShippingAddressSetting() {
    if (shippingAddressSetting || !boxShippingAddres) return;
    shippingAddressSetting = new ShippingAddressSetting(boxShippingAddres);
    boxShippingAddres->layout()->addWidget(shippingAddressSetting);
}

void OVConditionsNotesController::LoadShippingAddressSetting(Settings& defaults) {
    if (shippingAddressSetting) shippingAddressSetting->loadSetting(defaults);
}

void OVConditionsNotesController::SaveShippingAddressSetting(Settings& defaults) {
    if (shippingAddressSetting) shippingAddressSetting->saveSetting(defaults);
}

bool OVConditionsNotesController::ValidateShippingAddress() {
    return !shippingAddressSetting || shippingAddressSetting->isValid();
}

bool OVConditionsNotesController::validateAddressOnGoogle() {
    return !shippingAddressSetting || shippingAddressSetting->validateAddressOnGoogle();
}

void OVConditionsNotesController::rebuildAddress() {
    if (shippingAddressSetting) shippingAddressSetting->rebuildAddress();
}
