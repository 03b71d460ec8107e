// The Create Workflow window's ship-from address: the address box filled
// from the address book with the settings' address preselected, the chosen
// address and its label.
#include "sta/OVStartNewBatch.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "preferences/ShippingFromAddressUtils.h"

#include <QComboBox>
#include <QLabel>

#include <exception>

void OVStartNewBatch::bindAddress() {
    try {
        cboAddresss->clear();
        ShippingFromAddressUtils::addDefaultAddress();
        // A missing list becomes an empty one, so the box ends up without entries and the code
        // goes on to the branch that chooses nothing.
        m_allAddresses = ShippingFromAddressUtils::getList().value_or(QList<ShipFromAddress*>());
        const std::optional<ShipFromPlanSummary> preferred = ShippingFromAddressUtils::getDefaultAdd();
        // The settings' address and the book's entries are matched by their built names, so both
        // builders must give the same text for the same address. Without a settings' address the
        // text is empty and matches no entry.
        const QString defaultText =
            preferred ? ShippingFromAddressUtils::buidAddressNameFromInputAdd(preferred->sourceAddress) : QString();
        const ShipFromAddress* chosen = nullptr;
        // The box stays silent while it is filled and preselected, which is why showAddress is
        // called directly at the end.
        const QSignalBlocker quiet(cboAddresss);
        for (const ShipFromAddress* address : std::as_const(m_allAddresses)) {
            const QString name = ShippingFromAddressUtils::buildAddressName(address);
            cboAddresss->addItem(name);
            // The last entry equal to the settings' address wins.
            if (!defaultText.isEmpty() && defaultText == name) chosen = address;
        }
        if (chosen) {
            cboAddresss->setCurrentText(ShippingFromAddressUtils::buildAddressName(chosen));
        } else {
            // A combo box makes its first added item current, so without this reset the first
            // address would stand as chosen though nobody chose it.
            cboAddresss->setCurrentIndex(-1);
            cboAddresss->setEditText(QString());
        }
        showAddress(chosen);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The lookup goes by the box's text, not its index: the text must equal a built name exactly, and
// the first of two equal names is returned.
ShipFromAddress* OVStartNewBatch::selectedAddress() const {
    const QString text = cboAddresss->currentText();
    if (text.isEmpty()) return nullptr;
    for (ShipFromAddress* address : m_allAddresses) {
        if (ShippingFromAddressUtils::buildAddressName(address) == text) return address;
    }
    return nullptr;
}

void OVStartNewBatch::cboAddressChanged() {
    if (!cboAddresss->currentText().isEmpty()) {
        // Text that names no known address gives nullptr here, and showAddress then leaves the
        // label empty.
        showAddress(selectedAddress());
    } else {
        lblAddress->setText(QString());
    }
}

void OVStartNewBatch::showAddress(const ShipFromAddress* address) {
    lblAddress->setText(QString());
    if (!address) return;
    lblAddress->setText(addressDisplayText(*address));
}

// For example, name "Depot", no company, lines "1 Main St" and "Unit 2" begin as "Depot" and,
// below it, "1 Main St - Unit 2".
QString OVStartNewBatch::addressDisplayText(const ShipFromAddress& a) {
    QString text = a.name();
    if (!a.company().isEmpty()) text += QStringLiteral(" - %1").arg(a.company());
    text += QStringLiteral("\n%1").arg(a.line1());
    if (!a.line2().isEmpty()) text += QStringLiteral(" - %1").arg(a.line2());
    // The four values go into one arg call, so a percent sign with a digit in the city is not
    // taken for a later placeholder.
    text += QStringLiteral("\n%1, %2 %3, %4").arg(a.city(), a.state(), a.postalcode(), a.country());
    if (!a.phone().isEmpty()) {
        text += QStringLiteral("\n☎ %1").arg(a.phone());
        if (!a.email().isEmpty()) text += QStringLiteral(" ✉ %1").arg(a.email());
    } else if (!a.email().isEmpty()) {
        text += QStringLiteral("\n✉ %1").arg(a.email());
    }
    return text;
}

std::optional<ShipFromAddressInput> OVStartNewBatch::chosenAddressInput() const {
    const ShipFromAddress* address = selectedAddress();
    if (!address) return std::nullopt;
    return ShippingFromAddressUtils::addressInputOf(*address);
}
