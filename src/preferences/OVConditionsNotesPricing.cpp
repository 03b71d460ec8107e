// The pricing controls of the preferences window.
#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"
#include "preferences/OVConditionsNotesController.h"
#include "scanlist/ScanListSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace {
}

void OVConditionsNotesController::FBAClick() { optMerchantCalculator->setChecked(!optFBACalculator->isChecked()); }

void OVConditionsNotesController::MerchantClick() {
    optFBACalculator->setChecked(!optMerchantCalculator->isChecked());
}

void OVConditionsNotesController::changePoundCaption(const QString& marketplaceName) {
    const bool europe = marketplaceName.isEmpty() ? Utilities::isEU() : Utilities::isEU(marketplaceName);
    lblFirstPound->setText(europe ? tr("for first kg") : tr("for first pound"));
    lblAdditionalPound->setText(europe ? tr("for each additional kg") : tr("for each additional pound"));
}

void OVConditionsNotesController::chkUseMarkupPercentage() {
    txtMarkupPercentage->setEnabled(chkUsePercentage->isChecked());
}

void OVConditionsNotesController::loadExtended(QComboBox* comboBox) {
    comboBox->clear();
    comboBox->addItems({QStringLiteral("None"), QStringLiteral("USED - Lowest MF"), QStringLiteral("USED - Lowest FBA"),
                        QStringLiteral("USED - Buy Box"), QStringLiteral("NEW - Lowest MF"),
                        QStringLiteral("NEW - Lowest FBA"), QStringLiteral("NEW - Buy Box"),
                        QStringLiteral("MF Fee Preview"), QStringLiteral("Sales Rank")});
    comboBox->setMaxVisibleItems(9);
}

void OVConditionsNotesController::loadExtendedSettings() {
    QComboBox* boxes[] = {cboExtended1, cboExtended2, cboExtended3};
    bool show = false;
    QStringList decoded;
    const ScanListSettings settings;
    for (int i = 0; i < 3; ++i) {
        loadExtended(boxes[i]);
        QString stored = settings.extendedData(i + 1);
        if (stored.isEmpty()) stored = QStringLiteral("None");
        if (stored != QLatin1String("None")) show = true;
        decoded << ProcessOffers::decodePriceMode(stored);
    }
    chkShowExtended->setChecked(show);
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setEnabled(show);
        boxes[i]->setEditText(decoded[i]);
    }
}

void OVConditionsNotesController::chkShowExtended_CheckedChanged() {
    const bool on = chkShowExtended->isChecked();
    for (QComboBox* box : {cboExtended1, cboExtended2, cboExtended3}) box->setEnabled(on);
}

void OVConditionsNotesController::saveExtended(Settings& defaults) {
    QComboBox* boxes[] = {cboExtended1, cboExtended2, cboExtended3};
    ScanListSettings settings(defaults);
    for (int i = 0; i < 3; ++i) {
        settings.setExtendedData(i + 1, chkShowExtended->isChecked()
                                            ? ProcessOffers::encodePriceMode(boxes[i]->currentText())
                                            : QString());
    }
}

void OVConditionsNotesController::InitBackupPrice() {
    placePriceControl();
    loadSavedPriceMode();
    ControlPrice();
    // Never stored yet (a first start), the rule the control shows is stored
    // with the window's other defaults (storeShownDefaults).
}

void OVConditionsNotesController::placePriceControl() {
    if (spBackupPrice) return;
    spBackupPrice = new ctrPriceItem(boxBackupPrice);
    spBackupPrice->setObjectName(QStringLiteral("spBackupPrice"));
    spBackupPrice->setMinimumWidth(200);
    boxBackupPrice->layout()->addWidget(spBackupPrice);
}

void OVConditionsNotesController::loadSavedPriceMode() {
    const CatalogSettings settings;
    const QString mode = ProcessOffers::decodePriceMode(settings.backupPriceMode());
    cboBackupPrice->selectItemWithObjectValue(mode);
    const QString amount = settings.backupPriceValue();
    if (mode == QLatin1String("Default Price")) {
        spBackupPrice->setValue_v(QStringLiteral("$"),
                                  NSString::floatValue(amount.isEmpty() ? QStringLiteral("25") : amount));
    } else {
        const QString by = settings.backupPriceBy();
        spBackupPrice->setValue_v(by.isEmpty() ? QStringLiteral("$") : by,
                                  NSString::floatValue(amount.isEmpty() ? QStringLiteral("0") : amount));
    }
}

void OVConditionsNotesController::ControlPrice() {
    if (!spBackupPrice) return;
    const QString mode = cboBackupPrice->selectedItemValue();
    const bool fixed = mode.isEmpty() || mode == QLatin1String("Default Price");
    lblBackupPrice->setText(fixed ? tr("Default Price") : tr("Offset"));
    spBackupPrice->setIsDynamic(!fixed);
}

void OVConditionsNotesController::saveBackupPrice() {
    CatalogSettings settings;
    settings.setBackupPriceMode(ProcessOffers::encodePriceMode(cboBackupPrice->selectedItemValue()));
    settings.setBackupPriceBy(spBackupPrice->getBy());
    settings.setBackupPriceValue(QString::asprintf("%f", double(std::fabs(spBackupPrice->getValue()))));
    settings.sync();
}

void OVConditionsNotesController::placeMinMaxSetting() {
    if (minMaxSetting) return;
    minMaxSetting = new MinMaxSetting(boxMinMax);
    minMaxSetting->setObjectName(QStringLiteral("minMaxSetting"));
    boxMinMax->layout()->addWidget(minMaxSetting);
}

void OVConditionsNotesController::loadMinMaxSetting(Settings& defaults) { minMaxSetting->loadSetting(defaults); }

void OVConditionsNotesController::saveMinMaxSetting(Settings& defaults) { minMaxSetting->saveSetting(defaults); }

bool OVConditionsNotesController::validateMinMaxSetting() const { return !minMaxSetting || minMaxSetting->isValid(); }
