// Rows from a label PDF: a 30-up sheet the program wrote, read back by the
// sandbox's maker's server, and every way the extraction can fail.
#include "PrintLabelsTestSupport.h"

#include "platform/Browser.h"
#include "printing/PDFAPI.h"
#include "printing/Print30UpUtils.h"

using namespace printlabelstest;

namespace {

const QString kImportPath = QStringLiteral("/OrvantaClientAPI/PDF/ExtractProducts");

class PrintLabelImport : public PrintLabelsWindowTest {
protected:
    // A 30-up sheet of these FNSKUs, written as the program writes it.
    QString sheetOf(const QStringList& fnskus) {
        QList<BarcodeData> labels;
        for (const QString& fnsku : fnskus) {
            labels << BarcodeData::InitWithData_productname_ProductCondition_warehouse(fnsku, QStringLiteral("Label"),
                                                                                     QStringLiteral("New"), QString());
        }
        Print30UpUtils sheet;
        sheet.setSKUS(labels);
        sheet.print();
        EXPECT_FALSE(sheet.lastWritten().isEmpty());
        return sheet.lastWritten();
    }
    void importFile(const QString& path) {
        dialogs.answer(path);
        control<QPushButton>("cmdLoadFromFile")->click();
        settle();
    }

    ScriptedFileDialogs dialogs;
    RecordingBrowser browser;
};

}  // namespace

TEST_F(PrintLabelImport, A30UpSheetTheProgramWroteListsItsFNSKUsWithTitles) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    control<QLineEdit>("txtShipmentID")->setText(QStringLiteral("FBA15SBXSMALL"));
    const QString sheet = sheetOf({QStringLiteral("X00SBXS001"), QStringLiteral("X00SBXB002"), QStringLiteral("X00NOPE01"),
                                   QStringLiteral("X00SBXS001")});
    importFile(sheet);

    ASSERT_EQ(dialogs.requests().size(), 1u);
    const FileDialogRequest asked = dialogs.requests().front();
    EXPECT_EQ(asked.kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(asked.directory, QDir::homePath());
    EXPECT_TRUE(asked.filter.contains(QStringLiteral("*.pdf")));

    EXPECT_EQ(alerts.count(), 0u);  // the unknown FNSKU is the server's to list, not a failure
    EXPECT_EQ(rowCountText(), "Row count = 2");
    QStringList fnskus = columnTexts("colfnsku");
    fnskus.sort();
    EXPECT_EQ(fnskus, (QStringList{"X00SBXB002", "X00SBXS001"}));
    for (int r = 0; r < 2; ++r) {
        const bool speaker = cell(r, "colfnsku") == QLatin1String("X00SBXS001");
        EXPECT_EQ(cell(r, "colproductname"), speaker ? "Sandbox Audio Portable Bluetooth Speaker, Waterproof, Black"
                                                     : "Warehouse Birds: A Field Guide");
        // The condition as the server wrote it.
        EXPECT_EQ(cell(r, "colcondition"), speaker ? "New" : "Used - Very Good");
        EXPECT_EQ(cell(r, "colunits"), "1");
        EXPECT_EQ(cell(r, "coldprintqty"), "1");
        EXPECT_EQ(cell(r, "colsku"), "");
        EXPECT_EQ(cell(r, "colasin"), "");
    }
    EXPECT_TRUE(table()->isColumnHidden(column("colsku")));
    EXPECT_TRUE(table()->isColumnHidden(column("colasin")));
    EXPECT_EQ(control<QLineEdit>("txtShipmentID")->text(), "");
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 1);

    // The PDF went up whole.
    const QJsonObject sent = QJsonDocument::fromJson(sb.lastRequest(kImportPath)->body).object();
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromBase64(sent["based64data"].toString().remove(QStringLiteral("\r\n")).toLatin1()),
              file.readAll());

    // The next shipment shows the two columns again.
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    EXPECT_FALSE(table()->isColumnHidden(column("colsku")));
    EXPECT_FALSE(table()->isColumnHidden(column("colasin")));
}

TEST_F(PrintLabelImport, AFailedExtractionSaysWhyAndLeavesTheListEmpty) {
    const QString sheet = sheetOf({QStringLiteral("X00SBXS001")});
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> fault;
        QString alert;
    };
    const std::vector<Case> cases{
        {"a 500", [](Sandbox& s) { s.answerNext(1, 500, R"({"error":"The extraction service is down"})", kImportPath); },
         "Error: The extraction service is down"},
        {"a reply without invalidfnskus",
         [](Sandbox& s) {
             s.answerNext(1, 200, R"({"status":"OK","products":[{"fnsku":"X00SBXS001","title":"T","condition":"New"}]})",
                          kImportPath);
         },
         "Error: " + PDFAPI::unreadableReplyText()},
        {"a dropped connection", [](Sandbox& s) { s.dropConnectionNext(1, kImportPath); }, QString()},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShipment(QStringLiteral("FBA15SBXSMALL"));
        ASSERT_EQ(rowCountText(), "Row count = 5");
        const size_t before = alerts.count();
        c.fault(sb);
        importFile(sheet);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        if (!c.alert.isEmpty()) {
            EXPECT_EQ("Error: " + alerts.last().message, c.alert);
        }
        EXPECT_FALSE(alerts.last().message.isEmpty());
        EXPECT_EQ(table()->model()->rowCount(), 0);
        EXPECT_EQ(rowCountText(), "Row count = 0");
        EXPECT_FALSE(window->isBusy());
        // The columns stay as they were.
        EXPECT_FALSE(table()->isColumnHidden(column("colsku")));
    }
}

TEST_F(PrintLabelImport, NoProductsIsSilentAndCancelDoesNothing) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    // Cancelled: the rows stay.
    dialogs.answer(QString());
    control<QPushButton>("cmdLoadFromFile")->click();
    settle();
    EXPECT_EQ(table()->model()->rowCount(), 5);
    EXPECT_EQ(sb.requestCount(kImportPath), 0);
    // A sheet of labels the seller does not own: an empty list, no message.
    importFile(sheetOf({QStringLiteral("X00NOPE01")}));
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(rowCountText(), "Row count = 0");
    EXPECT_FALSE(table()->isColumnHidden(column("colsku")));
}
