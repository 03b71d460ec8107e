// The box-content spreadsheet over the sandbox's maker server: the request
// (headers, Base64 lines, the pack group's lines), the filled workbook
// written next to the download and read back, and every way the exchange
// can fail without writing anything.
#include "PackingTestSupport.h"

#include "app/SettingsRegistry.h"
#include "boxpacking/BoxContentAPI.h"
#include "sta/OVExportSTA.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QTemporaryDir>

#include <zip.h>

using namespace packingtest;

namespace {

// Runs the box-content export from the packing window against a sandbox server and checks it from
// each side. The export takes a downloaded workbook and a pack group, posts the workbook with that
// group's scanned lines, and writes the returned workbook beside the download under a name made
// from the group id. Tests then look at the request the sandbox recorded, the file on disk, the
// alerts shown and the captured log. Faults and settings outlive a single export, so the failure
// test resets them for each case. The last test needs no window and checks only how replies are
// parsed and decoded.
const QString kFillPath = QStringLiteral("/OrvantaClientAPI/BoxContent/FillBoxContent");
const QString kErrorTitle = QStringLiteral("Box Content Exported Error");

// A real zip (the form of an .xlsx) of about 600 bytes.
QByteArray downloadedWorkbook() {
    QByteArray out;
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source without data serves as an archive file in memory.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive releases its reference to the source. This extra one keeps the written
    // bytes readable afterwards.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    static const char sheet[] =
        "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Box content of the plan</t></is></c></row>"
        "</sheetData></worksheet>";
    // The size leaves out the terminating zero. The buffer is not copied, so it has to live until
    // zip_close reads it.
    zip_source_t* entry = zip_source_buffer(archive, sheet, sizeof(sheet) - 1, 0);
    zip_file_add(archive, "xl/worksheets/sheet1.xml", entry, ZIP_FL_ENC_UTF_8);
    // The archive is written into the target only here, so the size cannot be taken earlier.
    zip_close(archive);
    zip_source_open(target);
    // Seeks to the end to learn the size, then back to the start to read everything in one go.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    out.resize(size);
    zip_source_read(target, out.data(), size);
    zip_source_close(target);
    // Gives up the extra reference taken above, which frees the buffer.
    zip_source_free(target);
    return out;
}

// One entry of a zip file's bytes; empty when it has none.
QByteArray zipEntry(const QByteArray& bytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // Works on the caller's bytes without a copy, so they must stay alive until the archive is
    // discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(source);
        return {};
    }
    QByteArray out;
    // An unknown name gives a null file, and the result stays empty.
    if (zip_file_t* file = zip_fopen(archive, name, 0)) {
        char buffer[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof(buffer))) > 0) out.append(buffer, n);
        zip_fclose(file);
    }
    // Closes without writing anything back, and frees the source too.
    zip_discard(archive);
    return out;
}

class BoxContentSheet : public PackingTest {
protected:
    // The fixture data is stored before the window opens. The download is written to a real file,
    // which is closed when SetUp returns, so a test finds it complete.
    void SetUp() override {
        PackingTest::SetUp();
        storeFixture();
        open();
        download = folder.filePath(QStringLiteral("Downloads/plan-boxes.xlsx"));
        QDir().mkpath(folder.filePath(QStringLiteral("Downloads")));
        QFile file(download);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        sent = downloadedWorkbook();
        // 48 bytes make exactly 64 Base64 characters. Anything longer needs a second line, which
        // the check of the line breaks depends on.
        ASSERT_GT(sent.size(), 48);
        file.write(sent);
    }
    // The default name is the North group's id followed by "_exported.xlsx", in the same folder as
    // the download.
    QString output(const QString& name = QStringLiteral("pg-north_exported.xlsx")) const {
        return folder.filePath(QStringLiteral("Downloads/") + name);
    }
    // Gives an empty object when no request reached the path or its body is not a JSON object.
    QJsonObject lastBody() const {
        const std::optional<SandboxRequest> r = sb.lastRequest(kFillPath);
        return r ? QJsonDocument::fromJson(r->body).object() : QJsonObject();
    }

