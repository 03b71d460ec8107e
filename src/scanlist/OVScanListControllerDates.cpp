// The purchase and expiry dates of the next scans: a checkbox and a date
// picker each, kept in step with their setting ("MM/dd/yyyy" or empty).
#include "scanlist/OVScanListController.h"

#include "app/Settings.h"
#include "app/Utilities.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDateEdit>

#include <exception>

namespace {

struct DatePair {
    QCheckBox* box;
    QDateEdit* picker;
    const char* key;
};

}  // namespace

void OVScanListController::loadDateFields() {
    loadDatepurchse();
    loadExpiry();
}

static void restoreDate(const DatePair& pair, const QLocale& locale, const QString& displayFormat,
                        const QString& settingsFormat) {
    try {
        pair.picker->setLocale(locale);
        pair.picker->setDisplayFormat(displayFormat);
        const QString stored = Utilities::getValue(QString::fromLatin1(pair.key));
        if (!stored.isEmpty()) {
            const QDate date = QDate::fromString(stored, settingsFormat);
            if (!date.isValid()) return;
            pair.box->setChecked(true);
            pair.picker->setEnabled(true);
            pair.picker->setDate(date);
            return;
        }
        pair.box->setChecked(false);
        pair.picker->setEnabled(false);
        pair.picker->setDate(Clock::instance().now().toLocalTime().date());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

static void storeDate(const DatePair& pair, const QString& settingsFormat) {
    const QString value = pair.box->isChecked() ? pair.picker->date().toString(settingsFormat) : QString();
    Settings::shared().setValue(QString::fromLatin1(pair.key), value);
}

void OVScanListController::loadDatepurchse() {
    const bool eu = Utilities::isEU();
    restoreDate({chkDatePurchase, dtDatePurchased, "datepurchased"}, eu ? mLocaleUK : mLocaleUS,
                eu ? mFormaterUK : mFormaterUS, mFormaterUS);
    connect(chkDatePurchase, &QCheckBox::clicked, this, &OVScanListController::chkDatePurchasedChanged,
            Qt::UniqueConnection);
    connect(dtDatePurchased, &QDateEdit::dateChanged, this, &OVScanListController::dtDatePickerChanged,
            Qt::UniqueConnection);
}

void OVScanListController::loadExpiry() {
    const bool eu = Utilities::isEU();
    restoreDate({chkExpiry, dtExpiryDate, "expirydate"}, eu ? mLocaleUK : mLocaleUS, eu ? mFormaterUK : mFormaterUS,
                mFormaterUS);
    connect(chkExpiry, &QCheckBox::clicked, this, &OVScanListController::chkExpiryChanged, Qt::UniqueConnection);
    connect(dtExpiryDate, &QDateEdit::dateChanged, this, &OVScanListController::dtExpiryDateChanged,
            Qt::UniqueConnection);
}

void OVScanListController::chkDatePurchasedChanged() {
    dtDatePurchased->setEnabled(chkDatePurchase->isChecked());
    UpdateDatePurchased();
}

void OVScanListController::chkExpiryChanged() {
    dtExpiryDate->setEnabled(chkExpiry->isChecked());
    UpdateExpiryDate();
}

void OVScanListController::dtDatePickerChanged() { UpdateDatePurchased(); }

void OVScanListController::dtExpiryDateChanged() { UpdateExpiryDate(); }

void OVScanListController::UpdateDatePurchased() {
    storeDate({chkDatePurchase, dtDatePurchased, "datepurchased"}, mFormaterUS);
}

void OVScanListController::UpdateExpiryDate() { storeDate({chkExpiry, dtExpiryDate, "expirydate"}, mFormaterUS); }
