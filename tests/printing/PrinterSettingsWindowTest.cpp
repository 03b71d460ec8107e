// The printer settings window: its eight settings loaded and saved in their
// order, Close storing nothing, and its test prints.
#include "PrintTestSupport.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Commands.h"
#include "printing/BoxIDHint.h"
#include "printing/OVPrinterSettings.h"
#include "printing/PrintingCommands.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace printtest;

namespace {

const char* const kWindowKeys[] = {"LablePrinter", "FNSKULabel", "BoxPrinter", "BoxContentBoxLabel",
                                   "TKPrinter",    "TKLabelSize", "BoxIDPrinter", "BoxIDLabel"};

class PrinterSettingsWindow : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        ORV_REQUIRE_CUPS();
        Commands::clearForTests();
    }
    template <class T>
    static T* control(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void store(const char* key, const QString& value) { Settings::shared().setValue(QLatin1String(key), value); }
    static QString stored(const char* key) { return Settings::shared().stringValue(QLatin1String(key)); }
};

}  // namespace

TEST_F(PrinterSettingsWindow, LoadsTheStoredChoicesAndShowsWhatIsNotInTheLists) {
    store("FNSKULabel", QStringLiteral("2 x 1"));
    store("BoxContentBoxLabel", QStringLiteral("6 x 4 inch"));  // not one of the list's items
    store("LablePrinter", QStringLiteral("orvanta_pdf"));    // another letter case
    store("BoxPrinter", QStringLiteral("Gone"));             // no longer installed
    store("BoxIDLabel", QStringLiteral("1 x 2 \u215B"));
    OVPrinterSettings window;
    EXPECT_EQ(control<QComboBox>(window, "cboFNSKULabel")->currentText(), "2 x 1");
    EXPECT_EQ(control<QComboBox>(window, "cboFNSKULabel")->count(), 6);
    EXPECT_EQ(control<QComboBox>(window, "cbo2DLabel")->currentText(), "6 x 4 inch");
    EXPECT_EQ(control<QComboBox>(window, "cbo2DLabel")->count(), 2);
    EXPECT_EQ(control<QComboBox>(window, "cboTicketLabel")->currentText(),
              SettingsRegistry::defaultValue("TKLabelSize"));
    EXPECT_EQ(control<QComboBox>(window, "cboTicketLabel")->count(), 6);
    EXPECT_EQ(control<QComboBox>(window, "cboBoxIDLabel")->currentText(), "1 x 2 \u215B");
    EXPECT_EQ(control<QComboBox>(window, "cboFNSKUPrinter")->currentText(), "Orvanta_PDF");
    EXPECT_EQ(control<QComboBox>(window, "cbo2DPrinter")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(window, "cbo2DPrinter")->count(), 2);
    // No printer stored: the application's printer (the default).
    EXPECT_EQ(control<QComboBox>(window, "cboTicketPrinter")->currentText(), "Orvanta_PDF");
    EXPECT_EQ(control<QComboBox>(window, "cboBoxIDPrinter")->currentText(), "Orvanta_PDF");
    // Floating above other windows, centred on the whole screen.
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.x(), (screen.width() - window.width()) / 2);
    EXPECT_EQ(window.y(), (screen.height() - window.height()) / 2);
}

