// The pricing controls: backup price, extended columns, markup, and the
// min/max rule view writing what the main screen's rules read back.
#include "PreferencesTestSupport.h"

#include "catalog/MinMaxConfig.h"
#include "catalog/MinMaxSetting.h"
#include "catalog/PriceCombox.h"
#include "catalog/PricingRules.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"

#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace preftest;

class PricingPane : public PreferencesTest {
protected:
    void SetUp() override {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        connectAccount(kUS);
    }
};

TEST_F(PricingPane, WithNoStoredBackupPriceTheDefaultPriceIs25AndAnotherModeShowsAnOffset) {
    OVConditionsNotesController& w = window();
    EXPECT_EQ(w.cboBackupPrice->selectedItemValue(), QStringLiteral("Default Price"));
    EXPECT_EQ(w.lblBackupPrice->text(), QStringLiteral("Default Price"));
    EXPECT_FALSE(w.spBackupPrice->isDynamic());
    EXPECT_FALSE(w.spBackupPrice->cboBy()->isVisibleTo(w.spBackupPrice));
    EXPECT_EQ(w.spBackupPrice->spPrice()->text(), QStringLiteral("25"));

    w.cboBackupPrice->selectItemWithObjectValue(QStringLiteral("USED - Buy Box"));
    EXPECT_EQ(w.lblBackupPrice->text(), QStringLiteral("Offset"));
    EXPECT_TRUE(w.spBackupPrice->isDynamic());
    EXPECT_TRUE(w.spBackupPrice->cboBy()->isVisibleTo(w.spBackupPrice));
    EXPECT_EQ(w.spBackupPrice->spPrice()->text(), QStringLiteral("25"));

    ASSERT_TRUE(openAndClose());
    EXPECT_EQ(setting("BACKUP_PRICE_MODE"), ProcessOffers::encodePriceMode(QStringLiteral("USED - Buy Box")));
    EXPECT_EQ(setting("BACKUP_PRICE_BY"), QStringLiteral("plus $"));
    EXPECT_EQ(setting("BACKUP_PRICE_VALUE"), QStringLiteral("25.000000"));
}

TEST_F(PricingPane, AnOffsetDownIsStoredAsItsAmountAndItsChoiceAndReadBackAsANegativeRule) {
    ASSERT_TRUE(openAndClose([&] {
        OVConditionsNotesController& w = window();
        w.cboBackupPrice->selectItemWithObjectValue(QStringLiteral("NEW - Lowest FBA"));
        w.spBackupPrice->cboBy()->setEditText(QStringLiteral("minus $"));
        w.spBackupPrice->spPrice()->setText(QStringLiteral("2"));
    }));
    EXPECT_EQ(setting("BACKUP_PRICE_VALUE"), QStringLiteral("2.000000"));
    EXPECT_EQ(setting("BACKUP_PRICE_BY"), QStringLiteral("minus $"));
    const PriceMode rule = PricingRules::loadSetting_BackupPrice(Settings::shared());
    EXPECT_EQ(rule.pricemode, QStringLiteral("NEW - Lowest FBA"));
    EXPECT_FLOAT_EQ(rule.value, -2.0f);
    EXPECT_EQ(rule.by, 0);
}

TEST_F(PricingPane, AStoredBackupPriceIsShownAtStartUpOnly) {
    store("BACKUP_PRICE_MODE", ProcessOffers::encodePriceMode(QStringLiteral("USED - Lowest MF")));
    store("BACKUP_PRICE_BY", "minus %");
    store("BACKUP_PRICE_VALUE", "5.000000");
    OVConditionsNotesController& w = window();
    EXPECT_EQ(w.cboBackupPrice->selectedItemValue(), QStringLiteral("USED - Lowest MF"));
    EXPECT_EQ(w.spBackupPrice->getBy(), QStringLiteral("minus %"));
    EXPECT_FLOAT_EQ(w.spBackupPrice->getValue(), -5.0f);
    // A later change of the settings does not reach the open window.
    store("BACKUP_PRICE_VALUE", "9.000000");
    open([&](QDialog& dialog) {
        EXPECT_FLOAT_EQ(w.spBackupPrice->getValue(), -5.0f);
        dialog.reject();
    });
}

TEST_F(PricingPane, ExtendedColumnsStoredAsNoneLoadOffAndDisabled) {
    store("ExtendedData1", "None");
    store("ExtendedData2", "None");
    store("ExtendedData3", "None");
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        EXPECT_FALSE(w.chkShowExtended->isChecked());
        for (QComboBox* box : {w.cboExtended1, w.cboExtended2, w.cboExtended3}) {
            EXPECT_FALSE(box->isEnabled());
            EXPECT_EQ(box->currentText(), QStringLiteral("None"));
            EXPECT_EQ(box->count(), 9);
            EXPECT_EQ(box->itemText(8), QStringLiteral("Sales Rank"));
        }
        w.chkShowExtended->click();
        EXPECT_TRUE(w.cboExtended3->isEnabled());
        dialog.reject();
    });

    store("ExtendedData2", "EXTENDED_DATA_FEE");
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        EXPECT_TRUE(w.chkShowExtended->isChecked());
        EXPECT_EQ(w.cboExtended2->currentText(), QStringLiteral("MF Fee Preview"));
        EXPECT_TRUE(w.cboExtended1->isEnabled());
        dialog.reject();
    });
}

