// The price rule controls and the min/max settings control, offscreen.
#include "app/Settings.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "catalog/PricingRules.h"
#include "catalog/ctrPriceItem.h"

#include "support/QtPrinters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Settings& priceSettings() { return Settings::shared(); }

void priceStore(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [key, value] : values) priceSettings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
}

const QStringList kEntries = {"-- DEFAULT --",    "Default Price",   "-- USED --",      "USED - Lowest MF",
                              "USED - Lowest FBA", "USED - Buy Box",  "USED - Lowest All", "-- NEW --",
                              "NEW - Lowest MF",  "NEW - Lowest FBA", "NEW - Buy Box",    "NEW - Lowest All",
                              "-- ALL --",        "ALL - Lowest"};

}  // namespace

// ---------------------------------------------------------------- PriceCombox

TEST(PriceCombox, EntriesAreBuiltOnFirstUseWithHeadersThatCannotBeChosen) {
    PriceCombox combo;
    EXPECT_FALSE(combo.isValidIndex(0));  // no entries before the first use
    EXPECT_EQ(combo.selectedItemValue(), "");
    EXPECT_EQ(combo.numberOfItemsInComboBox(), 14);
    EXPECT_EQ(combo.items(), kEntries);
    EXPECT_EQ(combo.count(), 14);
    EXPECT_EQ(combo.maxVisibleItems(), 14);
    EXPECT_EQ(combo.lastSelectedIndex(), -1);
    EXPECT_EQ(combo.selectedItemValue(), "");
    for (int i = 0; i < 14; ++i) {
        const bool header = kEntries[i].startsWith("--");
        EXPECT_EQ(combo.isGroupItemAtIndex(i), header) << i;
        EXPECT_EQ(combo.comboBox_objectValueForItemAtIndex(i), kEntries[i]);
        const QModelIndex index = combo.model()->index(i, 0);
        EXPECT_EQ(combo.model()->flags(index).testFlag(Qt::ItemIsSelectable), !header) << i;
        EXPECT_EQ(combo.model()->data(index, Qt::FontRole).value<QFont>().bold(), header) << i;
    }
    EXPECT_EQ(combo.comboBox_objectValueForItemAtIndex(14), "");
    EXPECT_EQ(combo.comboBox_objectValueForItemAtIndex(-1), "");
}

TEST(PriceCombox, AHeaderNeverStaysSelected) {
    PriceCombox combo;
    // Right after creation a header leaves the combo empty.
    combo.selectItemWithObjectValue("-- USED --");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");
    combo.selectItemAtIndex(0);
    EXPECT_EQ(combo.currentIndex(), -1);

    combo.selectItemWithObjectValue("NEW - Buy Box");
    EXPECT_EQ(combo.selectedItemValue(), "NEW - Buy Box");
    EXPECT_EQ(combo.lastSelectedIndex(), 10);
    for (const QString& text : {QString("-- USED --"), QString(""), QString("Your Price"), QString("new - buy box")}) {
        combo.selectItemWithObjectValue(text);
        EXPECT_EQ(combo.selectedItemValue(), "NEW - Buy Box") << text.toStdString();
    }
    for (qsizetype index : {qsizetype(14), qsizetype(-1), qsizetype(12), qsizetype(7)}) {
        combo.selectItemAtIndex(index);
        EXPECT_EQ(combo.selectedItemValue(), "NEW - Buy Box") << index;
    }
    combo.selectItemAtIndex(3);
    EXPECT_EQ(combo.selectedItemValue(), "USED - Lowest MF");

    // A header that arrives as the combo's own selection is replaced.
    combo.setCurrentIndex(2);
    EXPECT_EQ(combo.selectedItemValue(), "USED - Lowest MF");
    combo.setCurrentIndex(13);
    EXPECT_EQ(combo.selectedItemValue(), "ALL - Lowest");
    EXPECT_EQ(combo.lastSelectedIndex(), 13);

    // From the keyboard: the combo moves over the header to the next source.
    combo.selectItemAtIndex(6);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.selectedItemValue(), "NEW - Lowest MF");
}

