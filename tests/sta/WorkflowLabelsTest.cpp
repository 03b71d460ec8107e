// The Create Workflow window's Print button: the label-output choice, the
// labels of the shown lines, the label printer's settings and the 30-up sheet.
#include "WindowTestSupport.h"

#include "app/Utilities.h"
#include "platform/Browser.h"
#include "printing/LabelList.h"
#include "sta/OVStartNewBatch_PrintLabel.h"
#include "sta/WorkflowLabels.h"

#include <QDir>

using namespace statest;

namespace {

// The fixture opens a saved batch in the real window. A test queues its dialog answers first and
// then clicks Print, because the click opens the dialogs and needs their answers waiting.
class Labels : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The lines differ so that each reason for making no label turns up: L-2 holds 0 units,
        // L-3 is not active and L-4 has no FNSKU. What remains is L-1 with 3 units and M-5 with 1,
        // so the tests below expect 4 labels.
        addBatch("LBL", {Line{"L-1", 3, true, "Lantern", "", "", QString(), "X00L1"},
                         Line{"L-2", 0, true, "Birds", "", "", QString(), "X00L2"},
                         Line{"L-3", 2, false, "Kettle", "", "", QString(), "X00L3"},
                         Line{"L-4", 4, true, "No FNSKU"},
                         Line{"M-5", 1, true, "Mug", "", "", QString(), "X00M5"}});
        openLoaded("LBL");
    }
    // The label-output dialog answered with one of its buttons.
    void choose(const char* button) {
        // The answer is queued here and runs when the dialog opens, so this has to be called
        // before cmdPrint is clicked. The action is 0 until a button is pressed, which shows that
        // the dialog opens with nothing chosen.
        modal.then([button](QDialog& dialog) {
            auto* choice = qobject_cast<OVStartNewBatch_PrintLabel*>(&dialog);
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->selectedAction(), 0);
            choice->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    }
    static QStringList sheets() {
        // The sheet is found by looking for PDF files in the program's temporary folder, so the
        // counts below hold as long as that folder starts without one.
        return QDir(Utilities::getOrvantaTemp()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }
    RecordingBrowser browser;
};

}  // namespace

TEST_F(Labels, OneRecordPerUnitOfEveryShownActiveLineWithAnFnsku) {
    QStringList barcodes;
    const LabelList labels = window->getPendingData();
    // The index is a qint64 because the list's count can go far beyond what a list held in memory
    // could, as the two thousand million case below shows.
    for (qint64 i = 0; i < labels.count(); ++i) barcodes << labels.at(i).barcode;
    EXPECT_EQ(barcodes, (QStringList{"X00L1", "X00L1", "X00L1", "X00M5"}));
    const BarcodeData first = labels.at(0);
    EXPECT_EQ(first.name, "Lantern");
    EXPECT_EQ(first.condition, "New");
    EXPECT_EQ(first.warehouse, "");
    // The filter decides which lines are labelled.
    child<QLineEdit>("txtSearch")->setText(QStringLiteral("mug"));
    // The name is Mug and the filter text is mug, so letter case does not matter. getPendingData
    // is called again because the list taken earlier belongs to the unfiltered lines.
    ASSERT_EQ(window->getPendingData().count(), 1);
    EXPECT_EQ(window->getPendingData().at(0).barcode, "X00M5");
}

TEST_F(Labels, WithoutAPrinterOrSizeTheLabelPrinterSaysNotReadyAndOpensThePrinterSettings) {
    Settings::shared().setValue(QStringLiteral("LablePrinter"), QStringLiteral("Label_Printer"));
    // The printer name is set and the label size is blank, so one missing setting is enough for
    // the "Not ready" answer.
    Settings::shared().setValue(QStringLiteral("FNSKULabel"), QString());
    choose("cmdLabelPrinter");
    child<QPushButton>("cmdPrint")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Not ready");
    EXPECT_TRUE(alerts.last().message.startsWith("There is NO printer or label selected."));
    // The order matters: the output choice comes first and the printer settings open after the
    // message, so the seller can fill in what is missing.
    EXPECT_EQ(modal.opened(), (std::vector<QString>{"OVStartNewBatch_PrintLabel", "OVPrinterSettings"}));

    // With both set, the count is asked first; NO prints nothing.
    Settings::shared().setValue(QStringLiteral("FNSKULabel"), QStringLiteral("2 ¼ x 1 ¼"));
    choose("cmdLabelPrinter");
    alerts.answer(kAlertSecondButton);
    child<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 4 labels?");
    EXPECT_TRUE(alerts.last().warning);
    // The two alerts are "Not ready" and the question. Nothing is shown after the NO.
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(Labels, AQuantityTypedManyDigitsTooLongIsCountedAndAskedBeforeAnyLabelIsMade) {
    Settings::shared().setValue(QStringLiteral("LablePrinter"), QStringLiteral("Label_Printer"));
    Settings::shared().setValue(QStringLiteral("FNSKULabel"), QStringLiteral("2 ¼ x 1 ¼"));
    // Two thousand million typed into the lantern's quantity, and the mug's
    // one unit.
    edit(0, BatchLineTable::Qty, QStringLiteral("2000000000"));
    struct Case {
        const char* button;
        const char* question;
    };
    const Case cases[] = {
        {"cmdLabelPrinter", "Are you sure want to print 2000000001 labels?"},
        {"cmd30Up", "Are you sure want to print 2000000001 labels using '30up Labels'?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Alerts pile up over both cases, so the number shown so far is taken first and exactly
        // one more is expected.
        const size_t shown = alerts.count();
        choose(c.button);
        alerts.answer(kAlertSecondButton);
        child<QPushButton>("cmdPrint")->click();
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_EQ(alerts.last().message, QString::fromUtf8(c.question));
    }
    EXPECT_TRUE(sheets().isEmpty());
    EXPECT_FALSE(window->isBusy());
}

TEST_F(Labels, TheThirtyUpSheetIsWrittenAfterTheCountIsConfirmedAndTheWindowIsIdleAgain) {
    // The printer settings are not needed for a sheet.
    Settings::shared().setValue(QStringLiteral("LablePrinter"), QString());
    choose("cmd30Up");
    // No answer is queued for the question, and the sheet is written all the same, so the
    // recorder's own reply lets the printing go on.
    child<QPushButton>("cmdPrint")->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 4 labels using '30up Labels'?");
    ASSERT_EQ(sheets().size(), 1);
    ASSERT_EQ(browser.opened().size(), 1);
    // The browser gets a local file URL whose name is that of the PDF found in the folder, so the
    // file opened is the one just written.
    EXPECT_TRUE(browser.opened().first().toLocalFile().endsWith(sheets().first()));
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(child<QPushButton>("cmdOK")->isEnabled());

    // Cancel, and no line to label: nothing, and nothing said.
    choose("cmdCancel");
    child<QPushButton>("cmdPrint")->click();
    // This text matches the name of L-4, the line that has no FNSKU, so a line is shown but there
    // is nothing to label.
    child<QLineEdit>("txtSearch")->setText(QStringLiteral("No FNSKU"));
    choose("cmd30Up");
    child<QPushButton>("cmdPrint")->click();
    // The one alert is the question of the first print. Neither the cancelled choice nor the empty
    // list asks again.
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(sheets().size(), 1);
}
