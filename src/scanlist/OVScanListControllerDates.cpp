// The purchase and expiry dates of the next scans: a checkbox and a date
// picker each, kept in step with their setting ("MM/dd/yyyy" or empty).
#include "scanlist/OVScanListController.h"

#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "platform/Clock.h"
#include "scanlist/ScanListSettings.h"

#include <QCheckBox>
#include <QDateEdit>

#include <exception>
#include <functional>

namespace {

// A checkbox and its date picker, and the setting they stand for (read and written).
struct DatePair {
    QCheckBox* box;
    QDateEdit* picker;
    // Both functions create the settings object on each call, so a pair holds no copy of the date
    // and can be built anew wherever it is needed.
    std::function<QString()> stored;
    std::function<void(const QString&)> store;
};

DatePair purchaseDatePair(QCheckBox* box, QDateEdit* picker) {
    return {box, picker, [] { return AppSettings().datePurchased(); },
            [](const QString& date) { AppSettings().setDatePurchased(date); }};
}

DatePair expiryDatePair(QCheckBox* box, QDateEdit* picker) {
    return {box, picker, [] { return ScanListSettings().expiryDate(); },
            [](const QString& date) { ScanListSettings().setExpiryDate(date); }};
}

}  // namespace

void OVScanListController::loadDateFields() {
    loadDatepurchse();
    loadExpiry();
}

// Puts the stored date into the widgets. The display format follows the region, but the stored
// text is parsed with settingsFormat: 31 December 2024 is stored as 12/31/2024 in both regions.
static void restoreDate(const DatePair& pair, const QLocale& locale, const QString& displayFormat,
                        const QString& settingsFormat) {
    try {
        pair.picker->setLocale(locale);
        pair.picker->setDisplayFormat(displayFormat);
        const QString stored = pair.stored();
        if (!stored.isEmpty()) {
            const QDate date = QDate::fromString(stored, settingsFormat);
            if (!date.isValid()) return;
            // The box is set before the date. On a later load the signals are already connected,
            // and setDate can then call storeDate, which would save an empty date if the box were
            // still unchecked.
            pair.box->setChecked(true);
            pair.picker->setEnabled(true);
            pair.picker->setDate(date);
            return;
        }
        // Unchecking first matters here too: if setting today's date below triggers a store, the
        // value written stays empty and today is not saved by accident.
        pair.box->setChecked(false);
        pair.picker->setEnabled(false);
        pair.picker->setDate(Clock::instance().now().toLocalTime().date());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The checkbox decides: unchecked stores an empty string, whatever date the disabled picker still
// shows.
static void storeDate(const DatePair& pair, const QString& settingsFormat) {
    const QString value = pair.box->isChecked() ? pair.picker->date().toString(settingsFormat) : QString();
    pair.store(value);
}

void OVScanListController::loadDatepurchse() {
    const bool eu = Utilities::isEU();
    restoreDate(purchaseDatePair(chkDatePurchase, dtDatePurchased), eu ? mLocaleUK : mLocaleUS,
                eu ? mFormaterUK : mFormaterUS, mFormaterUS);
    // Connected after the restore, so the first load writes nothing back. UniqueConnection lets
    // the load run again without handling each click twice. The clicked signal comes from the
    // seller only; setChecked does not emit it.
    connect(chkDatePurchase, &QCheckBox::clicked, this, &OVScanListController::chkDatePurchasedChanged,
            Qt::UniqueConnection);
    connect(dtDatePurchased, &QDateEdit::dateChanged, this, &OVScanListController::dtDatePickerChanged,
            Qt::UniqueConnection);
}

void OVScanListController::loadExpiry() {
    const bool eu = Utilities::isEU();
    restoreDate(expiryDatePair(chkExpiry, dtExpiryDate), eu ? mLocaleUK : mLocaleUS, eu ? mFormaterUK : mFormaterUS,
                mFormaterUS);
    connect(chkExpiry, &QCheckBox::clicked, this, &OVScanListController::chkExpiryChanged, Qt::UniqueConnection);
    connect(dtExpiryDate, &QDateEdit::dateChanged, this, &OVScanListController::dtExpiryDateChanged,
            Qt::UniqueConnection);
}

void OVScanListController::chkDatePurchasedChanged() {
    // The picker keeps its date while disabled, so checking the box again stores the date that was
    // there before.
    dtDatePurchased->setEnabled(chkDatePurchase->isChecked());
    UpdateDatePurchased();
}

void OVScanListController::chkExpiryChanged() {
    dtExpiryDate->setEnabled(chkExpiry->isChecked());
    UpdateExpiryDate();
}

void OVScanListController::dtDatePickerChanged() { UpdateDatePurchased(); }

void OVScanListController::dtExpiryDateChanged() { UpdateExpiryDate(); }

// Saves in the US format whatever the region, because loadDatepurchse parses the setting with that
// format.
void OVScanListController::UpdateDatePurchased() {
    storeDate(purchaseDatePair(chkDatePurchase, dtDatePurchased), mFormaterUS);
}

void OVScanListController::UpdateExpiryDate() { storeDate(expiryDatePair(chkExpiry, dtExpiryDate), mFormaterUS); }
