// The relist window, driven by a script through the modal seam.
#include "feeds/ReplishmentSKU.h"

#include "app/Settings.h"
#include "platform/Modal.h"
#include "support/NoCountTexts.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ReplishmentProduct relistListing(const char* sku, bool fba, qint64 qty, const char* condition = "UsedGood") {
    ReplishmentProduct p;
    p.sku = QString::fromLatin1(sku);
    p.asin = QStringLiteral("0306406152");
    p.title = QStringLiteral("Warehouse Birds: A Field Guide");
    p.condition = QString::fromLatin1(condition);
    p.isfba = fba;
    p.fulfillmentby = fba ? QStringLiteral("Amazon") : QStringLiteral("Merchant");
    p.fnsku = fba ? QStringLiteral("X00SBXB002") : QString();
    p.qty = qty;
    p.note = QStringLiteral("Name inside the cover.");
    return p;
}

class RelistWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ReplishmentSKU::setRelistPauseMs(0);
        Settings::shared().setValue(QStringLiteral("quantity"), 5);
        window.theProduct.ASIN = QStringLiteral("0306406152");
        window.theProduct.title = QStringLiteral("Warehouse Birds: A Field Guide");
        window.products = {relistListing("SBX-BIRDS-UG", false, 3), relistListing("SBX-BIRDS-UVG", true, 4, "UsedVeryGood")};
    }

    void TearDown() override { ReplishmentSKU::setRelistPauseMs(ReplishmentSKU::kRelistPauseMs); }

    QTableWidget* table(QDialog& d) { return d.findChild<QTableWidget*>(QStringLiteral("tbProducts")); }
    QString cell(QDialog& d, int row, const char* identifier) {
        QTableWidgetItem* item = table(d)->item(row, ReplishmentSKU::columnOf(QString::fromLatin1(identifier)));
        return item ? item->text() : QStringLiteral("<no cell>");
    }
    QCheckBox* tick(QDialog& d, int row) {
        return qobject_cast<QCheckBox*>(table(d)->cellWidget(row, ReplishmentSKU::columnOf(QStringLiteral("isreplish"))));
    }
    void press(QDialog& d, const char* button) {
        QPushButton* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // Ends the editing of a relist-quantity cell with `text`, as the table's editor does.
    void editRelistQty(QDialog& d, int row, const QString& text) {
        table(d)->item(row, ReplishmentSKU::columnOf(QStringLiteral("replishqty")))->setText(text);
    }

    ScriptedModal modal;
    ScriptedAlerts alerts;
    ReplishmentSKU window;
};

}  // namespace

TEST_F(RelistWindow, ShowsTheProductAndItsListings) {
    window.products[0].condition = QString();  // no condition: no condition note shown
    modal.then([&](QDialog& d) {
        EXPECT_EQ(window.selectedAction, 100);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblASIN"))->text(), "0306406152");
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), "Warehouse Birds: A Field Guide");
        ASSERT_EQ(table(d)->rowCount(), 2);
        EXPECT_EQ(table(d)->verticalHeader()->sectionSize(0), 23);
        for (const char* name : {"cmdRelistUsingNewSKU", "cmdRelistExistingSKU", "cmdReject", "cmdTurnOff"}) {
            EXPECT_NE(d.findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
        }
        EXPECT_EQ(cell(d, 1, "asin"), "0306406152");
        EXPECT_EQ(cell(d, 1, "sku"), "SBX-BIRDS-UVG");
        EXPECT_EQ(cell(d, 1, "title"), "Warehouse Birds: A Field Guide");
        EXPECT_EQ(cell(d, 1, "condition"), "UsedVeryGood");
        EXPECT_EQ(cell(d, 1, "qty"), "4");
        EXPECT_EQ(cell(d, 1, "replishqty"), "0");
        EXPECT_EQ(cell(d, 1, "channel"), "Amazon");
        EXPECT_EQ(cell(d, 1, "fnsku"), "X00SBXB002");
        EXPECT_EQ(cell(d, 1, "conditionnote"), "Name inside the cover.");
        EXPECT_EQ(cell(d, 0, "channel"), "Merchant");
        EXPECT_EQ(cell(d, 0, "conditionnote"), "");
        ASSERT_TRUE(tick(d, 0));
        EXPECT_FALSE(tick(d, 0)->isChecked());
        EXPECT_TRUE(tick(d, 0)->text().isEmpty());
        // Only the relist quantity can be edited.
        EXPECT_TRUE(table(d)->item(0, ReplishmentSKU::columnOf("replishqty"))->flags().testFlag(Qt::ItemIsEditable));
        EXPECT_FALSE(table(d)->item(0, ReplishmentSKU::columnOf("qty"))->flags().testFlag(Qt::ItemIsEditable));
        press(d, "cmdReject");
    });
    Modal::run(window);
    EXPECT_EQ(modal.opened(), std::vector<QString>{"ReplishmentSKU"});
    EXPECT_EQ(window.selectedAction, 100);
}