    QTemporaryDir folder;
    QString download;
    QByteArray sent;
};

}  // namespace

TEST_F(BoxContentSheet, TheFilledWorkbookIsWrittenNextToTheDownload) {
    window->exportSTA_AmazonExcelFile(group(kNorth), download);

    // The request: the four headers alone, the workbook in 64-character lines.
    const std::optional<SandboxRequest> request = sb.lastRequest(kFillPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->status, 200);
    EXPECT_EQ(request->header("api_key"), sb.makerApiKey().toUtf8());
    EXPECT_EQ(request->header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request->header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request->header("Content-Length"), QByteArray::number(request->body.size()));
    EXPECT_FALSE(request->hasHeader("ov_os"));
    EXPECT_FALSE(request->hasHeader("ov_version"));
    const QJsonObject body = QJsonDocument::fromJson(request->body).object();
    const QStringList lines = body.value("based64data").toString().split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 1);
    // Every line but the last must be full; the last holds the remainder and may be shorter.
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines.at(i).size(), 64);
    EXPECT_LE(lines.last().size(), 64);
    // Joined again, the lines must decode to the very bytes of the download.
    EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), sent);
    // North's lines only, each by itself: the birds in boxes 1 and 5 are two entries.
    QJsonArray expected;
    // The expected items come from the window's own scanned lines, in their order and without
    // merging equal SKUs.
    for (const ShipmentItemPtr& line : window->scannedProducts()) {
        if (line->ShipmentId != kNorth) continue;
        expected.append(QJsonObject{{"sku", line->SKU}, {"qty", line->Scanned}, {"box", line->BoxNumber}});
    }
    EXPECT_EQ(body.value("items").toArray(), expected);
    // Pins the count, so that the comparison above cannot pass with two empty lists.
    EXPECT_EQ(expected.size(), 3);

    // The answer: the workbook lists the sent lines per box.
    QFile written(output());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray workbook = written.readAll();
    // A zip file, and so an .xlsx, starts with these two letters.
    EXPECT_TRUE(workbook.startsWith("PK"));
    // The SKUs are looked for in the part where a workbook keeps its shared cell texts.
    const QByteArray strings = zipEntry(workbook, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains("SBX-BIRDS-01"));
    EXPECT_TRUE(strings.contains("SBX-TV-32-FBA"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Box Content Exported Successfully"));
    EXPECT_FALSE(alerts.last().warning);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Box Content was exported successfully to the file %1\n\nIt is ready to upload to Send to "
                             "Amazon shipment pg-north\n\nIf you change the number of boxes or items in boxes in Box "
                             "Content Information, you can restart this process to make an updated file.")
                  .arg(output()));
    // The log has the status and size, never the workbook or the key.
    for (const QString& logged : Log::captured()) {
        EXPECT_FALSE(logged.contains(sb.makerApiKey()));
        // The first Base64 line stands for the workbook: if the body were logged, this line would
        // be in it.
        EXPECT_FALSE(logged.contains(lines.first()));
    }
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("FillBoxContent: status 200")));

    // Again after a change: the earlier file is replaced.
    scan(kLantern);
    window->exportSTA_AmazonExcelFile(group(kNorth), download);
    QFile again(output());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zipEntry(again.readAll(), "xl/sharedStrings.xml").contains("sbx-lantern-01"));
    // The three earlier lines plus the newly scanned lantern.
    EXPECT_EQ(lastBody().value("items").toArray().size(), 4);
}