TEST(PriceCombox, AHeaderChosenWithNothingBeforeClearsTheCombo) {
    PriceCombox combo;
    combo.ensureInitialized();
    combo.setCurrentIndex(7);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.lastSelectedIndex(), -1);

    // Highlighting a header in the open list puts the highlight back afterwards.
    combo.selectItemAtIndex(9);
    combo.comboBoxSelectionIsChanging(7);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.view()->currentIndex().row(), 9);
}

// ---------------------------------------------------------------- ctrPriceItem

TEST(PriceItem, ValueAndByFollowTheDynamicFlag) {
    ctrPriceItem item;
    item.resize(300, 24);
    EXPECT_FALSE(item.isDynamic());
    EXPECT_EQ(item.getBy(), "plus $");
    ASSERT_NE(item.findChild<QLineEdit*>("spPrice"), nullptr);
    ASSERT_NE(item.findChild<QComboBox*>("cboBy"), nullptr);

    struct Case {
        bool dynamic;
        const char* by;
        const char* amount;
        float value;
        qint64 encodedBy;
        qint64 adjustMode;
    };
    const Case cases[] = {
        {true, "minus %", "5", -5, 1, 1},   {true, "plus $", "5", 5, 0, 0},   {true, "minus $", "2.50", -2.5f, 0, 0},
        {true, "plus %", "1,234.5", 1234.5f, 1, 1},
        {true, "", "3", -3, 1, 0},  // an empty by: percent for the rule, yet no adjust mode
        {false, "minus %", "5", 5, 0, 0},   {false, "plus $", "4.99", 4.99f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dynamic << " " << c.by << " " << c.amount);
        item.setIsDynamic(c.dynamic);
        item.cboBy()->setEditText(c.by);
        item.spPrice()->setText(c.amount);
        EXPECT_FLOAT_EQ(item.getValue(), c.value);
        EXPECT_EQ(item.getEncodedBy(), c.encodedBy);
        EXPECT_EQ(item.getAdjustMode(), c.adjustMode);
    }
}

TEST(PriceItem, LayoutOfTheTwoForms) {
    ctrPriceItem item;
    item.resize(300, 24);
    item.show();
    EXPECT_TRUE(item.cboBy()->isHidden());
    EXPECT_EQ(item.spPrice()->geometry(), QRect(0, 0, 300, 24));
    item.setIsDynamic(true);
    EXPECT_FALSE(item.cboBy()->isHidden());
    EXPECT_EQ(item.cboBy()->geometry(), QRect(0, 0, 92, 24));
    EXPECT_EQ(item.spPrice()->geometry(), QRect(94, 0, 206, 24));
    item.setIsDynamic(false);
    EXPECT_TRUE(item.cboBy()->isHidden());
    EXPECT_EQ(item.spPrice()->geometry(), QRect(0, 0, 300, 24));
}

