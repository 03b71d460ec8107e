// The list file and the Send-to-Amazon manifest, byte for byte against the
// golden files, and how both are placed, named and written.
#include <QDir>
#include <QTemporaryDir>

#include "ListFileTestSupport.h"
#include "MainScreenTestSupport.h"
#include "platform/Paths.h"
#include "scanlist/ListFileWriter.h"

namespace {

// The name holds spaces, colons and a plus sign, and the tests expect all of them back unchanged
// in the path. Only the row count is put in, before the extension.
const QString kSentName = QStringLiteral("sent-2026-03-02 14:05:09 GMT+1.txt");

// A line feed at the end of the bytes would give an extra empty element, which then fails the
// check for 26 tabs in each line.
QList<QByteArray> lines(const QByteArray& bytes) { return bytes.split('\n'); }

}  // namespace

TEST_F(MainScreenTest, AnEmptyListIsTheHeaderAloneNamedAfterItsZeroRows) {
    OVScanListController& w = open();
    // The false marks the first argument as a bare name, so the file goes into the data folder and
    // gets the number of written rows in its name, here _0.
    const QString path = w.ExportFile_isFullPath_newProducts_replenishProducts(kSentName, false, {}, nullptr);
    EXPECT_EQ(path, Paths::dataFolder() + "/sent-2026-03-02 14:05:09 GMT+1_0.txt");
    const QByteArray written = readBytes(path);
    EXPECT_EQ(written, readBytes(scanlistGoldenFile("list_empty.txt")));
    EXPECT_FALSE(written.endsWith('\n'));
    // 26 tabs separate the 27 columns of the header.
    EXPECT_EQ(written.count('\t'), 26);
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenTest, RowsAreWrittenByteForByteInTheOrderGiven) {
    // Stored out of order: the grid shows them by row number.
    addRow(4, {{"mSKU", "SKU-0004"},
               {"title", "Refurbished phone"},
               {"productID", "B00TEST123"},
               {"productType", "1"},
               {"quantity", "1"},
               {"conditionMessage", "Refurbished"},
               {"listmode", ""},
               {"note", "Line one\r\nLine two"},
               {"supplier", "Müller & Söhne"},
               {"ticket_number", "AAA002,AAA003"}});
    // The "condition" value given for this row must not reach the file; the number in that column
    // is derived from "conditionMessage", which is matched without regard to case.
    addRow(1,
           {{"mSKU", "SKU-0001"},
            {"title", "Gone with the Wind"},
            {"pricePerUnit", "1.25"},
            {"rank", "12345"},
            {"productID", "0446675539"},
            {"productType", "2"},
            {"priceTotal", "9.99"},
            {"quantity", "2"},
            {"taxCode", "A_GEN_NOTAX"},
            {"conditionMessage", "usedgood"},
            {"min", "5.00"},
            {"max", "19.99"},
            {"note", "Light wear"},
            {"supplier", "Acme Books"},
            {"datepurchased", "03/02/2026"},
            {"yourid", "9780446675536"},
            {"fnsku", "X001ABCDEF"},
            {"markup", "0.00"},
            {"fee", "3.51"},
            {"profit", "5.23"},
            {"listmode", "Detailed"},
            {"ticket_number", "AAA001"},
            {"listprice", "24.95"},
            {"countryoforigin", "US"},
            {"expdate", "12/31/2027"},
            {"condition", "ignored: the number comes from the message"}},
           1.0f);
    // The carriage return, tab and line feed inside these values would break a format built on
    // tabs and lines. The checks after the export find no carriage return and exactly 26 tabs in
    // each line. The weight 0.456 prints as 0.46.
    addRow(2, {{"mSKU", "SKU-0002\r"}, {"title", "Tab\there\nand there"}, {"conditionMessage", "New"}}, 0.456f);
    ScanListObject* discarded = addRow(3, {{"mSKU", "SKU-0003"}, {"conditionMessage", "New"}}, 2.0f);
    // The flag is set before saveStore(), so it is stored together with the row. The row stays in
    // productsToList(), which is why five rows are counted below but only four are written.
    discarded->setIsdiscard(true);
    addRow(5, {{"mSKU", "SKU-0005"}, {"yourid", "978\t0446"}}, 12.345f);
    saveStore();

    OVScanListController& w = open();
    const QList<ScanListObject*> rows = w.productsToList();
    ASSERT_EQ(rows.size(), 5);
    const QString path = w.ExportFile_isFullPath_newProducts_replenishProducts(kSentName, false, rows, nullptr);
    // Four row lines: the discarded row uses no number.
    EXPECT_EQ(path, Paths::dataFolder() + "/sent-2026-03-02 14:05:09 GMT+1_4.txt");
    const QByteArray written = readBytes(path);
    EXPECT_EQ(written, readBytes(scanlistGoldenFile("list_rows.txt")));
    EXPECT_FALSE(written.contains('\r'));
    EXPECT_FALSE(written.endsWith('\n'));
    for (const QByteArray& line : lines(written)) EXPECT_EQ(line.count('\t'), 26) << line.constData();

    // The same rows in another order are written in that order.
    const QList<ScanListObject*> reversed(rows.rbegin(), rows.rend());
    qint64 count = 0;
    // Element 0 is the header, so rows start at 1. Reversed, SKU-0005 gets 1, SKU-0004 gets 2, the
    // discarded SKU-0003 is passed over, SKU-0002 gets 3 and SKU-0001 gets 4. The numbers follow
    // the written order, not the stored row numbers.
    const QStringList text = ListFileWriter::listFileText(reversed, &count).split('\n');
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(text.value(1).startsWith("1\tSKU-0005\t"));
    EXPECT_TRUE(text.value(4).startsWith("4\tSKU-0001\t"));
}

