/*
 * Edits the minimum and maximum price settings on two stacked pages: fixed prices on the simple
 * one, a rule with mode, form, amount and fallback for each bound on the advanced one.
 * loadSetting() fills the widgets of both pages from the settings, bringing older short forms such
 * as "$" or "1" into the wording of the form boxes. saveSetting() writes both pages back whichever
 * is showing, so the values of the page not in use survive. In between, the widgets themselves
 * hold the state, and the example labels are composed from their current texts.
 */
#include "catalog/MinMaxSetting.h"

#include "app/Settings.h"
#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/ProcessOffers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Serves both as an entry in loadMode() and as the text exampleText() compares with; the special
// wording there depends on the two being identical.
const char* const kMfShippingMode = "Buy Cost + MF Fees + Est. MF Shipping";

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QComboBox* formCombo(QWidget* parent, const char* name) {
    auto* combo = named(new QComboBox(parent), name);
    // Editable so that setEditText() can show a stored form that is not in the list. The four
    // entries match the texts that normalizeMode_mode_value_key() produces.
    combo->setEditable(true);
    combo->addItems({QStringLiteral("plus $"), QStringLiteral("minus $"), QStringLiteral("plus %"),
                     QStringLiteral("minus %")});
    return combo;
}

// Comes back without entries; the constructor fills it through loadMode(). It is editable so that
// a stored mode outside the list can still be shown.
QComboBox* modeCombo(QWidget* parent, const char* name) {
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setMinimumContentsLength(28);
    return combo;
}

// A price text as the fields show it: "0" when empty or not above 0.
QString priceOrZero(const QString& text) {
    // "-3" becomes "0", while "12.50" comes back exactly as stored, without reformatting. Writing
    // the test as not above 0 makes NaN count as "0" as well.
    if (text.isEmpty() || !(Utilities::currency2Float(text) > 0)) return QStringLiteral("0");
    return text;
}

QString twoDecimals(double value) { return QString::asprintf("%.2f", value); }

}  // namespace