TEST_F(PricingPane, TheMarkupFieldFollowsItsCheckBox) {
    store("UseMarkupPercent", "1");
    store("MarkupPercent", "20");
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        EXPECT_TRUE(w.txtMarkupPercentage->isEnabled());
        EXPECT_EQ(w.txtMarkupPercentage->text(), QStringLiteral("20"));
        w.chkUsePercentage->click();
        EXPECT_FALSE(w.txtMarkupPercentage->isEnabled());
        dialog.reject();
    });
}

// One min/max setup typed into the view, and the rules the main screen
// builds from what the window saved.
struct MinMaxCase {
    const char* name;
    std::function<void(MinMaxSetting&)> type;
    MinMaxConfig min;
    MinMaxConfig max;
};

TEST_F(PricingPane, TheMinMaxViewWritesTheKeysTheMainScreenReadsBackToTheSameRules) {
    const std::vector<MinMaxCase> cases{
        {"simple bounds",
         [](MinMaxSetting& v) {
             v.optSimple->click();
             v.spMinPrice->setText(QStringLiteral("4.99"));
             v.spMaxPrice->setText(QStringLiteral("250"));
         },
         {QStringLiteral("FixedPrice"), 0, 4.99f, 4.99f},
         {QStringLiteral("FixedPrice"), 0, 250.0f, 250.0f}},
        {"advanced, percent down and amount up",
         [](MinMaxSetting& v) {
             v.optAdvanced->click();
             v.cboMin->setEditText(QStringLiteral("Your Price"));
             v.cboByMin->setEditText(QStringLiteral("minus %"));
             v.spMinAmt->setText(QStringLiteral("10"));
             v.spFallBackMin->setText(QStringLiteral("3"));
             v.cboMax->setEditText(QStringLiteral("NEW - Buy Box"));
             v.cboByMax->setEditText(QStringLiteral("plus $"));
             v.spMaxAmt->setText(QStringLiteral("5"));
             v.spFallBackMax->setText(QStringLiteral("400"));
         },
         {QStringLiteral("Your Price"), 1, -10.0f, 3.0f},
         {QStringLiteral("NEW - Buy Box"), 0, 5.0f, 400.0f}},
    };
    for (const MinMaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openAndClose([&] {
            ASSERT_NE(window().minMaxSetting, nullptr);
            EXPECT_EQ(window().minMaxSetting->parentWidget(), window().boxMinMax);
            c.type(*window().minMaxSetting);
        }));
        MinMaxConfig min, max;
        PricingRules::loadSetting_MinMax(Settings::shared(), min, max);
        EXPECT_EQ(min.mode, c.min.mode);
        EXPECT_EQ(min.by, c.min.by);
        EXPECT_FLOAT_EQ(min.AdjustmentValue, c.min.AdjustmentValue);
        EXPECT_FLOAT_EQ(min.FallBackValue, c.min.FallBackValue);
        EXPECT_EQ(max.mode, c.max.mode);
        EXPECT_EQ(max.by, c.max.by);
        EXPECT_FLOAT_EQ(max.AdjustmentValue, c.max.AdjustmentValue);
        EXPECT_FLOAT_EQ(max.FallBackValue, c.max.FallBackValue);

        // Opened again, the view shows what was saved.
        open([&](QDialog& dialog) {
            MinMaxConfig shownMin, shownMax;
            Settings& s = Settings::shared();
            window().saveMinMaxSetting(s);
            PricingRules::loadSetting_MinMax(s, shownMin, shownMax);
            EXPECT_EQ(shownMin, min);
            EXPECT_EQ(shownMax, max);
            dialog.reject();
        });
    }
}

TEST_F(PricingPane, TheCalculatorChoicesActAsOneGroup) {
    store("CalculatorType", "fba");
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        EXPECT_TRUE(w.optFBACalculator->isChecked());
        w.optMerchantCalculator->click();
        EXPECT_FALSE(w.optFBACalculator->isChecked());
        EXPECT_TRUE(w.optMerchantCalculator->isChecked());
        w.optFBACalculator->click();
        EXPECT_TRUE(w.optFBACalculator->isChecked());
        EXPECT_FALSE(w.optMerchantCalculator->isChecked());
        dialog.reject();
    });
}
