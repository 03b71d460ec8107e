// The 30-up sheet: pages and cells for a label count, the file in the
// temporary folder named by the time, and a folder that cannot be written.
#include "PrintTestSupport.h"

#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "printing/Print30UpUtils.h"

#include <QFileInfo>

using namespace printtest;

namespace {

constexpr qreal kSheetDpi = 200;

class Sheet : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        clock.setNow(QDateTime(QDate(2025, 5, 17), QTime(14, 3, 12), Qt::UTC));
        Clock::install(&clock);
    }
    void TearDown() override {
        Clock::install(nullptr);
        PrintTest::TearDown();
    }
    static QString folder() { return Paths::documents() + QStringLiteral("/OrvantaTemp"); }
    static QString sheetPath() { return folder() + QStringLiteral("/2025-05-17 14:03:12 +0000.pdf"); }

    static QList<BarcodeData> labels(int count) {
        QList<BarcodeData> out;
        for (int i = 0; i < count; ++i)
            out << item(QStringLiteral("X00SHEET%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                        "Lantern", "New");
        return out;
    }

    // What each cell of a page scans to ("" for an empty cell), cells in
    // sheet order (down the first column, then the second, then the third).
    static QStringList cellsOf(const PrintedDocument& sheet, int page) {
        const QImage image = sheet.render(page, kSheetDpi);
        const qreal px = kSheetDpi / 72.0;
        QStringList cells;
        for (int j = 0; j < Print30UpUtils::kLabelsPerPage; ++j) {
            const QRectF cell = Print30UpUtils::cellFrame(j);
            const QRect crop(qRound(cell.x() * px), qRound((792 - cell.y() - cell.height()) * px),
                             qRound(cell.width() * px), qRound(cell.height() * px));
            cells << decodeSymbols(image.copy(crop)).join(QLatin1Char('|'));
        }
        return cells;
    }

    TestClock clock;
    RecordingBrowser browser;
};

}  // namespace

TEST_F(Sheet, CellsAreLaidOutDownTheColumnsPageAfterPage) {
    EXPECT_EQ(Print30UpUtils::cellFrame(0), QRectF(13.5, 684, 189, 72));
    EXPECT_EQ(Print30UpUtils::cellFrame(9), QRectF(13.5, 36, 189, 72));
    EXPECT_EQ(Print30UpUtils::cellFrame(10), QRectF(211.5, 684, 189, 72));
    EXPECT_EQ(Print30UpUtils::cellFrame(29), QRectF(409.5, 36, 189, 72));

    struct Case {
        int labels;
        int pages;
    };
    for (const Case& c : {Case{1, 1}, Case{11, 1}, Case{30, 1}, Case{31, 2}, Case{61, 3}}) {
        SCOPED_TRACE(c.labels);
        Print30UpUtils sheet;
        sheet.setSKUS(labels(c.labels));
        sheet.print();
        ASSERT_EQ(sheet.lastWritten(), sheetPath());
        const PrintedDocument printed = PrintedDocument::fromFile(sheetPath());
        ASSERT_EQ(printed.pageCount(), c.pages);
        EXPECT_EQ(printed.pageSize(c.pages - 1), QSizeF(612, 792));
        for (int p = 0; p < c.pages; ++p) {
            QStringList expected;
            for (int j = 0; j < Print30UpUtils::kLabelsPerPage; ++j) {
                const int label = p * Print30UpUtils::kLabelsPerPage + j;
                expected << (label < c.labels ? QStringLiteral("X00SHEET%1").arg(label, 2, 10, QLatin1Char('0'))
                                              : QString());
            }
            EXPECT_EQ(cellsOf(printed, p), expected) << "page " << p;
        }
    }
    EXPECT_EQ(alerts.count(), 0u);
    // Each sheet was opened in the default viewer.
    ASSERT_EQ(browser.opened().size(), 5);
    EXPECT_EQ(browser.opened().last(), QUrl::fromLocalFile(sheetPath()));
}

TEST_F(Sheet, ASheetOfTheSameSecondReplacesTheFirstAndAnEmptyListMakesNone) {
    Print30UpUtils empty;
    empty.print();
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_EQ(alerts.count(), 0u);

    Print30UpUtils first;
    first.setSKUS({item("X00FIRST01")});
    first.print();
    Print30UpUtils second;
    second.setSKUS({item("X00SECOND1"), item("X00SECOND2")});
    second.print();
    const PrintedDocument printed = PrintedDocument::fromFile(sheetPath());
    EXPECT_EQ(cellsOf(printed, 0).mid(0, 2), (QStringList{"X00SECOND1", "X00SECOND2"}));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"2025-05-17 14:03:12 +0000.pdf"});
}

TEST_F(Sheet, ASheetThatCannotBeWrittenIsReportedAndWrittenNowhereElse) {
    const QString workingFolder = QDir::currentPath();
    // Something that is not a folder stands where the temporary folder goes.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Print30UpUtils sheet;
    sheet.setSKUS(labels(3));
    sheet.print();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("Cannot write the label sheet ") + sheetPath() +
                                                 QStringLiteral(": ")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(sheet.lastWritten().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workingFolder + QStringLiteral("/2025-05-17 14:03:12 +0000.pdf")));

    // The Documents folder itself cannot hold a folder: the folder's own
    // message, then the sheet's, and no file anywhere.
    QFile::remove(folder());
    QDir(Paths::documents()).removeRecursively();
    QFile documents(Paths::documents());
    ASSERT_TRUE(documents.open(QIODevice::WriteOnly));
    documents.close();
    sheet.print();
    ASSERT_EQ(alerts.count(), 3u);
    EXPECT_EQ(
        alerts.last().message,
        QStringLiteral(
            "Cannot write the label sheet 2025-05-17 14:03:12 +0000.pdf: the temporary folder could not be created"));
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workingFolder + QStringLiteral("/2025-05-17 14:03:12 +0000.pdf")));
}