TEST_F(BoxContentSheet, FailuresAreShownAndNothingIsWritten) {
    // Each case gives a way to break the exchange, the text the user must see and the number of
    // requests that may reach the server. One request means that the failure is not retried.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString shown;  // the exact text, or a part of it after "~"
        int requests;
    };
    const std::vector<Case> cases = {
        {"202 is not success",
         [this] { sb.answerNext(1, 202, R"({"errors":[{"code":"Accepted","message":"Still filling"}]})", kFillPath); },
         QStringLiteral("~Still filling"), 1},
        {"server error", [this] { sb.failNext(1, 500, kFillPath); }, QStringLiteral("~"), 1},
        {"429 shows RETRY without a retry", [this] { sb.throttleNext(1, kFillPath); }, QStringLiteral("RETRY"), 1},
        {"refused key",
         [] { Settings::shared().setValue(QLatin1String(SettingKeys::MakerServerAPIKey), QStringLiteral("wrong")); },
         QStringLiteral("The api_key header is missing or not valid"), 1},
        {"a status text from the server",
         [this] { sb.answerNext(1, 200, R"({"status":"The spreadsheet has no box rows","based64data":""})", kFillPath); },
         QStringLiteral("The spreadsheet has no box rows"), 1},
        {"Base64 that does not decode",
         [this] { sb.answerNext(1, 200, R"({"status":"","based64data":"@@not base64@@"})", kFillPath); },
         QStringLiteral("The maker's server sent a spreadsheet that could not be read. Nothing was written."), 1},
        {"a reply that is not a result",
         [this] { sb.answerNext(1, 200, R"({"result":"ok"})", kFillPath); },
         QStringLiteral("ERROR: The maker's server sent a reply that could not be read"), 1},
        {"server not configured",
         [] {
             // Overrides the address that the loop has just set. The export refuses it before
             // sending, hence zero requests.
             Settings::shared().setValue(QLatin1String(SettingKeys::MakerServerBaseURL),
                                         QStringLiteral("http://maker.example.com"));
         },
         QStringLiteral("The maker's server address is not configured"), 0},
        {"transport failure", [this] { sb.dropConnectionNext(1, kFillPath); }, QStringLiteral("~"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases overwrite these shared settings, so both are restored before every case, and
        // before arrange() can change them again.
        Settings::shared().setValue(QLatin1String(SettingKeys::MakerServerBaseURL), sb.makerBaseUrl());
        Settings::shared().setValue(QLatin1String(SettingKeys::MakerServerAPIKey), sb.makerApiKey());
        sb.clearRequests();
        c.arrange();
        // Alerts add up over the loop, so each case is measured against the count before it.
        const size_t before = alerts.count();
        window->exportSTA_AmazonExcelFile(group(kNorth), download);
        EXPECT_EQ(sb.requestCount(kFillPath), c.requests);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, kErrorTitle);
        EXPECT_FALSE(alerts.last().warning);
        if (c.shown.startsWith(QLatin1Char('~'))) {
            EXPECT_FALSE(alerts.last().message.isEmpty());
            // A bare "~" leaves an empty text to look for, which any message contains. For those
            // cases the check above, that the message is not empty, is the one that counts.
            EXPECT_TRUE(alerts.last().message.contains(c.shown.mid(1))) << alerts.last().message.toStdString();
        } else {
            EXPECT_EQ(alerts.last().message, c.shown);
        }
        // Holds from case to case because no failure may leave a file, not even a partial one.
        EXPECT_FALSE(QFile::exists(output()));
        // Removes any fault still queued, so that it cannot hit the next case.
        sb.clearFaults();
    }
}

TEST_F(BoxContentSheet, AFailedWriteIsShownAfterTheRemovalError) {
    // A folder stands where the file goes: it can be neither removed nor replaced.
    ASSERT_TRUE(QDir().mkpath(output() + QStringLiteral("/inside")));
    window->exportSTA_AmazonExcelFile(group(kNorth), download);
    // The removal error does not end the export: the write is still tried, and its failure brings
    // the second alert.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.shown().at(0).request.windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.shown().at(0).request.message.startsWith(QStringLiteral("Cannot remove the file ")));
    EXPECT_EQ(alerts.last().windowTitle, kErrorTitle);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The file %1 could not be written: ").arg(output())));
    // The folder must survive both failed steps.
    EXPECT_TRUE(QFileInfo(output()).isDir());
}

