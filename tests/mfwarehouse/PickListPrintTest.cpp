// The pick list's printout, rendered to a real PDF and read back with poppler.
#include "mfwarehouse/MFPickList.h"
#include "mfwarehouse/MFPrintPicklist.h"

#include <poppler-qt6.h>

#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Renders made-up pick lists to PDF and reads them back to check page breaks, repeated headers and
// the place of each column. The rows go through print(), which draws them and loads the finished
// file into a Printed; the tests then ask that for text and word boxes in points. Page indexes
// count from 0 there, while the printed "Page 1 of 2" counts from 1.
QList<PickModel> rowsOf(int count) {
    QList<PickModel> rows;
    for (int i = 1; i <= count; ++i) {
        PickModel r;
        // Four padded digits give the ids one length, so no id is part of another and a contains()
        // check cannot hit the wrong row.
        r.orderid = QStringLiteral("113-%1").arg(i, 4, 10, QLatin1Char('0'));
        r.orderdate = "03/05/2026";
        r.sku = QStringLiteral("SKU-%1").arg(i);
        r.quantity = i;
        r.ticket_number = QStringLiteral("A%1").arg(1000 + i);
        r.locations = "A1";
        r.productname = QStringLiteral("Product %1").arg(i);
        rows.append(r);
    }
    return rows;
}

struct Printed {
    std::unique_ptr<Poppler::Document> document;
    // A file that did not load gives -1, so an ASSERT on the page count stops the test before
    // text() or box() uses the null document.
    int pages() const { return document ? document->numPages() : -1; }
    QString text(int page) const { return document->page(page)->text(QRectF()); }
    // The box of the first word equal to `word` on the page, in points from the top-left corner.
    QRectF box(int page, const QString& word) const {
        for (const auto& t : document->page(page)->textList()) {
            if (t->text() == word) return t->boundingBox();
        }
        // A null rectangle means the word is not on the page.
        return {};
    }
};

Printed print(const QList<PickModel>& rows, const QString& path) {
    QMap<QString, double> widths = MFPickList::printWidths();
    const MFPrintPicklist view(rows, MFPickList::printTitles(), MFPickList::printKeys(), widths);
    {
        // The inner scope destroys the writer, and so completes the file, before Poppler opens the
        // same path.
        QPdfWriter writer(path);
        MFPrintPicklist::preparePdfWriter(writer);
        view.render(writer);
    }
    return Printed{Poppler::Document::load(path)};
}

}  // namespace

TEST(PickListPrint, TheColumnsFillTheLine) {
    QMap<QString, double> widths = MFPickList::printWidths();
    const MFPrintPicklist view(rowsOf(1), MFPickList::printTitles(), MFPickList::printKeys(), widths);
    // The title column takes what is left of the line: it starts at 390, and 390 + 192 = 582,
    // which is 30 points short of the 612-point page width.
    EXPECT_EQ(widths.value("productname"), 192);
    EXPECT_EQ(view.rowsPerPage(), 33);
    int first = 0, last = 0;
    EXPECT_TRUE(view.knowsPageRange(first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // Pages lie one below the other and count from 1, so page 2 starts at y = (2 - 1) * 792. The
    // rectangle is given even though this list has only one page.
    EXPECT_EQ(view.rectForPage(2), QRectF(0, 792, 612, 792));
}

TEST(PickListPrint, ThirtyThreeRowsAPageReadBack) {
    QTemporaryDir dir;
    const Printed one = print(rowsOf(33), dir.filePath("33.pdf"));
    ASSERT_EQ(one.pages(), 1);
    EXPECT_TRUE(one.text(0).contains("Order Pick List"));
    EXPECT_TRUE(one.text(0).contains("Page 1 of 1"));
    EXPECT_TRUE(one.text(0).contains("113-0033"));
    EXPECT_EQ(one.document->page(0)->pageSizeF(), QSizeF(612, 792));

    // One row more than a full page: row 34 has to move to page 2 alone, without row 33 being
    // repeated there.
    const Printed two = print(rowsOf(34), dir.filePath("34.pdf"));
    ASSERT_EQ(two.pages(), 2);
    EXPECT_TRUE(two.text(0).contains("Page 1 of 2"));
    const QString second = two.text(1);
    EXPECT_TRUE(second.contains("Page 2 of 2"));
    EXPECT_TRUE(second.contains("113-0034"));
    EXPECT_FALSE(second.contains("113-0033"));
    EXPECT_FALSE(second.contains("Order Pick List"));  // the title is on page 1 only
    EXPECT_TRUE(second.contains("Ticket#"));          // the header on every page

    // Columns from x 30, 115, 160, 270, 290, 340 and 390, text inset 2 points;
    // the header between 40 and 60 points from the top, the first row below it.
    const struct {
        const char* word;
        double left;
    } columns[] = {{"Order#", 30}, {"Date", 115}, {"SKU", 160}, {"Qty.", 270},
                   {"Ticket#", 290}, {"Locations", 340}, {"Title", 390}};
    for (const auto& c : columns) {
        const QRectF b = two.box(1, c.word);
        ASSERT_FALSE(b.isNull()) << c.word;
        // With the inset, "Order#" is expected near 32 and "Title" near 392.
        EXPECT_NEAR(b.left(), c.left + 2, 1.5) << c.word;
        EXPECT_GT(b.top(), 40) << c.word;
        EXPECT_LT(b.bottom(), 60) << c.word;
    }
    const QRectF row = two.box(1, "113-0034");
    EXPECT_GT(row.top(), 60);
    EXPECT_LT(row.bottom(), 80);
    // The footer has no inset and starts at 30. Its lower edge has to lie between 762 and 783,
    // inside the bottom margin but off the paper's edge.
    const QRectF footer = two.box(1, "Page");
    EXPECT_NEAR(footer.left(), 30, 1.5);
    EXPECT_GT(footer.bottom(), 792 - 30);
    EXPECT_LE(footer.bottom(), 792 - 9);
}

TEST(PickListPrint, LongValuesWrapAndAreCutAtTheirCell) {
    QList<PickModel> rows = rowsOf(1);
    // Sixty words make 479 characters, far more than one line of a 192-point column can hold.
    rows[0].productname = QString("Wrapped ").repeated(60).trimmed();
    QTemporaryDir dir;
    const Printed printed = print(rows, dir.filePath("long.pdf"));
    ASSERT_EQ(printed.pages(), 1);
    for (const auto& t : printed.document->page(0)->textList()) {
        if (t->text() != "Wrapped") continue;
        // Inside the title cell of the first row: x 390..582, y 60..80.
        EXPECT_GE(t->boundingBox().left(), 390);
        EXPECT_LE(t->boundingBox().right(), 582.5);
        EXPECT_GE(t->boundingBox().top(), 60);
    }
    // The loop above also passes when it finds no matching word, so this count makes sure there
    // was something to measure.
    EXPECT_GT(printed.text(0).count("Wrapped"), 1);  // wrapped onto a second line of the cell
}
