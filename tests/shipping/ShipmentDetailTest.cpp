// The shipment detail window over the real store: a heading row per box of
// the shipment and a row per item with the batch's title and condition, and
// the tab-separated export byte for byte in the marketplace's encoding.
#include "LabelTestSupport.h"

#include "app/AppSettings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"
#include "platform/Log.h"
#include "shipping/ScanBoxShipShipmentDetail.h"
#include "shipping/ShipmentDetailExport.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace labeltest;

namespace {

// The stored lines and the calls to rowsFor must use the same batch, as titles and conditions are
// looked up by batch and SKU.
const QString kDetailBatch = QStringLiteral("BATCH-SHIP-1");

// Each test starts from the same stored batch lines and the same three listed boxes. The boxes
// never enter the store; they are passed to the code under test, which joins them with the stored
// lines.
class ShipmentDetail : public ::testing::Test {
protected:
    void SetUp() override {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"));
        addLine("SBX-BIRDS-01", "Birds of the Garden", "Used - Very Good");
        // The umlaut tells the encodings apart: it is the single byte C4 in Latin-1 and the two
        // bytes C3 84 in UTF-8.
        addLine("SBX-TV-32-FBA", "TV 32\" Fernseher \u00C4rger", "New");
        // The tests expect the title of the first line with this SKU, so this one must never show
        // up in a row or an export.
        addLine("SBX-BIRDS-01", "A second line of the same SKU", "New");
        StoreError error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with lines
        // that were not saved.
        ASSERT_TRUE(fx.mainContext()->save(&error)) << error.toString().toStdString();
        // sh-1: two boxes of 2 and 1 items; sh-2's box lies between them.
        listed = {
            boxOf("sh-1", "FBA15ABCU000001",
                  {{"X00SBXB001", 3, nullptr, "SBX-BIRDS-01", "0974320625"},
                   {"X00SBXT001", 1, nullptr, "SBX-TV-32-FBA", "B0SBXTV032"}}),
            boxOf("sh-2", "FBA15XYZU000001", {{"X00SBXB001", 9, nullptr, "SBX-BIRDS-01", "0974320625"}}),
            boxOf("sh-1", "FBA15ABCU000002", {{"X00SBXU001", 2, nullptr, "SBX-UNKNOWN", "B0SBXUNK01"}}),
        };
    }
    void addLine(const QString& sku, const QString& name, const QString& condition) {
        auto* row = fx.mainContext()->insertNewObject<BatchDetails>();
        // The counter makes each id unique within the batch: BATCH-SHIP-1-1, then BATCH-SHIP-1-2
        // and so on.
        row->setId(QStringLiteral("%1-%2").arg(kDetailBatch).arg(++lines));
        row->setBatchid(kDetailBatch);
        row->setSku(sku);
        row->setName(name);
        row->setCondition(condition);
        row->setQty(5);
        row->setActive(true);
    }
    QString exported(const QString& marketplace, const QList<ScanBoxShipDetailRow>& rows) {
        // The marketplace is part of the file name, so several exports in one test do not
        // overwrite each other.
        const QString path = dir.filePath(marketplace + QStringLiteral(".txt"));
        QString error;
        EXPECT_TRUE(ShipmentDetailExport::write(rows, marketplace, path, &error)) << error.toStdString();
        return path;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives a marker text, so it cannot pass for an empty one in
        // a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    QTemporaryDir dir;
    QList<Box> listed;
    int lines = 0;
};

TEST_F(ShipmentDetail, AHeadingPerBoxThenItsItemsWithTheBatchsTitles) {
    // The box of "sh-2" lies between the two wanted ones. It has to be skipped without ending the
    // search, and the remaining boxes keep their listed order.
    const QList<ScanBoxShipDetailRow> rows =
        ScanBoxShipDetailRow::rowsFor(listed, QStringLiteral("sh-1"), kDetailBatch);
    struct Expect {
        bool group;
        const char* box;
        std::uint64_t ord;
        const char* sku;
        int qty;
        const char* title;
        const char* condition;
    };
    // Headings have the number 0 and no item data. Items are numbered from 1 again in every box,
    // so the same number occurs twice in one shipment.
    const Expect expected[] = {
        {true, "FBA15ABCU000001", 0, "", 0, "", ""},
        {false, "FBA15ABCU000001", 1, "SBX-BIRDS-01", 3, "Birds of the Garden", "Used - Very Good"},
        {false, "FBA15ABCU000001", 2, "SBX-TV-32-FBA", 1, "TV 32\" Fernseher \u00C4rger", "New"},
        {true, "FBA15ABCU000002", 0, "", 0, "", ""},
        // A SKU without a batch line: empty title and condition.
        {false, "FBA15ABCU000002", 1, "SBX-UNKNOWN", 2, "", ""},
    };
    // Asserted, because the loop indexes both lists and would otherwise run past the end of the
    // shorter one.
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < int(rows.size()); ++i) {
        SCOPED_TRACE(i);
        const ScanBoxShipDetailRow& r = rows[i];
        EXPECT_EQ(r.isgrouprow, expected[i].group);
        EXPECT_EQ(r.shipmentid, "sh-1");
        // The expected texts are UTF-8 bytes, and one of them holds an umlaut, so they are decoded
        // before comparing.
        EXPECT_EQ(r.boxname, QString::fromUtf8(expected[i].box));
        EXPECT_EQ(r.ord, expected[i].ord);
        EXPECT_EQ(r.msku, QString::fromUtf8(expected[i].sku));
        EXPECT_EQ(r.quantity, expected[i].qty);
        EXPECT_EQ(r.name, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(r.condition, QString::fromUtf8(expected[i].condition));
        EXPECT_EQ(r.labelOwner, expected[i].group ? "" : "SELLER");
    }
    EXPECT_EQ(rows[2].fnsku, "X00SBXT001");
    EXPECT_EQ(rows[2].asin, "B0SBXTV032");
    // A shipment without listed boxes has no rows.
    EXPECT_TRUE(ScanBoxShipDetailRow::rowsFor(listed, QStringLiteral("sh-3"), kDetailBatch).isEmpty());
}

TEST_F(ShipmentDetail, TheWindowShowsTheRowsAndItsExportIsTheTabSeparatedText) {
    ScriptedFileDialogs dialogs;
    const QString path = dir.filePath(QStringLiteral("details"));  // the panel adds the extension
    dialogs.answer(path);
    ScanBoxShipShipment shipment = confirmedShipment("sh-1", "FBA15ABC");
    // Registered before the window is run, because that call returns only after the window has
    // closed. Everything that looks at or clicks in the window has to happen in here.
    modal.then([&](QDialog& dialog) {
        // The cast is unchecked and relies on this being the detail window; the name of the opened
        // dialog is verified after the run.
        auto& window = static_cast<ScanBoxShipShipmentDetail&>(dialog);
        EXPECT_EQ(window.windowTitle(), shipment.name);
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("tbProduct"));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->rowCount(), 5);
        EXPECT_EQ(table->item(0, 0)->text(), "FBA15ABCU000001");
        EXPECT_EQ(table->columnSpan(0, 0), table->columnCount());
        EXPECT_EQ(table->rowHeight(1), 20);
        QStringList second;
        // Row 2 is an ordinary item row with a cell in every column. A heading row has one cell
        // spanning the whole width, so this loop would not suit it.
        for (int c = 0; c < table->columnCount(); ++c) second << table->item(2, c)->text();
        // On screen the title comes before condition and quantity, while the export puts it last.
        // The two orders are independent of each other.
        EXPECT_EQ(second, (QStringList{"2", "SBX-TV-32-FBA", "X00SBXT001", "B0SBXTV032",
                                       "TV 32\" Fernseher \u00C4rger", "New", "1"}));
        window.findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
        // Ends the modal run; without it the call below would not return.
        window.findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    ScanBoxShipShipmentDetail::runForShipment(nullptr, shipment, listed, kDetailBatch);
    EXPECT_EQ(modal.opened(), std::vector<QString>{QStringLiteral("ScanBoxShipShipmentDetail")});
    // Headings are left out. Every item line starts with a line break and ends with a tab, so the
    // file has no final line break. The unknown SKU leaves condition and title empty but keeps
    // their tabs, so the columns stay aligned.
    const QByteArray expected =
        "Shipment\tBox\tSKU\tFNSKU\tASIN\tCondition\tQty\tTitle"
        "\nsh-1\tFBA15ABCU000001\tSBX-BIRDS-01\tX00SBXB001\t0974320625\tUsed - Very Good\t3\tBirds of the Garden\t"
        "\nsh-1\tFBA15ABCU000001\tSBX-TV-32-FBA\tX00SBXT001\tB0SBXTV032\tNew\t1\tTV 32\" Fernseher \xC3\x84rger\t"
        "\nsh-1\tFBA15ABCU000002\tSBX-UNKNOWN\tX00SBXU001\tB0SBXUNK01\t\t2\t\t";
    EXPECT_EQ(bytesOf(path + QStringLiteral(".txt")), expected);
    // A successful save is logged too, with "(null)" in place of an error.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("fileSaveError = (null)")));
    EXPECT_EQ(alerts.count(), 0u);
}

// The panel itself, typed into: the suggested name's file from an earlier
// export and the seller typing that name without its type is a question;
// declined, the earlier file keeps its bytes.
TEST_F(ShipmentDetail, TypingTheNameOfAnEarlierExportAsksBeforeReplacingIt) {
    const QString earlier = dir.filePath(QStringLiteral("x.txt"));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    // Set up before the click, because the click opens the panel and does not come back until the
    // panel is done with.
    SavePanelDriver panel(dir.path(), QStringLiteral("x"));
    alerts.answer(kAlertSecondButton);  // Cancel
    ScanBoxShipShipmentDetail window;
    window.setProducts(ScanBoxShipDetailRow::rowsFor(listed, QStringLiteral("sh-1"), kDetailBatch));
    auto* exportButton = window.findChild<QPushButton*>(QStringLiteral("cmdExport"));
    ASSERT_TRUE(exportButton);
    exportButton->click();
    EXPECT_EQ(panel.panelsOpened(), 1);
    // Declining the question returns the seller to the panel for another name and does not end the
    // export.
    EXPECT_TRUE(panel.stayedOpenAfterSave());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cx.txt\u201D already exists. Do you want to replace it?"));
    EXPECT_EQ(bytesOf(earlier), "earlier export");

    alerts.answer(kAlertFirstButton);  // Replace
    // The same name is typed into a new panel, so the question comes a second time and the alert
    // count goes from 1 to 2.
    exportButton->click();
    EXPECT_TRUE(bytesOf(earlier).startsWith("Shipment\tBox\t"));
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(ShipmentDetail, Latin1OnTheFiveEuropeanMarketplacesUtf8Elsewhere) {
    const QList<ScanBoxShipDetailRow> rows =
        ScanBoxShipDetailRow::rowsFor(listed, QStringLiteral("sh-1"), kDetailBatch);
    const QString text = ShipmentDetailExport::text(rows);
    struct Case {
        const char* marketplace;
        bool latin1;
    };
    // The name is matched exactly, so "amazon.de" in lower case gets UTF-8. So does AMAZON.CO.UK,
    // although it is European.
    const Case cases[] = {{"AMAZON.FR", true},  {"AMAZON.DE", true},     {"AMAZON.ES", true},
                          {"AMAZON.IT", true},  {"AMAZON.NL", true},     {"AMAZON.COM", false},
                          {"AMAZON.CO.UK", false}, {"AMAZON.CA", false}, {"amazon.de", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marketplace);
        const QByteArray bytes = bytesOf(exported(QString::fromUtf8(c.marketplace), rows));
        EXPECT_EQ(bytes, c.latin1 ? text.toLatin1() : text.toUtf8());
        // In UTF-8 the byte before "rger" is 84, so this sequence is found only in Latin-1 output.
        // It would catch a mistake that the comparison with the whole text might share.
        EXPECT_EQ(bytes.contains("\xC4rger"), c.latin1);
        // No byte order mark is written in either encoding.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    }
}

TEST_F(ShipmentDetail, FieldsLoseTabsAndLineBreaksAndAnExportOfNoItemsIsTheHeader) {
    ScanBoxShipDetailRow row;
    row.shipmentid = "sh-1";
    row.boxname = "Box\t1";
    // The characters are removed and not replaced by a space, so this becomes "SKU1". Left in, the
    // line break would split one item over two lines and a tab would shift its columns.
    row.msku = "SKU\r\n1";
    row.fnsku = "X00";
    row.asin = "B0";
    row.condition = "New\n";
    row.quantity = 12;
    row.name = "Title\twith\ttabs";
    // Identical to the item apart from the flag, so the flag alone decides that it is not
    // exported.
    ScanBoxShipDetailRow heading = row;
    heading.isgrouprow = true;
    EXPECT_EQ(ShipmentDetailExport::text({heading, row}),
              "Shipment\tBox\tSKU\tFNSKU\tASIN\tCondition\tQty\tTitle"
              "\nsh-1\tBox1\tSKU1\tX00\tB0\tNew\t12\tTitlewithtabs\t");
    // Even the line break is missing here, since it belongs to the start of an item line and not
    // to the end of the header.
    EXPECT_EQ(ShipmentDetailExport::text({heading}), ShipmentDetailExport::header());
}

TEST_F(ShipmentDetail, AFailedWriteIsShownAndLeavesTheFileThere) {
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    ScriptedFileDialogs dialogs;
    ScanBoxShipShipmentDetail window;
    window.setProducts(ScanBoxShipDetailRow::rowsFor(listed, QStringLiteral("sh-1"), kDetailBatch));
    // A title Latin-1 cannot hold, on a Latin-1 marketplace.
    QList<ScanBoxShipDetailRow> rows = window.Products();
    // Latin-1 ends at U+00FF, so neither the dash nor the last character fits. The change is made
    // to row 1 because row 0 is a heading, whose text is not exported.
    rows[1].name = QStringLiteral("Birds \u2013 of the Garden \u4E2D");
    window.setProducts(rows);
    // The marketplace setting picks the encoding of the export, and this one calls for Latin-1.
    AppSettings().setMarketplaceIndex(QStringLiteral("AMAZON.FR"));
    dialogs.answer(path);
    window.cmdExportClick();
    // The panel asked before the seller replaced the file; then the error.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(alerts.shown()[0].request.message.endsWith(QStringLiteral("Do you want to replace it?")));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Latin-1"))) << alerts.last().message.toStdString();
    // The seller agreed to replace the file, yet it keeps its old bytes: a text that cannot be
    // encoded must not cost the earlier export.
    EXPECT_EQ(bytesOf(path), "earlier export");
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("fileSaveError = The file")));

    // A folder that cannot be made: its parent is a file.
    AppSettings().setMarketplaceIndex(QStringLiteral("AMAZON.COM"));
    // No file exists at this path, so there is no question about replacing and just the error is
    // added: 2 + 1 = 3 alerts. The marketplace was switched back so that the encoding cannot be
    // the cause.
    dialogs.answer(dir.filePath(QStringLiteral("kept.txt/details.txt")));
    window.cmdExportClick();
    EXPECT_EQ(alerts.count(), 3u);
    EXPECT_EQ(bytesOf(path), "earlier export");

    // Cancelling the panel writes and logs nothing.
    Log::clearCapture();
    // An empty path is how the scripted dialog reports that the panel was cancelled.
    dialogs.answer(QString());
    window.cmdExportClick();
    EXPECT_EQ(alerts.count(), 3u);
    EXPECT_FALSE(Log::capturedContains(QStringLiteral("fileSaveError")));
}

}  // namespace