TEST(PriceItem, ShowsAStoredRule) {
    ctrPriceItem item;
    struct Case {
        const char* by;
        float value;
        const char* shownBy;
        const char* shownAmount;
    };
    const Case cases[] = {{"", 2.5f, "plus $", "2.5"},         {"%", 10, "plus %", "10"},
                          {"  minus %  ", 0.75f, "minus %", "0.75"}, {"$", 0, "plus $", "0"},
                          {"minus $", 19.99f, "minus $", "19.99"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        item.setValue_v(c.by, c.value);
        EXPECT_EQ(item.getBy(), QString::fromLatin1(c.shownBy));
        EXPECT_EQ(item.spPrice()->text(), QString::fromLatin1(c.shownAmount));
    }
}

TEST(PriceItem, TheControlsGiveTheListPriceRule) {
    PriceCombox combo;
    ctrPriceItem item;
    item.spPrice()->setText("24.99");
    EXPECT_EQ(PricingRules::priceMode_priceItem(combo, item), (PriceMode{"Default Price", 24.99f, 0}));

    struct Case {
        const char* source;
        bool dynamic;
        const char* by;
        PriceMode expected;
    };
    const Case cases[] = {
        {"Default Price", false, "minus %", {"Default Price", 24.99f, 0}},
        {"Default Price", true, "minus %", {"Default Price", -24.99f, 0}},
        {"USED - Lowest MF", true, "minus $", {"USED - Lowest MF", -24.99f, 0}},
        {"NEW - Buy Box", true, "plus %", {"NEW - Buy Box", 24.99f, 1}},
        {"ALL - Lowest", true, "minus %", {"ALL - Lowest", -24.99f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        combo.selectItemWithObjectValue(c.source);
        item.setIsDynamic(c.dynamic);
        item.cboBy()->setEditText(c.by);
        EXPECT_EQ(PricingRules::priceMode_priceItem(combo, item), c.expected);
    }

    // A stored rule (code, by text, absolute amount) shows again unchanged.
    combo.selectItemWithObjectValue("NEW - Lowest FBA");
    item.setIsDynamic(true);
    item.setValue_v("minus %", 7.5f);
    const PriceMode shown = PricingRules::priceMode_priceItem(combo, item);
    PriceCombox again;
    ctrPriceItem againItem;
    againItem.setIsDynamic(true);
    again.selectItemWithObjectValue(shown.pricemode);
    againItem.setValue_v(item.getBy(), std::fabs(item.getValue()));
    EXPECT_EQ(PricingRules::priceMode_priceItem(again, againItem), (PriceMode{"NEW - Lowest FBA", -7.5f, 1}));
}

// ---------------------------------------------------------------- MinMaxSetting

TEST(MinMaxSettingView, OutletsByName) {
    MinMaxSetting view;
    for (const char* name : {"customView", "tbSimple", "tbAdvanced", "spMinPrice", "spMaxPrice", "spListPrice_Simple",
                             "spListPrice_Advanced", "spMinAmt", "spMaxAmt", "cboMinAmt", "cboMaxAmt", "spFallBackMin",
                             "spFallBackMax", "lblExampleMin", "lblExampleMax", "optSimple", "optAdvanced", "tbMode",
                             "cboMin", "cboMax", "cboByMin", "cboByMax"}) {
        EXPECT_NE(view.findChild<QObject*>(name), nullptr) << name;
    }
    EXPECT_EQ(view.cboMin->count(), 9);
    EXPECT_EQ(view.cboMin->maxVisibleItems(), 9);
    EXPECT_EQ(view.cboMax->itemText(7), "Buy Cost + MF Fees + Est. MF Shipping");
    EXPECT_TRUE(view.optSimple->isChecked());
    EXPECT_FALSE(view.optAdvanced->isChecked());
    EXPECT_TRUE(view.isValid());
}

TEST(MinMaxSettingView, OpensWithNoSettingsInSimpleModeAndStoresTheDefaults) {
    MinMaxSetting view;
    view.loadSetting(priceSettings());
    EXPECT_TRUE(view.optSimple->isChecked());
    EXPECT_EQ(view.tbMode->currentWidget(), view.tbSimple);
    for (QLineEdit* field : {view.spMinPrice, view.spMaxPrice, view.spListPrice_Simple, view.spListPrice_Advanced,
                             view.spFallBackMin, view.spFallBackMax}) {
        EXPECT_EQ(field->text(), "0") << field->objectName().toStdString();
    }
    EXPECT_EQ(view.cboMin->currentText(), "Your Price");
    EXPECT_EQ(view.cboMax->currentText(), "Your Price");
    EXPECT_EQ(view.cboByMin->currentText(), "plus $");
    EXPECT_EQ(view.cboByMax->currentText(), "plus $");
    EXPECT_EQ(view.spMinAmt->text(), "0.000000");
    EXPECT_EQ(view.spMaxAmt->text(), "0.000000");
    EXPECT_EQ(priceSettings().stringValue("AutoMinMode"), "Your Price");
    EXPECT_EQ(priceSettings().stringValue("AutoMaxMode"), "Your Price");
    EXPECT_EQ(priceSettings().stringValue("AutoMinBy"), "plus $");
    EXPECT_EQ(priceSettings().stringValue("AutoMaxBy"), "plus $");
}

TEST(MinMaxSettingView, ReadsOlderFormsAndCodes) {
    priceStore({{"MinMaxMode", "1"},
           {"AutoMinMode", "MATCH_PRICE_LOW_NEW_FBA"},
           {"AutoMinBy", "%"},
           {"AutoMinValue", "-10"},
           {"minPrice", "4.50"},
           {"maxPrice", "-3"},
           {"FallMaxPrice", "12"},
           {"ListPrice", "abc"}});
    MinMaxSetting view;
    view.loadSetting(priceSettings());
    EXPECT_TRUE(view.optAdvanced->isChecked());
    EXPECT_FALSE(view.optSimple->isChecked());
    EXPECT_EQ(view.tbMode->currentWidget(), view.tbAdvanced);
    EXPECT_EQ(view.cboMin->currentText(), "NEW - Lowest FBA");
    EXPECT_EQ(view.cboByMin->currentText(), "minus %");
    EXPECT_EQ(view.spMinAmt->text(), "10.000000");
    EXPECT_EQ(priceSettings().stringValue("AutoMinBy"), "%");  // nothing new stored
    EXPECT_EQ(view.spFallBackMin->text(), "4.50");          // the minimum price stands in
    EXPECT_EQ(view.spFallBackMax->text(), "12");
    EXPECT_EQ(view.spMaxPrice->text(), "0");
    EXPECT_EQ(view.spListPrice_Simple->text(), "0");

    // Saving stores the display name as it is.
    view.saveSetting(priceSettings());
    EXPECT_EQ(priceSettings().stringValue("AutoMinMode"), "NEW - Lowest FBA");
    EXPECT_EQ(priceSettings().stringValue("MinMaxMode"), "1");
}

TEST(MinMaxSettingView, AStoredSettingRoundTripsUnchanged) {
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"MinMaxMode", "1"},          {"ListPrice", "19.99"},     {"minPrice", "4.99"},        {"maxPrice", "80"},
        {"AutoMinMode", "NEW - Buy Box"}, {"AutoMinBy", "minus %"}, {"AutoMinValue", "15.000000"},
        {"AutoMaxMode", "Buy Cost + MF Fees + Est. MF Shipping"}, {"AutoMaxBy", "plus $"},
        {"AutoMaxValue", "2.500000"}, {"FallMinPrice", "6.25"},    {"FallMaxPrice", "99"}};
    for (const auto& [key, value] : stored) priceStore({{key, value}});
    MinMaxConfig minBefore, maxBefore;
    PricingRules::loadSetting_MinMax(priceSettings(), minBefore, maxBefore);

    MinMaxSetting view;
    view.loadSetting(priceSettings());
    EXPECT_TRUE(view.saveSetting(priceSettings()));
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(priceSettings().stringValue(key), QString::fromUtf8(value)) << key;
    }
    MinMaxConfig minAfter, maxAfter;
    PricingRules::loadSetting_MinMax(priceSettings(), minAfter, maxAfter);
    EXPECT_EQ(minAfter, minBefore);
    EXPECT_EQ(maxAfter, maxBefore);
    EXPECT_EQ(minAfter, (MinMaxConfig{"NEW - Buy Box", 1, -15, 6.25f}));
    EXPECT_EQ(maxAfter, (MinMaxConfig{"Buy Cost + MF Fees + Est. MF Shipping", 0, 2.5f, 99}));
}

