#pragma once
class OVScanListController;
class QString;

// The placement wizard's place in the main screen: a feed whose batch has a
// confirmed transportation opens the wizard directly (modal, its result
// ignored). install() registers that with the main screen; uninstall()
// takes it back. GUI thread.
class ShippingHooks {
public:
    ShippingHooks() = delete;

    static void install();
    static void uninstall();

    static void openShipmentWizard(OVScanListController& screen, const QString& feedId);
};
