// Ticket labels through the real print path: each of the six sizes printed
// on the private CUPS daemon's PDF printer and read back (page, orientation,
// texts, the PDF417 symbol), the checks before printing in their order, and
// the failures that are shown per label.
#include "app/Settings.h"
#include "app/store/StoreEntities.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/TicketLabel.h"
#include "mftickets/TicketLabelLayouts.h"
#include "platform/Commands.h"
#include "printing/LabelRenderer.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrinterSettingsForm.h"
#include "printing/PrintingCommands.h"

#include "../printing/PrintTestSupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QTimeZone>

using namespace printtest;

namespace {

// The caller owns the ticket and has to keep it until the print call returns, as the tests pass
// the bare pointer. The default SKU is also the text the printed symbol must give back, and an
// empty number makes a ticket that is not printed.
std::unique_ptr<Tickets> sampleTicket(const QString& number, const QString& sku = QStringLiteral("MF-A1001-UG"),
                                      const QString& condition = QStringLiteral("UsedGood")) {
    auto ticket = std::make_unique<Tickets>();
    ticket->setTicket_number(number);
    ticket->setSku(sku);
    ticket->setCondition(condition);
    ticket->setProductname(QStringLiteral("Lantern"));
    ticket->setAsin(QStringLiteral("B0SBX00001"));
    return ticket;
}

// Fixes the clock the labels read and puts shared state back afterwards. The tests that print ask
// for CUPS themselves, because the one that draws its own PDF does not need it.
class TicketLabels : public PrintTest {
protected:
    // One-digit month, day, minute and second parts show the padding: this moment must print as
    // 03/04/2026 17:05:09.
    void SetUp() override {
        PrintTest::SetUp();
        TicketLabel::setNowForTests([] { return QDateTime(QDate(2026, 3, 4), QTime(17, 5, 9)); });
    }
    // The clock and the test print are static and would stay set for the tests that follow, so
    // empty functions take their place before the base class cleans up.
    void TearDown() override {
        TicketLabel::setNowForTests({});
        PrinterSettingsForm::setTicketTestPrint({});
        PrintTest::TearDown();
    }
    // The size and printer used when doPrintTicket is called with empty ones.
    static void storeSettings(const QString& size, const QString& printer) {
        Settings::shared().setValue(QStringLiteral("TKLabelSize"), size);
        Settings::shared().setValue(QStringLiteral("TKPrinter"), printer);
    }
    // The one job printed by `print`, or -1.
    int onlyJob(const std::function<void()>& print) {
        // Jobs of earlier prints stay listed, so the ids from before are needed to tell the new
        // job apart.
        const QList<int> before = CupsSandbox::jobIds();
        print();
        const QList<int> jobs = jobsAfter(before);
        // An expectation and not an assertion, because gtest's ASSERT macros cannot be used in a
        // function that returns a value. Two jobs fail here and give -1; no job gives -1 without a
        // failure, which the tests of refused prints rely on.
        EXPECT_LE(jobs.size(), 1);
        return jobs.size() == 1 ? jobs[0] : -1;
    }
};

TEST(TicketLabelTable, SixSizesInTheOrderThePrinterSettingsListThemEachWithItsLayout) {
    QStringList names;
    for (const TicketLabelSize& size : TicketLabelLayouts::sizes()) {
        names << size.name;
        const LabelLayout* layout = TicketLabelLayouts::layoutNamed(size.layout);
        // Asserted because the next line reads through the pointer.
        ASSERT_NE(layout, nullptr) << size.layout.toStdString();
        EXPECT_EQ(layout->size, size.page) << size.layout.toStdString();
    }
    // Comparing the lists checks the order too. The tests below count on it when they take a size
    // by index.
    EXPECT_EQ(names, PrintFNSKUUtils::ticketLabelNames());
    QComboBox combo;
    PrintFNSKUUtils::LoadTicketLabels(&combo);
    ASSERT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("3 1/8\" Continuous Roll"));
    // Qt's default is 10, so this shows that loading the sizes sets the limit to their number.
    EXPECT_EQ(combo.maxVisibleItems(), 6);
    // The text of the settings before a size was chosen is the first size;
    // nothing else near a name is.
    EXPECT_EQ(TicketLabelLayouts::sizeNamed(QStringLiteral("3 1/8\" Continuous Roll (Star)")),
              &TicketLabelLayouts::sizes().first());
    // Near misses: other letter case, a doubled space, two apostrophes for the inch mark, a
    // missing last inch mark, and an empty text. A name has to match exactly.
    for (const char* near : {"3 1/8\" continuous roll", "3 1/8\"  Continuous Roll", "3 1/8'' Continuous Roll",
                             "2 1/4\" x 1 1/4", ""}) {
        EXPECT_EQ(TicketLabelLayouts::sizeNamed(QString::fromUtf8(near)), nullptr) << near;
    }
}