TEST(MinMaxSettingView, EachModeGivesItsRules) {
    MinMaxSetting view;
    view.loadSetting(priceSettings());

    // Simple: fixed bounds of the typed prices.
    view.spMinPrice->setText("$4.99");
    view.spMaxPrice->setText("30");
    view.spListPrice_Simple->setText("12");
    view.saveSetting(priceSettings());
    EXPECT_EQ(priceSettings().stringValue("MinMaxMode"), "0");
    EXPECT_EQ(priceSettings().stringValue("ListPrice"), "12");
    MinMaxConfig minRule, maxRule;
    PricingRules::loadSetting_MinMax(priceSettings(), minRule, maxRule);
    EXPECT_EQ(minRule, (MinMaxConfig{"FixedPrice", 0, 4.99f, 4.99f}));
    EXPECT_EQ(maxRule, (MinMaxConfig{"FixedPrice", 0, 30, 30}));

    // Advanced: switching carries the list price over to the other page.
    view.optAdvanced->click();
    EXPECT_TRUE(view.optAdvanced->isChecked());
    EXPECT_FALSE(view.optSimple->isChecked());
    EXPECT_EQ(view.tbMode->currentWidget(), view.tbAdvanced);
    EXPECT_EQ(view.spListPrice_Advanced->text(), "12");
    view.cboMin->setEditText("USED - Lowest FBA");
    view.cboByMin->setEditText("minus %");
    view.spMinAmt->setText("10");
    view.spFallBackMin->setText("5");
    view.cboMax->setEditText("Your Price");
    view.cboByMax->setEditText("minus $");
    view.spMaxAmt->setText("2.50");
    view.spFallBackMax->setText("50");
    view.spListPrice_Advanced->setText("14");
    view.saveSetting(priceSettings());
    EXPECT_EQ(priceSettings().stringValue("MinMaxMode"), "1");
    EXPECT_EQ(priceSettings().stringValue("ListPrice"), "14");
    PricingRules::loadSetting_MinMax(priceSettings(), minRule, maxRule);
    EXPECT_EQ(minRule, (MinMaxConfig{"USED - Lowest FBA", 1, -10, 5}));
    EXPECT_EQ(maxRule, (MinMaxConfig{"Your Price", 0, -2.5f, 50}));

    view.optSimple->click();
    EXPECT_EQ(view.tbMode->currentWidget(), view.tbSimple);
    EXPECT_EQ(view.spListPrice_Simple->text(), "14");
}