TEST_F(RelistWindow, TickingSetsTheDefaultQuantityAndUntickingClearsIt) {
    modal.then([&](QDialog& d) {
        tick(d, 1)->click();
        EXPECT_TRUE(window.products[1].isreplish);
        EXPECT_EQ(window.products[1].replishQty, 5);
        EXPECT_EQ(cell(d, 1, "replishqty"), "5");
        EXPECT_FALSE(window.products[0].isreplish);
        tick(d, 1)->click();
        EXPECT_FALSE(window.products[1].isreplish);
        EXPECT_EQ(window.products[1].replishQty, 0);
        EXPECT_EQ(cell(d, 1, "replishqty"), "0");
        EXPECT_FALSE(tick(d, 1)->isChecked());
        press(d, "cmdReject");
    });
    Modal::run(window);
    EXPECT_EQ(window.selectedAction, 100);
}

// Ticking reads the stored quantity as a count: a text that is no count is
// refused with the reason the quantity cell gives, and the listing stays
// unticked; never its leading digits, a wrapped or a held count.
TEST_F(RelistWindow, TickingRefusesAStoredQuantityThatIsNoCount) {
    // The quantity stored, and the quantity it is ticked with when it is a
    // count.
    const auto cases = nocount::cases(CountText::kLargestCount, qint64(0), {{" 7 ", "", 7}});
    modal.then([&](QDialog& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            Settings::shared().setValue(QStringLiteral("quantity"), c.text);
            const size_t before = alerts.count();
            tick(d, 1)->click();
            if (!c.refusal.isEmpty()) {
                ASSERT_EQ(alerts.count(), before + 1);
                EXPECT_EQ(alerts.last().message, c.refusal);
                EXPECT_EQ(alerts.last().windowTitle, "Invalid");
                EXPECT_FALSE(tick(d, 1)->isChecked());
                EXPECT_FALSE(window.products[1].isreplish);
            } else {
                EXPECT_EQ(alerts.count(), before);
                EXPECT_TRUE(window.products[1].isreplish);
                tick(d, 1)->click();  // unticked for the next case
            }
            EXPECT_EQ(window.products[1].replishQty, 0);
            EXPECT_EQ(cell(d, 1, "replishqty"), "0");
        }
        Settings::shared().setValue(QStringLiteral("quantity"), QStringLiteral(" 7 "));
        tick(d, 1)->click();
        EXPECT_EQ(window.products[1].replishQty, 7);
        EXPECT_EQ(cell(d, 1, "replishqty"), "7");
        press(d, "cmdRelistExistingSKU");
    });
    Modal::run(window);
    EXPECT_EQ(window.selectedAction, 2);
    EXPECT_EQ(window.products[1].replishQty, 7);  // fulfilled by Amazon: no stock added
}