TEST(TicketLabelFill, RollLabelsCarryThePrintTimeAndCompactLabelsConditionThenTitle) {
    // This test has no fixture, so it brings its own alerts; the check at the end then shows that
    // filling the labels raised none.
    ScriptedAlerts alerts;
    // An hour past noon and a day that differs from the month tell a 24-hour clock and month-first
    // order apart from the alternatives: 12/01/2026 21:07:03.
    TicketLabel::setNowForTests([] { return QDateTime(QDate(2026, 12, 1), QTime(21, 7, 3)); });
    const TicketLabelData data = TicketLabelData::InitWithData_sku_condition_name_asin(
        QStringLiteral("A1001"), QStringLiteral("MF-SKU-1"), QStringLiteral("UsedGood"), QStringLiteral("Lantern"),
        QStringLiteral("B0SBX00001"));
    for (const TicketLabelSize& size : TicketLabelLayouts::sizes()) {
        SCOPED_TRACE(size.name.toStdString());
        TicketLabel label(size);
        label.setBarcodedata(data);
        // Nothing is filled (and no time taken) before the view loads.
        EXPECT_TRUE(label.view().text(QStringLiteral("txtSKU")).isEmpty());
        // The inner view() call loads the view and fills it from the data set above, so it has to
        // come after setBarcodedata and after the check for an empty field.
        const LabelView& view = label.view().view();
        EXPECT_EQ(view.text(QStringLiteral("txtSKU")), "MF-SKU-1");
        EXPECT_EQ(view.text(QStringLiteral("txtTicketNumber")), "A1001");
        EXPECT_FALSE(view.picture(QStringLiteral("txtImage")).isNull());
        EXPECT_EQ(view.picture(QStringLiteral("txtImage")).size, QSizeF(size.symbol));
        // Roll layouts have a separate condition and a print time but no ASIN field. The others
        // have the ASIN, no print time, and the condition joined to the title.
        if (size.kind == TicketLabelSize::Kind::Roll) {
            EXPECT_EQ(view.text(QStringLiteral("txtCondition")), "UsedGood");
            EXPECT_EQ(view.text(QStringLiteral("lblPrintedDate")), "12/01/2026 21:07:03");
            EXPECT_EQ(view.text(QStringLiteral("txtTitle")), "Lantern");
            EXPECT_EQ(view.layout().field(QStringLiteral("txtASIN")), nullptr);
        } else {
            EXPECT_EQ(view.text(QStringLiteral("txtASIN")), "B0SBX00001");
            EXPECT_EQ(view.text(QStringLiteral("txtTitle")), "UsedGood - Lantern");
            EXPECT_EQ(view.layout().field(QStringLiteral("lblPrintedDate")), nullptr);
        }
    }
    // An empty condition leaves the separator in front of the title.
    TicketLabel compact(TicketLabelLayouts::sizes()[3]);
    // Index 3 is the 2 1/4" x 1 1/4" label, a compact one. Its title is condition, " - " and name,
    // so an empty condition gives " - Lantern".
    compact.setBarcodedata(TicketLabelData::InitWithData_sku_condition_name_asin(
        QStringLiteral("A1"), QStringLiteral("S"), QString(), QStringLiteral("Lantern"), QString()));
    EXPECT_EQ(compact.view().view().text(QStringLiteral("txtTitle")), " - Lantern");
    EXPECT_EQ(alerts.count(), 0u);
    // Without a fixture nothing else takes the fixed clock away.
    TicketLabel::setNowForTests({});
}

