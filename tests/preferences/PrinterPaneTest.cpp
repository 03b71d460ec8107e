// The printer pane: the ten printer and size choices loaded and saved with
// the window, and the test prints of the shown choices.
#include "PreferencesTestSupport.h"

#include "mftickets/PrintTicketUtils.h"

#include "printing/BoxIDHint.h"
#include "printing/PrinterSettingsForm.h"
#include "support/QtPrinters.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QComboBox>

using namespace preftest;

namespace {

class PrinterPane : public PreferencesTest {
protected:
    void SetUp() override {
        ORV_REQUIRE_CUPS();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        connectAccount(kUS);
    }
    static QList<int> jobsAfter(const QList<int>& before) {
        QList<int> added;
        for (int id : CupsSandbox::jobIds()) {
            if (!before.contains(id)) added << id;
        }
        return added;
    }
    static QStringList firstPageSymbols(int job) {
        return PrintedDocument::fromFile(CupsSandbox::waitForOutput(job)).symbols(0);
    }
};

const QStringList kPrinterKeys{"BoxPrinter",   "BoxContentBoxLabel", "LablePrinter",     "FNSKULabel",
                               "TKPrinter",    "TKLabelSize",        "BoxIDPrinter",     "BoxIDLabel",
                               "ProductIDPrinter", "ProductIDLabel"};

}  // namespace

TEST_F(PrinterPane, TheTenChoicesLoadAndSaveInTheirOrder) {
    store("BoxContentBoxLabel", QStringLiteral("6 x 4 inch"));  // not in the list: shown as stored
    store("LablePrinter", QStringLiteral("ORVANTA_PDF"));
    store("FNSKULabel", QStringLiteral("2 \u00BC x 1 \u00BC"));
    store("BoxIDPrinter", QStringLiteral("Gone"));
    store("ProductIDLabel", QStringLiteral("1 x 2 \u215B"));
    QStringList order;
    const bool closed = openAndClose([&] {
        OVConditionsNotesController& w = window();
        EXPECT_EQ(w.cbo2DLabel->currentText(), "6 x 4 inch");
        EXPECT_EQ(w.cboFNSKUPrinter->currentText(), "Orvanta_PDF");
        EXPECT_EQ(w.cboFNSKULabel->currentText(), "2 \u00BC x 1 \u00BC");
        EXPECT_EQ(w.cboBoxIDPrinter->currentIndex(), -1);  // a printer that is gone
        EXPECT_EQ(w.cboBoxIDPrinter->count(), 2);
        EXPECT_EQ(w.cboProductIDPrinter->currentText(), "Orvanta_PDF");  // none stored: the default
        EXPECT_EQ(w.cboProductIDLabel->currentText(), "1 x 2 \u215B");
        EXPECT_EQ(w.cboProductIDLabel->count(), 6);
        EXPECT_EQ(w.cboTicketLabel->count(), 6);
        w.cboProductIDPrinter->setCurrentIndex(1);
        w.cboTicketPrinter->setCurrentIndex(0);
        w.cboBoxIDLabel->setEditText(QStringLiteral("2 x 1"));
        QObject::connect(&Settings::shared(), &Settings::changed, w.settingsWindow, [&order](const QString& key) {
            if (kPrinterKeys.contains(key) && !order.contains(key)) order << key;
        });
    });
    ASSERT_TRUE(closed);
    EXPECT_EQ(setting("BoxContentBoxLabel"), "6 x 4 inch");  // saved back unchanged
    EXPECT_EQ(setting("LablePrinter"), "Orvanta_PDF");
    EXPECT_EQ(setting("BoxIDPrinter"), "");
    EXPECT_EQ(setting("BoxIDLabel"), "2 x 1");
    EXPECT_EQ(setting("ProductIDPrinter"), "Orvanta_Refusing");
    EXPECT_EQ(setting("ProductIDLabel"), "1 x 2 \u215B");
    EXPECT_EQ(setting("TKPrinter"), "Orvanta_PDF");
    // Every key is written, in the pane's order (those whose value changed are
    // seen: what the pane showed at start-up was stored then).
    for (const QString& key : kPrinterKeys) EXPECT_TRUE(Settings::shared().contains(key)) << key.toStdString();
    EXPECT_EQ(order, (QStringList{"LablePrinter", "BoxIDPrinter", "BoxIDLabel", "ProductIDPrinter"}));
}