TEST(MinMaxSettingView, ExampleFormulas) {
    MinMaxSetting view;
    struct Case {
        const char* mode;
        const char* form;
        const char* amount;
        const char* example;
    };
    const Case cases[] = {
        {"NEW - Buy Box", "minus %", "-15", "Example: Min Price = NEW - Buy Box * 0.85"},
        {"NEW - Buy Box", "minus %", "15", "Example: Min Price = NEW - Buy Box * 1.15"},
        {"USED - Lowest MF", "minus $", "-2.5", "Example: Min Price = USED - Lowest MF - 2.50"},
        {"USED - Lowest MF", "minus $", "2.5", "Example: Min Price = USED - Lowest MF + 2.50"},
        {"Buy Cost + MF Fees + Est. MF Shipping", "plus $", "-2",
         "Example: Min Price = Buy Cost + (MF Fees + Est. MF Shipping) - 2.00"},
        {"Buy Cost + MF Fees + Est. MF Shipping", "plus $", "2",
         "Example: Min Price = Buy Cost + (MF Fees + Est. MF Shipping) + 2.00"},
        {"Buy Cost + MF Fees + Est. MF Shipping", "minus %", "10",
         "Example: Min Price = Buy Cost + (MF Fees + Est. MF Shipping) * 1.10"},
        {"Buy Cost + MF Fees + Est. MF Shipping", "odd", "3",
         "Example: Min Price = Buy Cost + (MF Fees + Est. MF Shipping) + 3.00"},
        {"Your Price", "odd", "3", "Example: Min Price = Your Price * 1.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example);
        view.cboMin->setEditText(c.mode);
        view.cboByMin->setEditText(c.form);
        view.spMinAmt->setText(c.amount);
        EXPECT_EQ(view.lblExampleMin->text(), QString::fromLatin1(c.example));
        view.cboMax->setEditText(c.mode);
        view.cboByMax->setEditText(c.form);
        view.spMaxAmt->setText(c.amount);
        EXPECT_EQ(view.lblExampleMax->text(), QString::fromLatin1(c.example).replace("Min Price", "Max Price"));
    }
}