TEST(TicketLabelFill, TheNarrowLabelTurnsItsFiveFieldsAtTheirFrames) {
    const LabelLayout* layout = TicketLabelLayouts::layoutNamed(QStringLiteral("TicketLabel_1per7_3and1per2"));
    ASSERT_NE(layout, nullptr);
    // Frames are x, y, width and height before turning. Widths of 250 and 252 are more than the
    // 82.8 points this paper is wide; they run along its length of 252 once the field is turned.
    const struct {
        const char* outlet;
        QRectF frame;
    } frames[] = {{"txtImage", {45, 252, 250, 35}},
                  {"txtASIN", {16, 85, 100, 30}},
                  {"txtTicketNumber", {1, 85, 100, 30}},
                  {"txtSKU", {27, 252, 252, 20}},
                  {"txtTitle", {1, 252, 195, 30}}};
    // Together with the loop this rules out a sixth field that the table does not name.
    ASSERT_EQ(layout->fields.size(), 5);
    for (const auto& f : frames) {
        const LabelField* field = layout->field(QString::fromLatin1(f.outlet));
        ASSERT_NE(field, nullptr) << f.outlet;
        EXPECT_TRUE(field->turned) << f.outlet;
        EXPECT_EQ(field->frame, f.frame) << f.outlet;
    }
}

