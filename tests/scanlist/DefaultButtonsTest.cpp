// Every dialog a scan can open answers Return with its default button,
// whichever of its buttons has the focus: a wedge scanner's Return never
// opens the approval page or takes another choice.
#include "app/OVMessage.h"
#include "catalog/InlineChangePrice.h"
#include "catalog/ShowListingRestriction.h"
#include "catalog/WarningNumericNumberEU.h"
#include "feeds/ReplishmentSKU.h"
#include "scanlist/OVMissingDimension.h"
#include "scanlist/OVMultiChoice.h"
#include "support/ScriptedAlerts.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* defaultButton;  // object name
};

}  // namespace

TEST(DefaultButtons, ReturnPressesTheDefaultButtonWhicheverButtonHasTheFocus) {
    ScriptedAlerts alerts;
    const DialogCase cases[] = {
        {"restriction", [] { return std::make_unique<ShowListingRestriction>(); }, "cmdStop"},
        {"price correction", [] { return std::make_unique<InlineChangePrice>(); }, "cmdOK"},
        {"European numbers", [] { return std::make_unique<WarningNumericNumberEU>(); }, "cmdOK"},
        {"catalog match", [] { return std::make_unique<OVMultiChoice>(); }, "cmdOK"},
        {"missing dimensions", [] { return std::make_unique<OVMissingDimension>(); }, "cmdOK"},
        {"replenishment", [] { return std::make_unique<ReplishmentSKU>(); }, "cmdRelistExistingSKU"},
        {"message", [] { return std::make_unique<OVMessage>(); }, "cmdOK"},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        QPushButton* expected = dialog->findChild<QPushButton*>(QString::fromLatin1(c.defaultButton));
        ASSERT_TRUE(expected);
        EXPECT_TRUE(expected->isDefault());
        // Only which button Return presses is looked at: the buttons' own
        // actions are taken off.
        for (QPushButton* b : buttons) QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        dialog->show();
        for (QPushButton* b : buttons) b->show();  // buttons a dialog shows only for some records too
        for (QPushButton* focused : buttons) {
            if (!focused->isEnabled()) continue;
            SCOPED_TRACE(focused->objectName().toStdString());
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (QPushButton* b : buttons) spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
            focused->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focused, Qt::Key_Return);
            for (int i = 0; i < buttons.size(); ++i) {
                EXPECT_EQ(spies[size_t(i)]->count(), buttons[i] == expected ? 1 : 0) << buttons[i]->objectName().toStdString();
            }
        }
    }
}