TEST_F(PrinterPane, TestPrintsUseTheShownChoices) {
    window();  // the start-up
    QMap<QString, QString> stored;
    for (const QString& key : kPrinterKeys) stored.insert(key, Settings::shared().stringValue(key));
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        w.cboFNSKUPrinter->setCurrentIndex(-1);
        w.TestPrintFNSKU();
        EXPECT_EQ(alerts.last().message, "Please select a printer to test");
        EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        w.cboProductIDPrinter->setCurrentIndex(0);
        w.cboProductIDLabel->setEditText(QString());
        w.cmdTestProductIdClicked();
        EXPECT_EQ(alerts.last().message, "Please select a Product Id label");
        EXPECT_EQ(dialog.focusWidget(), w.cboProductIDLabel);
        const size_t refusals = alerts.count();

        QList<int> before = CupsSandbox::jobIds();
        w.cboProductIDLabel->setEditText(QStringLiteral("2 x 1"));
        w.settingsWindow->findChild<QPushButton*>(QStringLiteral("cmdTestProductId"))->click();
        QList<int> jobs = jobsAfter(before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(firstPageSymbols(jobs[0]), QStringList{"0974320625"});

        before = CupsSandbox::jobIds();
        w.cboFNSKUPrinter->setCurrentIndex(0);
        w.cboFNSKULabel->setEditText(QStringLiteral("1 \u215B x 3 \u00BD"));
        w.settingsWindow->findChild<QPushButton*>(QStringLiteral("cmdTestFNSKU"))->click();
        jobs = jobsAfter(before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(firstPageSymbols(jobs[0]), QStringList{"X004OUUOSV"});

        before = CupsSandbox::jobIds();
        w.cboBoxIDPrinter->setCurrentIndex(0);
        w.cboBoxIDLabel->setEditText(QStringLiteral("2 \u215D x 1"));
        w.testPrintBoxId();
        EXPECT_EQ(jobsAfter(before).size(), 1);
        EXPECT_EQ(alerts.count(), refusals);

        // The ticket test waits for the ticket labels.
        EXPECT_FALSE(w.settingsWindow->findChild<QPushButton*>(QStringLiteral("cmdTestTicket"))->isEnabled());
        // Once they are served it prints a sample ticket on the chosen size and printer.
        PrintTicketUtils::registerTestPrint();
        auto* ticketTest = w.settingsWindow->findChild<QPushButton*>(QStringLiteral("cmdTestTicket"));
        EXPECT_TRUE(ticketTest->isEnabled());
        before = CupsSandbox::jobIds();
        w.cboTicketPrinter->setCurrentIndex(0);
        w.cboTicketLabel->setEditText(QStringLiteral("2 5/16\" by 4\" (30256)"));
        const size_t shownBefore = alerts.count();
        ticketTest->click();
        jobs = jobsAfter(before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(firstPageSymbols(jobs[0]), QStringList{"Orvanta5-0034-05-17-2025"});
        EXPECT_EQ(alerts.count(), shownBefore);
        PrinterSettingsForm::setTicketTestPrint({});
        w.settingsWindow->reject();
    });
    // Nothing was saved.
    for (const QString& key : kPrinterKeys) EXPECT_EQ(Settings::shared().stringValue(key), stored.value(key)) << key.toStdString();
}

TEST_F(PrinterPane, TheBoxIdHintShowsOverItsPicture) {
    OVConditionsNotesController& w = window();
    w.mouseEntered(QStringLiteral("boxid"));
    auto* hint = qobject_cast<BoxIDHint*>(w.currentPopover.load());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    w.mouseExited();
    EXPECT_EQ(w.currentPopover.load(), nullptr);
}