MinMaxSetting::MinMaxSetting(QWidget* parent) : QWidget(parent) {
    customView = named(new QWidget(this), "customView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(customView);

    optSimple = named(new QRadioButton(QStringLiteral("Simple"), customView), "optSimple");
    optAdvanced = named(new QRadioButton(QStringLiteral("Advanced"), customView), "optAdvanced");
    tbMode = named(new QStackedWidget(customView), "tbMode");
    tbMode->setFrameShape(QFrame::NoFrame);
    tbSimple = named(new QWidget(tbMode), "tbSimple");
    tbAdvanced = named(new QWidget(tbMode), "tbAdvanced");
    tbMode->addWidget(tbSimple);
    tbMode->addWidget(tbAdvanced);

    // Simple page: a fixed minimum and maximum.
    spMinPrice = named(new QLineEdit(tbSimple), "spMinPrice");
    spMaxPrice = named(new QLineEdit(tbSimple), "spMaxPrice");
    spListPrice_Simple = named(new QLineEdit(tbSimple), "spListPrice_Simple");
    auto* simple = new QFormLayout(tbSimple);
    simple->addRow(QStringLiteral("Min Price"), spMinPrice);
    simple->addRow(QStringLiteral("Max Price"), spMaxPrice);
    simple->addRow(QStringLiteral("List Price"), spListPrice_Simple);

    // Advanced page: one rule per bound.
    cboMin = modeCombo(tbAdvanced, "cboMin");
    cboMax = modeCombo(tbAdvanced, "cboMax");
    cboByMin = formCombo(tbAdvanced, "cboByMin");
    cboByMax = formCombo(tbAdvanced, "cboByMax");
    spMinAmt = named(new QLineEdit(tbAdvanced), "spMinAmt");
    spMaxAmt = named(new QLineEdit(tbAdvanced), "spMaxAmt");
    cboMinAmt = named(new QLineEdit(tbAdvanced), "cboMinAmt");
    cboMaxAmt = named(new QLineEdit(tbAdvanced), "cboMaxAmt");
    cboMinAmt->setVisible(false);
    cboMaxAmt->setVisible(false);
    spFallBackMin = named(new QLineEdit(tbAdvanced), "spFallBackMin");
    spFallBackMax = named(new QLineEdit(tbAdvanced), "spFallBackMax");
    lblExampleMin = named(new QLabel(tbAdvanced), "lblExampleMin");
    lblExampleMax = named(new QLabel(tbAdvanced), "lblExampleMax");
    spListPrice_Advanced = named(new QLineEdit(tbAdvanced), "spListPrice_Advanced");
    // The row layout has no parent yet; addRow() below takes it over.
    auto ruleRow = [&](QComboBox* mode, QComboBox* form, QLineEdit* amount) {
        auto* row = new QHBoxLayout;
        row->addWidget(mode, 1);
        row->addWidget(form);
        row->addWidget(amount);
        return row;
    };
    auto* advanced = new QFormLayout(tbAdvanced);
    advanced->addRow(QStringLiteral("Min Price"), ruleRow(cboMin, cboByMin, spMinAmt));
    advanced->addRow(QStringLiteral("Min fallback"), spFallBackMin);
    advanced->addRow(QString(), lblExampleMin);
    advanced->addRow(QStringLiteral("Max Price"), ruleRow(cboMax, cboByMax, spMaxAmt));
    advanced->addRow(QStringLiteral("Max fallback"), spFallBackMax);
    advanced->addRow(QString(), lblExampleMax);
    advanced->addRow(QStringLiteral("List Price"), spListPrice_Advanced);

    auto* modes = new QHBoxLayout;
    modes->addWidget(optSimple);
    modes->addWidget(optAdvanced);
    modes->addStretch(1);
    auto* inner = new QVBoxLayout(customView);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(modes);
    inner->addWidget(tbMode, 1);

    // Filled before the signals are connected, so that adding entries does not call the change
    // slots while the widget is still being built.
    loadMode(cboMin);
    loadMode(cboMax);
    optSimple->setChecked(true);
    optAdvanced->setChecked(false);
    tbMode->setCurrentWidget(tbSimple);

    // clicked comes from the user and not from setChecked(), so loadSetting() can switch the
    // buttons without starting the list price copy in these slots.
    connect(optSimple, &QRadioButton::clicked, this, &MinMaxSetting::optSimpleClicked);
    connect(optAdvanced, &QRadioButton::clicked, this, &MinMaxSetting::optAdvancedClicked);
    connect(cboMin, &QComboBox::currentTextChanged, this, &MinMaxSetting::cboMinChanged);
    connect(cboByMin, &QComboBox::currentTextChanged, this, &MinMaxSetting::cboByMinChanged);
    connect(spMinAmt, &QLineEdit::textChanged, this, &MinMaxSetting::spMinAmtChanged);
    connect(cboMax, &QComboBox::currentTextChanged, this, &MinMaxSetting::cboMaxChanged);
    connect(cboByMax, &QComboBox::currentTextChanged, this, &MinMaxSetting::cboBymaxChanged);
    connect(spMaxAmt, &QLineEdit::textChanged, this, &MinMaxSetting::spMaxAmtChanged);
}

void MinMaxSetting::loadMode(QComboBox* comboBox) {
    // Clearing first lets the list be filled again without doubling its entries.
    comboBox->clear();
    comboBox->addItems({QStringLiteral("USED - Lowest MF"), QStringLiteral("USED - Lowest FBA"),
                        QStringLiteral("USED - Buy Box"), QStringLiteral("NEW - Lowest MF"),
                        QStringLiteral("NEW - Lowest FBA"), QStringLiteral("NEW - Buy Box"),
                        QStringLiteral("Buy Cost + FBA Fees"), QString::fromLatin1(kMfShippingMode),
                        QStringLiteral("Your Price")});
    // Shows all the entries at once, so the popup needs no scrolling.
    comboBox->setMaxVisibleItems(comboBox->count());
}

QString MinMaxSetting::normalizeMode_mode_value_key(Settings& defaults, const QString& mode, float value,
                                                    const QString& key) {
    // Zero counts as upwards, so an amount of 0 gives a "plus" form.
    const bool up = value >= 0;
    // Only a missing form is written back to the settings, under the caller's key; the short forms
    // below are translated for display alone.
    if (mode.isEmpty()) {
        const QString form = up ? QStringLiteral("plus $") : QStringLiteral("minus $");
        defaults.setValue(key, form);
        return form;
    }
    if (mode == QLatin1StringView("$") || mode == QLatin1StringView("0")) {
        return up ? QStringLiteral("plus $") : QStringLiteral("minus $");
    }
    // Short forms carry no direction, so it comes from the sign of the value: "1" with -5 gives
    // "minus %", and "1" with 5 gives "plus %".
    if (mode == QLatin1StringView("%") || mode == QLatin1StringView("1")) {
        return up ? QStringLiteral("plus %") : QStringLiteral("minus %");
    }
    // Full forms such as "minus $" and unknown texts pass unchanged; their direction is not
    // checked against the value.
    return mode;
}

void MinMaxSetting::loadSetting(Settings& d) {
    CatalogSettings settings(d);
    // Only the text "0" selects the simple page; any other mode opens the advanced one.
    const bool simple = settings.minMaxMode() == QLatin1StringView("0");
    // The two buttons share a parent and exclude each other. Qt ignores unchecking the one that is
    // checked, so when going to advanced it is the next line that clears this button.
    optSimple->setChecked(simple);
    optAdvanced->setChecked(!simple);
    tbMode->setCurrentWidget(simple ? tbSimple : tbAdvanced);

    // Kept as stored, because the fallbacks below need the original text and not the "0" that
    // priceOrZero() may show.
    const QString minPrice = settings.minPrice();
    const QString maxPrice = settings.maxPrice();
    spMinPrice->setText(priceOrZero(minPrice));
    spMaxPrice->setText(priceOrZero(maxPrice));
    const QString listPrice = priceOrZero(settings.listPrice());
    spListPrice_Simple->setText(listPrice);
    spListPrice_Advanced->setText(listPrice);

    QString fallMin = settings.fallMinPrice();
    // Only an empty fallback borrows the fixed price: with "7.50" as minimum, an empty fallback
    // shows "7.50" but a stored "0" stays "0".
    if (fallMin.isEmpty()) fallMin = minPrice;
    spFallBackMin->setText(priceOrZero(fallMin));
    QString fallMax = settings.fallMaxPrice();
    if (fallMax.isEmpty()) fallMax = maxPrice;
    spFallBackMax->setText(priceOrZero(fallMax));

    // One advanced rule: its mode (an empty one shown and stored as the
    // default), its normalised form and its absolute amount.
    auto loadRule = [&d](QComboBox* modeBox, QComboBox* formBox, QLineEdit* amountField, const QString& storedMode,
                         const QString& seededMode, const QString& storedBy, const char* byKey,
                         const QString& storedValue) {
        // The seeded mode is already display text, so only a stored one goes through
        // decodePriceMode().
        modeBox->setEditText(storedMode.isEmpty() ? seededMode : ProcessOffers::decodePriceMode(storedMode));
        const float amount = Utilities::currency2Float(storedValue);
        // Takes the signed amount, since the sign may decide the form. The field below then shows
        // the amount without it: stored "0" and "-2.5" appear as "minus $" and "2.500000".
        formBox->setEditText(normalizeMode_mode_value_key(d, storedBy, amount, QString::fromLatin1(byKey)));
        amountField->setText(QString::asprintf("%f", std::fabs(double(amount))));
    };
    // Read before the call that seeds the mode, so that loadRule still sees an unset mode as
    // empty.
    const QString minMode = settings.autoMinMode();
    const QString seededMin = settings.autoMinModeOrSeed();
    loadRule(cboMin, cboByMin, spMinAmt, minMode, seededMin, settings.autoMinBy(), CatalogSettings::kAutoMinBy,
             settings.autoMinValue());
    const QString maxMode = settings.autoMaxMode();
    const QString seededMax = settings.autoMaxModeOrSeed();
    loadRule(cboMax, cboByMax, spMaxAmt, maxMode, seededMax, settings.autoMaxBy(), CatalogSettings::kAutoMaxBy,
             settings.autoMaxValue());

    // Text signals fire only on a change, so reloading equal values would announce nothing; these
    // calls set the labels in either case.
    controlExampleMin();
    controlExampleMax();
}

// Stores the texts as they stand in the fields, without checking them, and returns true every
// time.
bool MinMaxSetting::saveSetting(Settings& d) {
    CatalogSettings settings(d);
    const bool simple = optSimple->isChecked();
    settings.setMinMaxMode(simple);
    // The list price has a field on each page but only one setting, so the page in use supplies
    // it.
    settings.setListPrice(simple ? spListPrice_Simple->text() : spListPrice_Advanced->text());
    settings.setMinPrice(spMinPrice->text());
    settings.setMaxPrice(spMaxPrice->text());
    // Counterpart of decodePriceMode() in loadSetting(); the two must stay inverse for a mode to
    // survive a save and a load. The form is stored in full wording, which
    // normalizeMode_mode_value_key() later returns unchanged.
    settings.setAutoMinMode(ProcessOffers::encodePriceMode(cboMin->currentText()));
    settings.setAutoMinBy(cboByMin->currentText());
    settings.setAutoMinValue(spMinAmt->text());
    settings.setAutoMaxMode(ProcessOffers::encodePriceMode(cboMax->currentText()));
    settings.setAutoMaxBy(cboByMax->currentText());
    settings.setAutoMaxValue(spMaxAmt->text());
    settings.setFallMinPrice(spFallBackMin->text());
    settings.setFallMaxPrice(spFallBackMax->text());
    return true;
}

void MinMaxSetting::optSimpleClicked() {
    if (!optSimple->isChecked()) return;
    optAdvanced->setChecked(false);
    // Carries the list price over from the advanced page, because saveSetting() will read it from
    // this one.
    spListPrice_Simple->setText(spListPrice_Advanced->text());
    tbMode->setCurrentWidget(tbSimple);
}

void MinMaxSetting::optAdvancedClicked() {
    if (!optAdvanced->isChecked()) return;
    optSimple->setChecked(false);
    spListPrice_Advanced->setText(spListPrice_Simple->text());
    tbMode->setCurrentWidget(tbAdvanced);
}

// Composes one label, for instance "Example: Min Price = Your Price + 2.00" for the form "plus $"
// and amount 2. The text only illustrates the rule; no real price is worked out.
QString MinMaxSetting::exampleText(const QString& bound, const QString& mode, const QString& form, float amount) {
    const double a = double(amount);
    const double magnitude = std::fabs(a);
    // Turns a percentage into a multiplier: 15 gives 1.15 and -15 gives 0.85.
    const double factor = a < 0 ? 1.0 - magnitude / 100.0 : 1.0 + magnitude / 100.0;
    const QString prefix = QStringLiteral("Example: ") + bound + QStringLiteral(" Price = ");
    // This mode is itself a sum, so its fees and shipping are put in brackets before the
    // adjustment is added.
    if (mode == QLatin1StringView(kMfShippingMode)) {
        const QString base = QStringLiteral("Buy Cost + (MF Fees + Est. MF Shipping)");
        if (form.contains(QLatin1Char('%'))) return prefix + base + QStringLiteral(" * ") + twoDecimals(factor);
        if (a < 0) return prefix + base + QStringLiteral(" - ") + twoDecimals(magnitude);
        return prefix + base + QStringLiteral(" + ") + twoDecimals(a);
    }
    // Decided by the symbol alone, so typed wording around '$' does not matter; a form without it
    // is shown as a multiplier.
    if (form.contains(QLatin1Char('$'))) {
        return prefix + mode + (a < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ")) + twoDecimals(magnitude);
    }
    return prefix + mode + QStringLiteral(" * ") + twoDecimals(factor);
}

void MinMaxSetting::controlExampleMin() {
    // currentText() of an editable box is whatever stands in its edit line, so typed modes appear
    // in the example as well as listed ones.
    lblExampleMin->setText(exampleText(QStringLiteral("Min"), cboMin->currentText(), cboByMin->currentText(),
                                       Utilities::currency2Float(spMinAmt->text())));
}

void MinMaxSetting::controlExampleMax() {
    lblExampleMax->setText(exampleText(QStringLiteral("Max"), cboMax->currentText(), cboByMax->currentText(),
                                       Utilities::currency2Float(spMaxAmt->text())));
}
