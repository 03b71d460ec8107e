#include "catalog/MinMaxSetting.h"

#include "app/Settings.h"
#include "app/Utilities.h"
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

const char* const kMfShippingMode = "Buy Cost + MF Fees + Est. MF Shipping";

template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QComboBox* formCombo(QWidget* parent, const char* name) {
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("plus $"), QStringLiteral("minus $"), QStringLiteral("plus %"),
                     QStringLiteral("minus %")});
    return combo;
}

QComboBox* modeCombo(QWidget* parent, const char* name) {
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setMinimumContentsLength(28);
    return combo;
}

// A price text as the fields show it: "0" when empty or not above 0.
QString priceOrZero(const QString& text) {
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

    loadMode(cboMin);
    loadMode(cboMax);
    optSimple->setChecked(true);
    optAdvanced->setChecked(false);
    tbMode->setCurrentWidget(tbSimple);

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
    comboBox->clear();
    comboBox->addItems({QStringLiteral("USED - Lowest MF"), QStringLiteral("USED - Lowest FBA"),
                        QStringLiteral("USED - Buy Box"), QStringLiteral("NEW - Lowest MF"),
                        QStringLiteral("NEW - Lowest FBA"), QStringLiteral("NEW - Buy Box"),
                        QStringLiteral("Buy Cost + FBA Fees"), QString::fromLatin1(kMfShippingMode),
                        QStringLiteral("Your Price")});
    comboBox->setMaxVisibleItems(comboBox->count());
}

QString MinMaxSetting::normalizeMode_mode_value_key(Settings& defaults, const QString& mode, float value,
                                                    const QString& key) {
    const bool up = value >= 0;
    if (mode.isEmpty()) {
        const QString form = up ? QStringLiteral("plus $") : QStringLiteral("minus $");
        defaults.setValue(key, form);
        return form;
    }
    if (mode == QLatin1StringView("$") || mode == QLatin1StringView("0")) {
        return up ? QStringLiteral("plus $") : QStringLiteral("minus $");
    }
    if (mode == QLatin1StringView("%") || mode == QLatin1StringView("1")) {
        return up ? QStringLiteral("plus %") : QStringLiteral("minus %");
    }
    return mode;
}

void MinMaxSetting::loadSetting(Settings& d) {
    QString mode = d.stringValue(QStringLiteral("MinMaxMode"));
    if (mode.isEmpty()) mode = QStringLiteral("0");
    const bool simple = mode == QLatin1StringView("0");
    optSimple->setChecked(simple);
    optAdvanced->setChecked(!simple);
    tbMode->setCurrentWidget(simple ? tbSimple : tbAdvanced);

    const QString minPrice = d.stringValue(QStringLiteral("minPrice"));
    const QString maxPrice = d.stringValue(QStringLiteral("maxPrice"));
    spMinPrice->setText(priceOrZero(minPrice));
    spMaxPrice->setText(priceOrZero(maxPrice));
    const QString listPrice = priceOrZero(d.stringValue(QStringLiteral("ListPrice")));
    spListPrice_Simple->setText(listPrice);
    spListPrice_Advanced->setText(listPrice);

    QString fallMin = d.stringValue(QStringLiteral("FallMinPrice"));
    if (fallMin.isEmpty()) fallMin = minPrice;
    spFallBackMin->setText(priceOrZero(fallMin));
    QString fallMax = d.stringValue(QStringLiteral("FallMaxPrice"));
    if (fallMax.isEmpty()) fallMax = maxPrice;
    spFallBackMax->setText(priceOrZero(fallMax));

    auto loadRule = [&d](QComboBox* modeBox, QComboBox* formBox, QLineEdit* amountField, const char* modeKey,
                         const char* byKey, const char* valueKey) {
        const QString storedMode = d.stringValue(QString::fromLatin1(modeKey));
        if (storedMode.isEmpty()) {
            modeBox->setEditText(QStringLiteral("Your Price"));
            d.setValue(QString::fromLatin1(modeKey), QStringLiteral("Your Price"));
        } else {
            modeBox->setEditText(ProcessOffers::decodePriceMode(storedMode));
        }
        const float amount = Utilities::currency2Float(d.stringValue(QString::fromLatin1(valueKey)));
        formBox->setEditText(normalizeMode_mode_value_key(d, d.stringValue(QString::fromLatin1(byKey)), amount,
                                                          QString::fromLatin1(byKey)));
        amountField->setText(QString::asprintf("%f", std::fabs(double(amount))));
    };
    loadRule(cboMin, cboByMin, spMinAmt, "AutoMinMode", "AutoMinBy", "AutoMinValue");
    loadRule(cboMax, cboByMax, spMaxAmt, "AutoMaxMode", "AutoMaxBy", "AutoMaxValue");

    controlExampleMin();
    controlExampleMax();
}

