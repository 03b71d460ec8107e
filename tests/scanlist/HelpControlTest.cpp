// The main screen's Help control: unavailable until the support subsystem
// registers the support-ticket window, then a new window on each press. And
// a quit in restore mode leaves the settings file as the restore wrote it.
#include "MainScreenTestSupport.h"

#include "app/SupportTicketService.h"

#include <QPushButton>

class HelpControl : public MainScreenTest {
protected:
    void TearDown() override {
        SupportTicketService::install({});
        MainScreenTest::TearDown();
    }
};

TEST_F(HelpControl, OpensTheSupportTicketWindowOncePerPressOnceItIsAvailable) {
    OVScanListController& w = open();
    ASSERT_NE(w.findChild<QPushButton*>("cmdHelp"), nullptr);
    EXPECT_EQ(w.findChild<QPushButton*>("cmdHelp")->objectName(), QStringLiteral("cmdHelp"));
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdHelp")->isEnabled());

    std::vector<QWidget*> parents;
    SupportTicketService::install([&](QWidget* parent, const QString& attachment) {
        parents.push_back(parent);
        EXPECT_TRUE(attachment.isEmpty());
    });
    Commands::setAvailable(QStringLiteral("cmdHelp"), true);
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdHelp")->isEnabled());
    w.findChild<QPushButton*>("cmdHelp")->click();
    w.findChild<QPushButton*>("cmdHelp")->click();
    EXPECT_EQ(parents, (std::vector<QWidget*>{&w, &w}));
}

TEST_F(HelpControl, ClosingTheScreenInRestoreModeWritesNoSetting) {
    OVScanListController& w = openShown();
    settings().setValue(QStringLiteral("MatchPriceBulk"), QStringLiteral("restored value"));
    settings().remove(QString());  // the grid's column layout
    AppState::shared().setIsInRestoreMode(true);
    w.close();
    EXPECT_EQ(setting("MatchPriceBulk"), QStringLiteral("restored value"));
    EXPECT_FALSE(settings().contains(QString()));
    AppState::shared().setIsInRestoreMode(false);
}
