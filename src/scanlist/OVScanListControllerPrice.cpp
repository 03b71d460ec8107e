// The price-mode controls: the price combo, the amount control beside it,
// and the questions a lookup asks before it fetches offers and fees.
#include "scanlist/OVScanListController.h"

#include "app/AppState.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "catalog/PriceCombox.h"
#include "catalog/PricingRules.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"
#include "scanlist/ScanListSettings.h"

#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

// The order matters. The control must exist before the saved values go into it, and the store
// handlers are connected last: selecting the saved mode fires currentIndexChanged, and a save at
// that moment would write the control's initial unit and amount over the stored ones before they
// are read. ControlPrice is called explicitly because selecting an index that is already current
// emits no signal.
void OVScanListController::InitPrice() {
    placePriceControl();
    loadSavedPriceMode();
    ControlPrice();
    watchPriceControls();
}

void OVScanListController::watchPriceControls() {
    // What the seller sets is stored at once, so the settings (and a backup
    // made of them) always hold the rule the screen shows.
    const auto store = [this] { saveSettings(); };
    connect(cboPrices, qOverload<int>(&QComboBox::currentIndexChanged), this, store);
    connect(spPrice->spPrice(), &QLineEdit::textChanged, this, store);
    connect(spPrice->cboBy(), &QComboBox::currentTextChanged, this, store);
}

void OVScanListController::placePriceControl() {
    // A second call keeps the existing control, so boxPrice gets one layout and cboPriceChanged
    // one connection.
    if (spPrice) return;
    spPrice = new ctrPriceItem(boxPrice);
    spPrice->setObjectName(QStringLiteral("spPrice"));
    auto* layout = new QVBoxLayout(boxPrice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spPrice);
    // Connected before the handlers of watchPriceControls. Qt runs slots in connection order, so
    // the control has switched between fixed and dynamic before saveSettings reads its unit and
    // value.
    connect(cboPrices, qOverload<int>(&QComboBox::currentIndexChanged), this, &OVScanListController::cboPriceChanged);
}

void OVScanListController::loadSavedPriceMode() {
    const ScanListSettings settings;
    const QString mode = ProcessOffers::decodePriceMode(settings.matchPriceBulk());
    cboPrices->selectItemWithObjectValue(mode);
    QString amountText = settings.totalPrice();
    if (amountText.isEmpty()) amountText = QStringLiteral("0");
    const float amount = NSString::floatValue(amountText);
    // A fixed price is an amount of money, so the stored unit is ignored here and "$" is used; the
    // other modes restore their unit and fall back to "$" only when none is stored.
    if (mode == QLatin1String("Default Price")) {
        spPrice->setValue_v(QStringLiteral("$"), amount);
        return;
    }
    QString unit = settings.priceUnit();
    if (unit.isEmpty()) unit = QStringLiteral("$");
    spPrice->setValue_v(unit, amount);
}

void OVScanListController::ControlPrice() {
    const QString chosen = cboPrices->selectedItemValue();
    // An empty selection counts as the default price, so the control stays fixed until a real mode
    // is chosen.
    const bool fixed = chosen.isEmpty() || chosen == QLatin1String("Default Price");
    lblPriceLabel->setText(fixed ? QStringLiteral("Default Price") : QStringLiteral("Offset"));
    spPrice->setIsDynamic(!fixed);
}

void OVScanListController::cboPriceChanged() { ControlPrice(); }

PriceMode OVScanListController::getPriceMode() const { return PricingRules::priceMode_priceItem(*cboPrices, *spPrice); }

bool OVScanListController::isShownAnPrice(const QString& mode) const {
    return mPRICE1 == mode || mPRICE2 == mode || mPRICE3 == mode;
}

bool OVScanListController::shouldGetFeePreview() const {
    if (isShownAnPrice(QStringLiteral("MF Fee Preview"))) return true;
    for (const std::optional<MinMaxConfig>* rule : {&mMinPriceMode, &mMaxPriceMode}) {
        // The list holds pointers to the optionals, so the first dereference yields the optional
        // and a rule that is not set is skipped.
        if (!*rule) continue;
        const QString& mode = (*rule)->mode;
        if (mode == QLatin1String("Buy Cost + FBA Fees") || mode == QLatin1String("Buy Cost + MF Fees + Est. MF Shipping")) {
            return true;
        }
    }
    return false;
}

namespace {

// The price names a lookup may need offers for, in the order they are tested.
template <class Test>
bool anyPriceNeeds(const OVScanListController& screen, Test test) {
    // Reads the mode from the controls as they stand now, not from the settings. The first match
    // ends the search, and unset optional rules are passed over.
    if (test(screen.getPriceMode().pricemode)) return true;
    if (screen.mBackupPrice && test(screen.mBackupPrice->pricemode)) return true;
    if (screen.mMinPriceMode && test(screen.mMinPriceMode->mode)) return true;
    if (screen.mMaxPriceMode && test(screen.mMaxPriceMode->mode)) return true;
    return test(screen.mPRICE1) || test(screen.mPRICE2) || test(screen.mPRICE3);
}

}  // namespace

bool OVScanListController::shouldGetNewOffer() const {
    return anyPriceNeeds(*this, [](const QString& mode) { return ProcessOffers::isNewPrices(mode); });
}

bool OVScanListController::shouldGetUsedOffer() const {
    return anyPriceNeeds(*this, [](const QString& mode) { return ProcessOffers::isUsedPrices(mode); });
}

void OVScanListController::saveSettings() {
    // After a restore the settings on disk are the restored ones.
    if (AppState::shared().isInRestoreMode() || !spPrice) return;
    ScanListSettings settings;
    settings.setMatchPriceBulk(ProcessOffers::encodePriceMode(cboPrices->selectedItemValue()));
    settings.setPriceUnit(spPrice->getBy());
    // Only the magnitude is stored, with six decimals: -2.5 becomes "2.500000", which
    // loadSavedPriceMode reads back as 2.5.
    settings.setTotalPrice(QString::asprintf("%f", std::fabs(double(spPrice->getValue()))));
    settings.sync();
}