TEST_F(PrinterSettingsWindow, SaveStoresTheEightChoicesInTheirOrderAndCloseStoresNothing) {
    for (const char* key : kWindowKeys) store(key, QStringLiteral("old"));
    {
        OVPrinterSettings window;
        control<QComboBox>(window, "cboFNSKULabel")->setEditText(QStringLiteral("2 x 1"));
        control<QComboBox>(window, "cbo2DPrinter")->setCurrentIndex(1);
        control<QComboBox>(window, "cboTicketLabel")->setEditText(QString());
        control<QPushButton>(window, "cmdClose")->click();
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    for (const char* key : kWindowKeys) EXPECT_EQ(stored(key), "old") << key;

    OVPrinterSettings window;
    control<QComboBox>(window, "cboFNSKUPrinter")->setCurrentIndex(0);
    control<QComboBox>(window, "cboFNSKULabel")->setEditText(QStringLiteral("2 \u215D x 1"));
    control<QComboBox>(window, "cbo2DPrinter")->setCurrentIndex(1);
    control<QComboBox>(window, "cbo2DLabel")->setCurrentIndex(1);
    control<QComboBox>(window, "cboTicketLabel")->setEditText(QString());  // stored as shown, empty
    control<QComboBox>(window, "cboBoxIDPrinter")->setCurrentIndex(0);
    control<QComboBox>(window, "cboBoxIDLabel")->setEditText(QStringLiteral("typed by hand"));
    QStringList order;
    QObject::connect(&Settings::shared(), &Settings::changed, &window, [&order](const QString& key) { order << key; });
    control<QPushButton>(window, "cmdSave")->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(order, (QStringList{"BoxPrinter", "BoxContentBoxLabel", "LablePrinter", "FNSKULabel", "TKPrinter",
                                  "TKLabelSize", "BoxIDPrinter", "BoxIDLabel"}));
    EXPECT_EQ(stored("LablePrinter"), "Orvanta_PDF");
    EXPECT_EQ(stored("FNSKULabel"), "2 \u215D x 1");
    EXPECT_EQ(stored("BoxPrinter"), "Orvanta_Refusing");
    EXPECT_EQ(stored("BoxContentBoxLabel"), "4 x 6\"");
    EXPECT_EQ(stored("TKPrinter"), "");  // "old" is not installed: nothing was selected
    EXPECT_TRUE(Settings::shared().contains(QStringLiteral("TKLabelSize")));
    EXPECT_EQ(stored("TKLabelSize"), "");
    EXPECT_EQ(stored("BoxIDLabel"), "typed by hand");
}

TEST_F(PrinterSettingsWindow, TestPrintsCheckTheShownChoicesAndPrintTheSamples) {
    OVPrinterSettings window;
    QComboBox* printer = control<QComboBox>(window, "cboFNSKUPrinter");
    QComboBox* label = control<QComboBox>(window, "cboFNSKULabel");
    printer->setCurrentIndex(-1);
    window.cmdTestFNSKU();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Please select a print to test");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_EQ(window.focusWidget(), printer);
    printer->setCurrentIndex(0);
    label->setEditText(QString());
    window.cmdTestFNSKU();
    EXPECT_EQ(alerts.last().message, "Please select a FNSKU label");
    EXPECT_EQ(window.focusWidget(), label);
    control<QComboBox>(window, "cboBoxIDPrinter")->setCurrentIndex(0);
    control<QComboBox>(window, "cboBoxIDLabel")->setEditText(QString());
    window.cmdTestBoxId();
    EXPECT_EQ(alerts.last().message, "Please select a Box Id label");
    EXPECT_EQ(alerts.count(), 3u);

    // The unsaved choices print the sample labels, without a dialog.
    QList<int> before = CupsSandbox::jobIds();
    label->setEditText(QStringLiteral("2 x 1"));
    control<QPushButton>(window, "cmdTestFNSKU")->click();
    QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X004OUUOSV"}}));
    before = CupsSandbox::jobIds();
    control<QComboBox>(window, "cboBoxIDLabel")->setEditText(QStringLiteral("1 \u215B x 3 \u00BD"));
    control<QPushButton>(window, "cmdTestBoxId")->click();
    jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.80.64x252");
    EXPECT_EQ(alerts.count(), 3u);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(stored("FNSKULabel"), "");
}

TEST_F(PrinterSettingsWindow, TheTicketTestWaitsForTheTicketLabels) {
    OVPrinterSettings window;
    QPushButton* ticket = control<QPushButton>(window, "cmdTestTicket");
    EXPECT_FALSE(ticket->isEnabled());
    Commands::setAvailable(QLatin1String(PrintingCommands::kTicketLabels), true);
    EXPECT_TRUE(ticket->isEnabled());
    Commands::clearForTests();
}

TEST_F(PrinterSettingsWindow, TheHintShowsWhileThePointerIsOverItsPicture) {
    OVPrinterSettings window;
    window.mouseEntered();
    auto* hint = qobject_cast<BoxIDHint*>(window.currentPopover());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_NE(hint->findChild<QLabel*>(QStringLiteral("imgSample")), nullptr);
    window.mouseExited();
    EXPECT_EQ(window.currentPopover(), nullptr);
}