TEST_F(TicketLabels, EachSizePrintsOnItsPaperTurnedAsItIsReadAndScansToTheSKU) {
    ORV_REQUIRE_CUPS();
    // Media sizes are in points, 72 to the inch, with the short side first. For 7.48" x 2.31" that
    // is 2.31 * 72 = 166.32 by 7.48 * 72 = 538.56.
    const struct Case {
        const char* size;
        const char* media;  // the paper, upright, in points
        int turn;           // how far the symbol lies turned on the upright paper
    } cases[] = {
        {"3 1/8\" Continuous Roll", "Custom.216x567", 0},
        {"2 7/16\" Continuous Roll", "Custom.162x432", 0},
        {"2 5/16\" by 4\" (30256)", "Custom.166.5x288", 0},
        // Landscape labels lie turned on their upright paper.
        {"2 1/4\" x 1 1/4\"", "Custom.90x162", 90},
        {"7.48\" x 2.31\"", "Custom.166.32x538.56", 90},
        // A portrait page whose symbol is turned with its field.
        {"1 1/7\" x 3 1/2\"", "Custom.82.8x252", 90},
    };
    const auto ticket = sampleTicket(QStringLiteral("A1001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int job = onlyJob([&] {
            PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(
                ticket.get(), nullptr, false, QString::fromUtf8(c.size), CupsSandbox::printer());
        });
        ASSERT_GT(job, 0);
        EXPECT_EQ(CupsSandbox::jobAttribute(job, "media"), QString::fromLatin1(c.media));
        // Printing goes on after the call returns, so the output has to be waited for before it is
        // read.
        const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
        ASSERT_EQ(printed.pageCount(), 1);
        const QList<FoundSymbol> symbols = findSymbols(printed.render(0, 300));
        ASSERT_EQ(symbols.size(), 1);
        EXPECT_EQ(symbols[0].text, "MF-A1001-UG");
        // A symbol may lie turned either way: 270 % 180 is 90, just as 90 is, and 180 counts as
        // upright. The message prints the full turn.
        EXPECT_EQ(symbols[0].turn % 180, c.turn) << symbols[0].turn;
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(TicketLabels, TheTextsOfEachLayoutReadBackFromItsPage) {
    // The printing system's PDF carries glyphs without their characters;
    // the same view drawn into a PDF of our own reads back as text.
    const TicketLabelData data = TicketLabelData::InitWithData_sku_condition_name_asin(
        QStringLiteral("A1001"), QStringLiteral("MF-A1001-UG"), QStringLiteral("UsedGood"), QStringLiteral("Lantern"),
        QStringLiteral("B0SBX00001"));
    for (const TicketLabelSize& size : TicketLabelLayouts::sizes()) {
        SCOPED_TRACE(size.name.toStdString());
        TicketLabel label(size);
        label.setBarcodedata(data);
        const PrintedDocument page =
            PrintedDocument::fromBytes(LabelRenderer::pdf(label.view(), size.page, 1, [](int) {}));
        ASSERT_EQ(page.pageCount(), 1);
        // A point of tolerance, since page sizes can be fractions such as 166.32.
        EXPECT_NEAR(page.pageSize(0).width(), size.page.width(), 1);
        EXPECT_NEAR(page.pageSize(0).height(), size.page.height(), 1);
        // simplified() turns line breaks and runs of blanks into single spaces, so "UsedGood -
        // Lantern" is found even when the PDF's text is broken up between words.
        const QString text = page.text(0).simplified();
        for (const char* expected : {"A1001", "MF-A1001-UG"}) {
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
        }
        if (size.kind == TicketLabelSize::Kind::Roll) {
            for (const char* expected : {"UsedGood", "Lantern", "03/04/2026 17:05:09"}) {
                EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
            }
            EXPECT_FALSE(text.contains(QLatin1String("B0SBX00001")));
        } else {
            for (const char* expected : {"B0SBX00001", "UsedGood - Lantern"}) {
                EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
            }
            // None of the ticket's own texts contains 2026, so finding it would mean that a print
            // time was drawn.
            EXPECT_FALSE(text.contains(QLatin1String("2026")));
        }
        // Comparing the whole list also shows that the page carries exactly one symbol.
        EXPECT_EQ(page.symbols(0), QStringList{"MF-A1001-UG"});
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(TicketLabels, TheChecksComeInTheirOrder) {
    ORV_REQUIRE_CUPS();
    const auto numbered = sampleTicket(QStringLiteral("A1001"));
    const auto unnumbered = sampleTicket(QString());

    // No ticket number: nothing, even with an invalid size and no printer.
    int job = onlyJob([&] {
        // The size is invalid and the printer missing on purpose: if either were looked at before
        // the ticket number, an alert would appear. The null ticket has to end just as silently.
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(unnumbered.get(), nullptr, false,
                                                                             QStringLiteral("bogus"), QString());
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(nullptr, nullptr, false,
                                                                             QStringLiteral("bogus"), QString());
    });
    EXPECT_EQ(job, -1);
    EXPECT_EQ(alerts.count(), 0u);

    // A size or printer still missing after the settings: not ready, not invalid.
    storeSettings(QString(), CupsSandbox::printer());
    // Empty arguments make the print fall back on the settings, which hold a printer here but no
    // size.
    PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(numbered.get(), nullptr, false, {}, {});
    // The other way round, and with a size that does not exist: "Not ready" must still come, which
    // shows that a missing printer is noticed before the size is looked up.
    storeSettings(QStringLiteral("bogus"), QString());
    PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(numbered.get(), nullptr, false, {}, {});
    ASSERT_EQ(alerts.count(), 2u);
    for (const ScriptedAlerts::Shown& shown : alerts.shown()) {
        EXPECT_TRUE(shown.request.message.startsWith(QStringLiteral("There is NO printer or label selected.")));
        EXPECT_EQ(shown.request.windowTitle, "Not ready");
    }

    // Another letter case is no size: the name is quoted.
    storeSettings(QStringLiteral("2 1/4\" X 1 1/4\""), CupsSandbox::printer());
    // The stored size differs from the real one by its capital X alone. A printer is set, so the
    // check for missing settings passes and the lookup of the name is reached.
    job = onlyJob([&] {
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(numbered.get(), nullptr, false, {}, {});
    });
    EXPECT_EQ(job, -1);
    ASSERT_EQ(alerts.count(), 3u);
    EXPECT_EQ(alerts.last().message,
              "MF Label '2 1/4\" X 1 1/4\"' is invalid.\nPlease select a correct lable in Settings ->Printers ->Tickets");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");

    // The text the settings held before a size was chosen prints the first size.
    storeSettings(QStringLiteral("3 1/8\" Continuous Roll (Star)"), CupsSandbox::printer());
    job = onlyJob([&] {
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(numbered.get(), nullptr, false, {}, {});
    });
    ASSERT_GT(job, 0);
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
    // The first size is 216 by 567 points, so these numbers show which size the older text was
    // taken for.
    EXPECT_NEAR(printed.pageSize(0).width(), 216, 1.5);
    EXPECT_NEAR(printed.pageSize(0).height(), 567, 1.5);

    // A size given by the caller wins over the setting.
    job = onlyJob([&] {
        // The setting still holds the text that prints the first size, so a height of 288 and not
        // 567 shows that the argument was used. The printer is left empty and still comes from the
        // settings.
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(
            numbered.get(), nullptr, false, QStringLiteral("2 5/16\" by 4\" (30256)"), {});
    });
    ASSERT_GT(job, 0);
    EXPECT_NEAR(PrintedDocument::fromFile(CupsSandbox::waitForOutput(job)).pageSize(0).height(), 288, 1.5);
    // Still the three from before: the last two prints raised no alert.
    EXPECT_EQ(alerts.count(), 3u);
}

TEST_F(TicketLabels, AnUnknownPrinterIsShownNotReportedAndAFailedSymbolStillPrintsTheTexts) {
    ORV_REQUIRE_CUPS();
    const auto ticket = sampleTicket(QStringLiteral("A1001"));
    int job = onlyJob([&] {
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(
            ticket.get(), nullptr, false, QStringLiteral("2 1/4\" x 1 1/4\""), QStringLiteral("Gone"));
    });
    EXPECT_EQ(job, -1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, printerNotFoundText());
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    // A missing printer is the user's to correct, so it is shown as an alert and leaves no crash
    // report.
    EXPECT_FALSE(crashReported());

    // A SKU the encoder refuses (too long for any PDF417 symbol): its error
    // is shown and the label prints its texts without a symbol.
    const auto refused = sampleTicket(QStringLiteral("A1002"), QString(3000, QLatin1Char('7')));
    job = onlyJob([&] {
        PrintTicketUtils::doPrintTicket_window_preview_labelType_printerName(
            refused.get(), nullptr, false, QStringLiteral("3 1/8\" Continuous Roll"), CupsSandbox::printer());
    });
    // One alert came from the missing printer above, so the refused symbol adds exactly one.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_FALSE(alerts.last().message.isEmpty());
    ASSERT_GT(job, 0);
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
    EXPECT_TRUE(printed.symbols(0).isEmpty());
    // Its texts are drawn: the page is not blank.
    const QImage page = printed.render(0, 72).convertToFormat(QImage::Format_Grayscale8);
    // There is no symbol on this page, so its dark pixels come from the texts. A count above 20 is
    // enough to tell it from a blank page without depending on the font.
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 20);
}

TEST_F(TicketLabels, ThePrinterSettingsPrintASampleTicketOnTheChosenSizeAndPrinter) {
    ORV_REQUIRE_CUPS();
    // Starts with no commands registered, so the check below can succeed only through
    // registerTestPrint.
    Commands::clearForTests();
    PrintTicketUtils::registerTestPrint();
    EXPECT_TRUE(Commands::isAvailable(QLatin1String(PrintingCommands::kTicketLabels)));
    // The stored choice differs from the one made in the form, and its printer does not exist.
    // Printing from it would raise an alert and give no job.
    storeSettings(QStringLiteral("7.48\" x 2.31\""), QStringLiteral("Gone"));
    QComboBox printer;
    QComboBox label;
    PrinterSettingsForm form;
    // The combos have to be handed over before load(), which fills them; without items the choice
    // of index 3 below would have no effect.
    form.setCombos(PrinterSettingsForm::Kind::Ticket, &printer, &label);
    form.load();
    printer.setCurrentText(CupsSandbox::printer());
    // The same index as in the list of sizes, here 2 1/4" x 1 1/4", which is why the job's media
    // must be Custom.90x162.
    label.setCurrentIndex(3);
    const int job = onlyJob([&] { form.testPrint(PrinterSettingsForm::Kind::Ticket, nullptr, QStringLiteral("x")); });
    ASSERT_GT(job, 0);
    EXPECT_EQ(CupsSandbox::jobAttribute(job, "media"), "Custom.90x162");
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(job));
    // The sample's symbol carries the same text that is looked for among the printed texts below.
    EXPECT_EQ(printed.symbols(0), QStringList{"Orvanta5-0034-05-17-2025"});
    // The texts, from the document as the printer was sent it.
    const QString text = PrintedDocument::fromBytes(CupsSandbox::submittedDocument(job)).text(0).simplified();
    // This size is a compact one, so the condition is found as the start of the title line and not
    // in a field of its own.
    for (const char* expected : {"SHELF A001", "Orvanta5-0034-05-17-2025", "Used - Very Good", "0974320625"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    }
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