bool MinMaxSetting::saveSetting(Settings& d) {
    const bool simple = optSimple->isChecked();
    d.setValue(QStringLiteral("MinMaxMode"), simple ? QStringLiteral("0") : QStringLiteral("1"));
    d.setValue(QStringLiteral("ListPrice"), simple ? spListPrice_Simple->text() : spListPrice_Advanced->text());
    d.setValue(QStringLiteral("minPrice"), spMinPrice->text());
    d.setValue(QStringLiteral("maxPrice"), spMaxPrice->text());
    d.setValue(QStringLiteral("AutoMinMode"), ProcessOffers::encodePriceMode(cboMin->currentText()));
    d.setValue(QStringLiteral("AutoMinBy"), cboByMin->currentText());
    d.setValue(QStringLiteral("AutoMinValue"), spMinAmt->text());
    d.setValue(QStringLiteral("AutoMaxMode"), ProcessOffers::encodePriceMode(cboMax->currentText()));
    d.setValue(QStringLiteral("AutoMaxBy"), cboByMax->currentText());
    d.setValue(QStringLiteral("AutoMaxValue"), spMaxAmt->text());
    d.setValue(QStringLiteral("FallMinPrice"), spFallBackMin->text());
    d.setValue(QStringLiteral("FallMaxPrice"), spFallBackMax->text());
    return true;
}

void MinMaxSetting::optSimpleClicked() {
    if (!optSimple->isChecked()) return;
    optAdvanced->setChecked(false);
    spListPrice_Simple->setText(spListPrice_Advanced->text());
    tbMode->setCurrentWidget(tbSimple);
}

void MinMaxSetting::optAdvancedClicked() {
    if (!optAdvanced->isChecked()) return;
    optSimple->setChecked(false);
    spListPrice_Advanced->setText(spListPrice_Simple->text());
    tbMode->setCurrentWidget(tbAdvanced);
}

QString MinMaxSetting::exampleText(const QString& bound, const QString& mode, const QString& form, float amount) {
    const double a = double(amount);
    const double magnitude = std::fabs(a);
    const double factor = a < 0 ? 1.0 - magnitude / 100.0 : 1.0 + magnitude / 100.0;
    const QString prefix = QStringLiteral("Example: ") + bound + QStringLiteral(" Price = ");
    if (mode == QLatin1StringView(kMfShippingMode)) {
        const QString base = QStringLiteral("Buy Cost + (MF Fees + Est. MF Shipping)");
        if (form.contains(QLatin1Char('%'))) return prefix + base + QStringLiteral(" * ") + twoDecimals(factor);
        if (a < 0) return prefix + base + QStringLiteral(" - ") + twoDecimals(magnitude);
        return prefix + base + QStringLiteral(" + ") + twoDecimals(a);
    }
    if (form.contains(QLatin1Char('$'))) {
        return prefix + mode + (a < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ")) + twoDecimals(magnitude);
    }
    return prefix + mode + QStringLiteral(" * ") + twoDecimals(factor);
}

void MinMaxSetting::controlExampleMin() {
    lblExampleMin->setText(exampleText(QStringLiteral("Min"), cboMin->currentText(), cboByMin->currentText(),
                                       Utilities::currency2Float(spMinAmt->text())));
}

void MinMaxSetting::controlExampleMax() {
    lblExampleMax->setText(exampleText(QStringLiteral("Max"), cboMax->currentText(), cboByMax->currentText(),
                                       Utilities::currency2Float(spMaxAmt->text())));
}