TEST_F(RelistWindow, RelistExistingAddsTheStockOfMerchantListingsOnly) {
    // A ticked listing with stock 3 whose relist quantity is edited to 2.
    for (const bool fba : {false, true}) {
        SCOPED_TRACE(fba ? "fulfilled by Amazon" : "merchant-fulfilled");
        ReplishmentSKU w;
        w.products = {relistListing("SBX-A", fba, 3), relistListing("SBX-B", false, 8)};
        modal.then([&](QDialog& d) {
            tick(d, 0)->click();
            editRelistQty(d, 0, QStringLiteral("2"));
            EXPECT_EQ(w.products[0].replishQty, 2);
            press(d, "cmdRelistExistingSKU");
        });
        Modal::run(w);
        EXPECT_EQ(w.selectedAction, 2);
        EXPECT_TRUE(w.products[0].isreplish);
        EXPECT_EQ(w.products[0].replishQty, fba ? 2 : 5);
        EXPECT_FALSE(w.products[1].isreplish);  // unticked: untouched
        EXPECT_EQ(w.products[1].replishQty, 0);
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(RelistWindow, EditingEndsInTheTablesOwnEditor) {
    modal.then([&](QDialog& d) {
        tick(d, 0)->click();
        QTableWidgetItem* item = table(d)->item(0, ReplishmentSKU::columnOf("replishqty"));
        // The typed count is a whole number within what a listing takes;
        // anything else is refused with a message and the quantity stays.
        struct Typed {
            const char* text;
            const char* message;  // "" when taken
            qint64 quantity;
        };
        for (const Typed& t : {Typed{"12 units", "The quantity must be a whole number", 5},
                               Typed{"12345678901234567890", "The quantity cannot be more than 2147483647", 5},
                               Typed{"-2", "The quantity cannot be below 0", 5}, Typed{"12", "", 12}}) {
            SCOPED_TRACE(t.text);
            const size_t before = alerts.count();
            if (*t.message) {
                editRelistQty(d, 0, QString::fromLatin1(t.text));
            } else {
                table(d)->setCurrentItem(item);
                table(d)->editItem(item);
                auto* editor = table(d)->viewport()->findChild<QLineEdit*>();
                ASSERT_NE(editor, nullptr);
                editor->selectAll();
                QTest::keyClicks(editor, t.text);
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();  // the view commits the editor's data on its next turn
            }
            if (*t.message) {
                ASSERT_EQ(alerts.count(), before + 1);
                EXPECT_EQ(alerts.last().message, QLatin1String(t.message));
            } else {
                EXPECT_EQ(alerts.count(), before);
            }
            EXPECT_EQ(window.products[0].replishQty, t.quantity);
            EXPECT_EQ(cell(d, 0, "replishqty"), QString::number(t.quantity));
        }
        // Editing another column's item (the window's own drawing aside) changes nothing.
        table(d)->item(0, ReplishmentSKU::columnOf("qty"))->setText("99");
        EXPECT_EQ(window.products[0].qty, 3);
        press(d, "cmdRelistExistingSKU");
    });
    Modal::run(window);
    EXPECT_EQ(window.selectedAction, 2);
    EXPECT_EQ(window.products[0].replishQty, 15);
}

TEST_F(RelistWindow, RelistExistingWithNothingTickedIsRefused) {
    modal.then([&](QDialog& d) {
        press(d, "cmdRelistExistingSKU");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(window.selectedAction, 100);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, "Please select SKU(s) you want to relist.");
        EXPECT_EQ(alerts.last().windowTitle, "Relist");
        EXPECT_TRUE(alerts.last().warning);
        // Nothing was added to any listing.
        EXPECT_EQ(window.products[0].replishQty, 0);
        press(d, "cmdRelistUsingNewSKU");
    });
    Modal::run(window);
    EXPECT_EQ(window.selectedAction, 1);
}

TEST_F(RelistWindow, TurnOffOnlyPointsToThePreferences) {
    Settings::shared().setValue(QStringLiteral("Replenishment"), true);
    modal.then([&](QDialog& d) {
        press(d, "cmdTurnOff");
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, "Go to Settings - General and uncheck Replenishment");
        EXPECT_EQ(alerts.last().windowTitle, "Replenishment");
        EXPECT_FALSE(alerts.last().warning);
        press(d, "cmdReject");
    });
    Modal::run(window);
    EXPECT_EQ(window.selectedAction, 100);
    EXPECT_TRUE(Settings::shared().boolValue(QStringLiteral("Replenishment")));
}

TEST_F(RelistWindow, EveryOtherWayOutLeavesTheResultAtRejected) {
    // Closed from the title bar, by Escape, or by a script with no step left.
    modal.then([&](QDialog& d) { d.close(); });
    modal.then([&](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    for (int run = 0; run < 3; ++run) {
        ReplishmentSKU w;
        w.products = {relistListing("SBX-A", false, 1)};
        EXPECT_EQ(Modal::run(w), QDialog::Rejected) << run;
        EXPECT_EQ(w.selectedAction, 100) << run;
    }
    // A missing or unreadable setting gives a default quantity of 0.
    Settings::shared().remove(QStringLiteral("quantity"));
    modal.then([&](QDialog& d) {
        tick(d, 0)->click();
        EXPECT_EQ(window.products[0].replishQty, 0);
        press(d, "cmdReject");
    });
    Modal::run(window);
}