TEST_F(BoxContentSheet, AHostilePackGroupIdStaysInTheFolder) {
    // A group built by hand, whose id contains path separators and a space.
    auto hostile = std::make_shared<ShipmentRowData>();
    hostile->ShipmentID = QStringLiteral("../../evil/pg 1");
    window->exportSTA_AmazonExcelFile(hostile, download);
    // No scanned line belongs to this id, so the item list is empty, yet a workbook is still
    // written.
    EXPECT_EQ(lastBody().value("items").toArray().size(), 0);
    // Slashes and the space become underscores while dots stay, so "../../evil/pg 1" turns into
    // ".._.._evil_pg_1". Without separators it is one plain file name inside Downloads.
    EXPECT_TRUE(QFile::exists(output(QStringLiteral(".._.._evil_pg_1_exported.xlsx"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("evil"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Downloads/evil"))));
}

TEST_F(BoxContentSheet, TheExportButtonNeedsAPackGroupAndFillsTheChosenSpreadsheet) {
    // With no group selected, the click must end in an alert and open no dialog.
    window->exportClicked();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Please click on a pack group to select it"));
    EXPECT_TRUE(modal.opened().empty());

    // South is complete: the dialog lets the spreadsheet through.
    productOf(kSouth, kBirds)->Quantity = 1;
    // Selects row 1, which the dialog check below expects to be the South group.
    window->tableViewSelectionDidChange(1);
    bool shown = false;
    // Has to be registered before the click, because the dialog opens during that call.
    modal.then([&](QDialog& dialog) {
        auto* exporter = qobject_cast<OVExportSTA*>(&dialog);
        // A failed assertion leaves only this lambda, not the test. The flag then stays false, and
        // the check after the click fails too.
        ASSERT_NE(exporter, nullptr);
        shown = true;
        EXPECT_EQ(exporter->staid(), kBatch);
        EXPECT_EQ(exporter->shipment(), group(kSouth));
        // The dialog gets as many lines as the window holds for all groups, not just those of
        // South.
        EXPECT_EQ(exporter->ScannedProducts().size(), window->scannedProducts().size());
    });
    window->exportClicked();
    EXPECT_TRUE(shown);
    // The scripted run chose nothing: nothing was sent.
    EXPECT_EQ(sb.requestCount(kFillPath), 0);
}

// A reply counts as a result only when both keys are there. The status may be a text or null, but
// a number is refused, as are an array and text that is not JSON. An empty workbook text still
// reads as a result, so it has to be dealt with after parsing.
TEST(BoxContentResultReading, OnlyAnObjectWithBothTextsIsAResult) {
    struct Case {
        const char* body;
        bool reads;
    };
    for (const Case& c : {Case{R"({"status":"","based64data":"UEs="})", true}, Case{R"({"status":"x","based64data":""})", true},
                          Case{R"({"status":null,"based64data":"UEs="})", true}, Case{R"({"based64data":"UEs="})", false},
                          Case{R"({"status":""})", false}, Case{R"({"status":1,"based64data":""})", false},
                          Case{R"([])", false}, Case{"not json", false}}) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(BoxContentResult::fromJson(QByteArray(c.body)).has_value(), c.reads);
    }
    // "UEs=" is the Base64 form of the two bytes "PK".
    EXPECT_EQ(BoxContentAPI::decodeSpreadsheet(QStringLiteral("UEs=")), QByteArray("PK"));
    // Decoding is strict: even a trailing line break is refused, although the request sends its
    // own Base64 in lines. An empty text gives no workbook either.
    EXPECT_FALSE(BoxContentAPI::decodeSpreadsheet(QStringLiteral("UEs=\r\n")));
    EXPECT_FALSE(BoxContentAPI::decodeSpreadsheet(QString()));
}