TEST_F(MainScreenTest, AFullPathIsWrittenAsGivenAndReplacesTheFile) {
    addRow(1, {{"mSKU", "A"}, {"conditionMessage", "New"}});
    saveStore();
    OVScanListController& w = open();
    QTemporaryDir dir;
    const QString target = dir.path() + "/export.txt";
    // The old content is far longer than the new list, so writing over it without cutting the file
    // would leave x characters at the end and fail the endsWith() check.
    ASSERT_TRUE(writeBytes(target, QByteArray(5000, 'x')));
    // With a full path no row count is added: the result is export.txt, not export_1.txt.
    EXPECT_EQ(w.ExportFile_isFullPath_newProducts_replenishProducts(target, true, w.productsToList(), nullptr), target);
    const QByteArray written = readBytes(target);
    EXPECT_TRUE(written.startsWith("#\tMSKU\t"));
    // Counted in tabs, 1 is field 0 and A is field 1. Nine tabs after A comes field 10, the
    // condition 11 for "New"; eleven further on is field 21, the default mode Bulk; four more
    // reach field 25, the weight 0.00; and the last tab leaves field 26 empty.
    EXPECT_TRUE(written.endsWith("\n1\tA\t\t\t\t\t\t\t\t\t11\t\t\t\t\t\t\t\t\t\t\tBulk\t\t\t\t0.00\t"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.txt"});  // no temporary file left

    EXPECT_EQ(w.exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(target, "Amazon", "Amazon", true),
              target);
    // The manifest goes to the same target and replaces the list just written. It opens with the
    // two owner lines and a blank line.
    EXPECT_TRUE(readBytes(target).startsWith("Default prep owner\tAmazon\nDefault labeling owner\tAmazon\n\n"));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenTest, AFailedWriteIsShownLeavesNoFileAndStillReturnsThePath) {
    addRow(1, {{"mSKU", "SKU-\u20AC"}, {"quantity", "1"}});
    saveStore();
    OVScanListController& w = open();
    QTemporaryDir dir;

    // A folder that is not there.
    const QString missing = dir.path() + "/no such folder/list.txt";
    // The path comes back even when nothing was written, so a caller cannot read success from it.
    // The alert is what reports the failure.
    EXPECT_EQ(w.ExportFile_isFullPath_newProducts_replenishProducts(missing, true, w.productsToList(), nullptr),
              missing);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The count is asserted before last() is used, so the test stops here if no alert was raised.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains("list.txt")) << alerts.last().message.toStdString();

    // The euro sign has no Latin-1 byte: on the German marketplace the
    // manifest fails as a whole and the file already there stays.
    store({{"marketplaceIndex", "AMAZON.DE"}});
    const QString manifest = dir.path() + "/manifest.txt";
    // The earlier content lets the test tell a kept file from one that was emptied or partly
    // written before the encoding failed.
    ASSERT_TRUE(writeBytes(manifest, "the previous manifest"));
    EXPECT_EQ(w.exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(manifest, "Amazon", "Seller", true),
              manifest);
    EXPECT_EQ(readBytes(manifest), "the previous manifest");
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains("Latin 1")) << alerts.last().message.toStdString();
    // Besides the old manifest nothing remains in the folder, so the failed write leaves no
    // temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"manifest.txt"});

    // The same text is UTF-8 on the American marketplace.
    store({{"marketplaceIndex", "AMAZON.COM"}});
    w.exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(manifest, "Amazon", "Seller", true);
    // The euro sign takes the three bytes E2 82 AC in UTF-8. This export also replaces the
    // manifest that the failed attempt had left in place.
    EXPECT_TRUE(readBytes(manifest).endsWith("SKU-\xE2\x82\xAC\t1\n"));
    // The count stays at 2, since a successful write raises no alert.
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(MainScreenTest, TheManifestIsLatin1OnFiveEuropeanMarketplacesAndUtf8Elsewhere) {
    addRow(1, {{"mSKU", "CAFÉ-é-1"}, {"quantity", "2"}});
    // The tab and the line feed inside these values must not reach the manifest: the line feed in
    // "1\n" alone would add a ninth line to the eight expected.
    addRow(2, {{"mSKU", "SKU-\tTAB"}, {"quantity", "1\n"}});
    ScanListObject* discarded = addRow(3, {{"mSKU", "SKU-DISCARDED"}});
    discarded->setIsdiscard(true);  // the manifest lists every row
    saveStore();
    OVScanListController& w = open();
    const struct {
        const char* marketplace;
        const char* golden;
    } cases[] = {
        {"AMAZON.FR", "manifest_latin1.txt"}, {"AMAZON.DE", "manifest_latin1.txt"},
        {"AMAZON.ES", "manifest_latin1.txt"}, {"AMAZON.IT", "manifest_latin1.txt"},
        {"AMAZON.NL", "manifest_latin1.txt"}, {"AMAZON.CO.UK", "manifest_utf8.txt"},
        {"AMAZON.UK", "manifest_utf8.txt"},   {"AMAZON.COM", "manifest_utf8.txt"},
        {"AMAZON.CA", "manifest_utf8.txt"},   {"AMAZON.COM.AU", "manifest_utf8.txt"},
        {"amazon.de", "manifest_utf8.txt"},  // the name must match exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marketplace);
        // One window serves all the cases, so the encoding has to follow the marketplace stored at
        // the time of each export, not the one in force when the window opened.
        store({{"marketplaceIndex", c.marketplace}});
        // A name is used unchanged and placed in the data folder.
        const QString path = w.exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(
            "manifest.txt", "Seller", "Amazon", false);
        EXPECT_EQ(path, Paths::dataFolder() + "/manifest.txt");
        // The eight lines are two owner lines, a blank one, two column lines and three rows, the
        // discarded row among them. Unlike the list file, the manifest ends in a line feed.
        const QByteArray written = readBytes(path);
        EXPECT_EQ(written, readBytes(scanlistGoldenFile(c.golden)));
        // Eight lines, the last one ending in a line feed.
        EXPECT_EQ(written.count('\n'), 8);
        EXPECT_TRUE(written.endsWith('\n'));
    }
    // The golden files are checked as well, so that two files with the same encoding could not
    // make the comparisons above pass. The letter é is the single byte E9 in Latin-1 and the pair
    // C3 A9 in UTF-8.
    const QByteArray latin1 = readBytes(scanlistGoldenFile("manifest_latin1.txt"));
    const QByteArray utf8 = readBytes(scanlistGoldenFile("manifest_utf8.txt"));
    EXPECT_TRUE(latin1.contains("-\xE9-"));
    EXPECT_FALSE(latin1.contains("\xC3\xA9"));
    EXPECT_TRUE(utf8.contains("-\xC3\xA9-"));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST(ListFileWriter, ConditionNumberWeightAndListingModeOfARowLine) {
    // The message is matched as a whole and without regard to case. "NewItem" and "Refurbished"
    // are not among the used or collectible names and get 11, the same as "New"; an empty or
    // absent message leaves the field empty.
    const struct {
        const char* conditionMessage;  // null: absent
        const char* condition;
    } conditions[] = {
        {"New", "11"},
        {"UsedLikeNew", "1"},
        {"UsedVeryGood", "2"},
        {"UsedGood", "3"},
        {"usedgood", "3"},
        {"USEDACCEPTABLE", "4"},
        {"CollectibleLikeNew", "5"},
        {"CollectibleVeryGood", "6"},
        {"CollectibleGood", "7"},
        {"collectibleacceptable", "8"},
        {"Refurbished", "11"},
        {"NewItem", "11"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.conditionMessage ? c.conditionMessage : "(absent)");
        ScanListObject row;
        // For a null entry the setter is not called at all, so the row's message stays absent
        // instead of being empty.
        if (c.conditionMessage) row.setConditionMessage(QString::fromLatin1(c.conditionMessage));
        // The line number comes from the caller: 7 appears in field 0 although the row was never
        // given a row number.
        const QStringList fields = ListFileWriter::listFileFields(row, 7);
        ASSERT_EQ(fields.size(), 27);
        EXPECT_EQ(fields[0], "7");
        EXPECT_EQ(fields[10], c.condition);
    }

    const struct {
        float weight;
        const char* text;
    } weights[] = {{0, "0.00"}, {1, "1.00"}, {0.456f, "0.46"}, {0.004f, "0.00"}, {2.675f, "2.67"}, {153.2f, "153.20"}};
    for (const auto& c : weights) {
        SCOPED_TRACE(c.text);
        ScanListObject row;
        row.setWeight(c.weight);
        EXPECT_EQ(ListFileWriter::listFileFields(row, 1)[25], c.text);
    }

    // Absent and empty differ here: the default "Bulk" stands in only for a listing mode that was
    // never set, while an empty one is written as it is.
    ScanListObject absent, empty, named;
    empty.setListmode(QStringLiteral(""));
    named.setListmode(QStringLiteral("Detailed"));
    EXPECT_EQ(ListFileWriter::listFileFields(absent, 1)[21], "Bulk");
    EXPECT_EQ(ListFileWriter::listFileFields(empty, 1)[21], "");
    EXPECT_EQ(ListFileWriter::listFileFields(named, 1)[21], "Detailed");
}

TEST(ListFileWriter, CleaningNamingAndPlacing) {
    // Tabs, carriage returns and line feeds are removed without a space in their place, so
    // "a\tb\r\nc\n" becomes "abc". Spaces, dashes and accented letters stay.
    const struct {
        QString in;
        QString out;
    } cleaned[] = {
        {QString(), ""},        {"", ""},         {"plain value 9.99", "plain value 9.99"},
        {"a\tb\r\nc\n", "abc"}, {"\r\r\t\n", ""}, {"Müller – ünïcödé", "Müller – ünïcödé"},
    };
    for (const auto& c : cleaned) {
        EXPECT_EQ(OVScanListController::cleanString(c.in), c.out);
        // QString compares null and empty as equal, so the check above cannot tell them apart.
        // This one makes sure that even a null input comes back as a non-null text.
        EXPECT_FALSE(OVScanListController::cleanString(c.in).isNull());
    }

    // The count goes in front of ".txt". A name without that ending, in exactly this lower-case
    // form, comes back unchanged, as "list" and "list.TXT" show.
    EXPECT_EQ(ListFileWriter::numberedFileName("sent-x.txt", 12), "sent-x_12.txt");
    EXPECT_EQ(ListFileWriter::numberedFileName("sent-x.txt", 0), "sent-x_0.txt");
    EXPECT_EQ(ListFileWriter::numberedFileName("list", 3), "list");
    EXPECT_EQ(ListFileWriter::numberedFileName("list.TXT", 3), "list.TXT");

    // A full path is returned as given. A bare name is put in the data folder by its last part
    // alone, so "../../escape.txt" ends up as escape.txt there.
    EXPECT_EQ(ListFileWriter::placeFile("/tmp/x/list.txt", true), "/tmp/x/list.txt");
    EXPECT_EQ(ListFileWriter::placeFile("list.txt", false), Paths::dataFolder() + "/list.txt");
    // A name never leads out of the data folder.
    EXPECT_EQ(ListFileWriter::placeFile("../../escape.txt", false), Paths::dataFolder() + "/escape.txt");

    const QStringList header = ListFileWriter::listFileHeader().split('\t');
    // The header has the same 27 columns as a row line, and index 10 is the condition in both. A
    // column added to one has to be added to the other.
    ASSERT_EQ(header.size(), 27);
    EXPECT_EQ(header.first(), "#");
    EXPECT_EQ(header[10], "Condition");
    EXPECT_EQ(header.last(), "Exp. Date");
    // Both manifest lines have 11 columns, so the second lines up under the first.
    EXPECT_EQ(ListFileWriter::manifestColumnsLine().split('\t').size(), 11);
    EXPECT_EQ(ListFileWriter::manifestOptionalLine().split('\t').size(), 11);
}
